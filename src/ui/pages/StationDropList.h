#pragma once

#include <QListWidget>

namespace zelmora {

// A station list of the group members page. Several entries may be chosen
// and dragged onto the other list; the list itself moves nothing but
// reports the drop, and the page rebuilds both lists from its model.
class StationDropList : public QListWidget {
    Q_OBJECT

public:
    explicit StationDropList(const char* objectName);

    // Rows of the chosen entries, in list order.
    std::vector<int> SelectedRows() const;

signals:
    // Entries chosen in `source`, another list, were dropped here.
    void StationsDropped(StationDropList* source);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace zelmora
