#include "ui/pages/CellBoundEditorDelegate.h"

#include <QWidget>

namespace zelmora {

void CellBoundEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // The view makes its editors children of its visible area, so a cell
    // scrolled partly out of sight keeps its editor, and the cursor, in view.
    const QRect inside = editor->geometry().intersected(editor->parentWidget()->rect());
    // The upper bound holds as the editor widens itself while text is typed.
    editor->setMaximumWidth(inside.width());
    editor->setGeometry(inside);
}

} // namespace zelmora
