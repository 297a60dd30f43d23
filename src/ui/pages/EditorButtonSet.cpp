/*
 * Enables or disables each control of an editor page from the matching EditorButtons flag, passing
 * over the controls a page left null.
 */
#include "ui/pages/EditorButtonSet.h"

#include <QWidget>

namespace zelmora {
namespace {

// A null control is passed over, so pages without some control still share Apply.
void Enable(QWidget* control, bool enabled)
{
    if (control != nullptr)
        control->setEnabled(enabled);
}

} // namespace

void EditorButtonSet::Apply(const EditorButtons& buttons) const
{
    Enable(add, buttons.add);
    Enable(modify, buttons.modify);
    Enable(save, buttons.save);
    Enable(cancel, buttons.cancel);
    Enable(remove, buttons.remove);
    Enable(refresh, buttons.refresh);
    Enable(editor, buttons.editor);
    Enable(keyEdit, buttons.keyEdit);
}

} // namespace zelmora
