/*
 * Builds the read-only icon list the pages share: 48 x 48 icons on a fixed 96 x 80 grid, placed
 * statically and re-flowed when the view resizes, with captions wrapped and never editable.
 */
#include "ui/pages/StationIconView.h"

#include <QListWidget>

namespace zelmora {

QListWidget* NewStationIconView(const char* objectName)
{
    auto* view = new QListWidget;
    view->setObjectName(objectName);
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(48, 48));
    view->setGridSize(QSize(96, 80));
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    view->setWordWrap(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

} // namespace zelmora
