/*
 * Qt list widget whose selected entries are dragged to another such list without any item moving
 * by itself. Every drag is accepted, and a drop becomes a copy reported through StationsDropped
 * with the source list, so the owner changes its model and rebuilds both lists.
 */
#include "ui/pages/StationDropList.h"

#include <QDropEvent>

#include <algorithm>

namespace zelmora {

StationDropList::StationDropList(const char* objectName)
{
    setObjectName(objectName);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

std::vector<int> StationDropList::SelectedRows() const
{
    // One index per selected row, sorted ascending; with nothing selected the vector is empty.
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void StationDropList::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void StationDropList::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void StationDropList::dropEvent(QDropEvent* event)
{
    auto* source = qobject_cast<StationDropList*>(event->source());
    // Copy, not move: the dragging list must not remove entries itself, the
    // page redraws both from what was stored.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Drops from this same list, or from a widget that is not a StationDropList, are accepted but
    // change nothing, because the base dropEvent that would insert items is never called.
    if (source != nullptr && source != this)
        emit StationsDropped(source);
}

} // namespace zelmora
