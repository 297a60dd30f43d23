#pragma once

#include <QStyledItemDelegate>

namespace zelmora {

// An item delegate whose cell editors stay inside their cell and the grid's
// visible area. The stock text editor widens itself as its text grows, up to
// the right edge of the view's area, past its cell and the grid's last column.
class CellBoundEditorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace zelmora
