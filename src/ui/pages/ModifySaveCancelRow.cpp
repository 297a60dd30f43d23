/*
 * Builds the named Modify, Save and Cancel push buttons, lays them out left to right with a
 * trailing stretch, and can hand them with a panel to an EditorButtonSet.
 */
#include "ui/pages/ModifySaveCancelRow.h"

#include "ui/pages/NamedWidget.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace zelmora {

ModifySaveCancelRow::ModifySaveCancelRow(const char* modifyName, const char* saveName, const char* cancelName)
    : modify(Named(new QPushButton, modifyName)), save(Named(new QPushButton, saveName)),
      cancel(Named(new QPushButton, cancelName)), row(new QHBoxLayout)
{
    for (QPushButton* button : {modify, save, cancel})
        row->addWidget(button);
    row->addStretch();
}

// Copies only the button pointers, so the set and this row refer to the same widgets.
EditorButtonSet ModifySaveCancelRow::Buttons(QWidget* panel) const
{
    EditorButtonSet buttons;
    buttons.modify = modify;
    buttons.save = save;
    buttons.cancel = cancel;
    buttons.editor = panel;
    return buttons;
}

} // namespace zelmora
