#pragma once

#include "console/pages/SeatFinder.h"
#include "console/pages/SeatGrid.h"
#include "ui/pages/ConsolePage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QTableWidget;

namespace zelmora {

// The seat monitor: every seat's legs, 15 seats a class, and the details of
// the seat chosen in the grid, refreshed on the 400 ms tick from snapshots of
// the sessions. Its popup menu resets a seat or finds one.
class MonitorSheet : public ConsolePage {
    Q_OBJECT
public:
    // An input box: the caption, the prompt and the text offered; gives the
    // final text and whether it was confirmed.
    using TextAsker = std::function<std::pair<std::string, bool>(const QString& caption, const QString& prompt,
                                                                 const std::string& text)>;

    MonitorSheet(PageHost& host, QWidget* parent);

    void PageShow() override;
    void Tick400ms() override;

    // The seat found is shown at once; for the menu and for tests.
    void SelectSeat(int seat);
    // The menu's handlers (Clear1, FindBySeat1, FindByAccount1, FindByCalled1).
    void ResetSeat();
    void FindBySeat();
    void FindByAccount();
    void FindByCalled();
    // Tests answer the input boxes through it; the default opens one.
    void SetTextAsker(TextAsker asker) { m_askText = std::move(asker); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGrid();
    void ChooseClass();
    void ShowCells();
    void ShowSeatStatus();
    void FillSeatStatus();
    std::optional<SeatSnapshot> Snapshot(int seat);
    int CurrentSeat() const;
    std::pair<std::string, bool> AskText(const QString& caption, const QString& prompt, const std::string& text);
    void ShowFound(const SeatFinder::Result& result, bool asError);

    std::unique_ptr<SeatGrid> m_grid;
    std::unique_ptr<SeatFinder> m_finder;
    // The class selector's list is open: the tick leaves the grid alone.
    bool m_selectorOpen = false;
    TextAsker m_askText;

    QLabel* Label13;
    QComboBox* ComboBox2;
    QTableWidget* StringGrid1;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* ListBox3;
    QListWidget* ListBox4;
    QMenu* PopupMenu1;
};

} // namespace zelmora
