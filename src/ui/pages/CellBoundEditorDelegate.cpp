#include "ui/pages/CellBoundEditorDelegate.h"

#include <QWidget>

namespace zelmora {

void CellBoundEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // An editor is a child of the view's visible area (its viewport): cut to
    // it, the editor of a cell partly scrolled out of sight keeps its cursor in view.
    const QRect inside = editor->geometry().intersected(editor->parentWidget()->rect());
    // The upper bound holds as the editor widens itself while text is typed.
    editor->setMaximumWidth(inside.width());
    editor->setGeometry(inside);
}

} // namespace zelmora
