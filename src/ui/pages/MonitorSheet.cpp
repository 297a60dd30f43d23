/*
 * Shows a live table of call-session seats, one class of seats at a time, with the chosen seat's
 * caller, called and media details in four read-only lists below. The grid model and finder are
 * built on first need from the engine's session and called-leg counts. After that, each 400 ms
 * tick refreshes the grid unless the class drop-down is open. Seats are 1-based and read call
 * session seat-1, table rows are 0-based, and the model's row 0 holds the headers. The context
 * menu and its F-keys reset a seat or find one by seat, account or called.
 */
#include "ui/pages/MonitorSheet.h"

#include "console/ConsoleCore.h"
#include "runtime/CallSessionEventData.h"
#include "runtime/SessionEventCodes.h"
#include "console/pages/SeatDetails.h"
#include "console/pages/SeatRanges.h"
#include "platform/DateTimeText.h"
#include "ui/pages/EditorGrid.h"
#include "ui/pages/EngineText.h"
#include "ui/pages/PageHost.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace zelmora {
namespace {

// Makes a read-only detail list; disabled, it takes no selection or focus while each tick rewrites
// it.
QListWidget* DetailList(QWidget* parent, const char* name, const QString& hint)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setToolTip(hint);
    // Display only.
    list->setEnabled(false);
    return list;
}

// Appends without clearing; FillSeatStatus clears the lists first.
void FillList(QListWidget* list, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        list->addItem(Text(line));
}

} // namespace

MonitorSheet::MonitorSheet(PageHost& host, QWidget* parent) : ConsolePage(host, parent)
{
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    Label13 = new QLabel("Class:", panel);
    Label13->setObjectName("Label13");
    ComboBox2 = new QComboBox(panel);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->setMaxVisibleItems(15);
    ComboBox2->setMinimumContentsLength(14);
    // Watching the popup view lets eventFilter tell when the drop-down list is open, so the timer
    // does not rewrite the grid under it.
    ComboBox2->view()->installEventFilter(this);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(Label13);
    panelLayout->addWidget(ComboBox2);
    panelLayout->addStretch();

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setStyleSheet("QTableWidget { background-color: navy; color: white; }");
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Each action goes both into the menu and onto the page, with its shortcut limited to the page
    // and its children; a null handler leaves the action unconnected.
    auto addMenuItem = [this](const char* name, const QString& caption, Qt::Key key,
                              void (MonitorSheet::*handler)()) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The keys work while the page has the focus, the menu closed.
        addAction(action);
        if (handler != nullptr)
            connect(action, &QAction::triggered, this, handler);
    };
    addMenuItem("Clear1", "Reset", Qt::Key_F2, &MonitorSheet::ResetSeat);
    PopupMenu1->addSeparator();
    addMenuItem("FindBySeat1", "Find By Seat", Qt::Key_F3, &MonitorSheet::FindBySeat);
    addMenuItem("FindByAccount1", "Find By Account", Qt::Key_F4, &MonitorSheet::FindByAccount);
    addMenuItem("FindByCalled1", "Find By Called", Qt::Key_F5, &MonitorSheet::FindByCalled);
    // Find Progress does nothing.
    addMenuItem("FindProgress1", "Find Progress", Qt::Key_F6, nullptr);
    // The request gives a position in viewport coordinates, so it is mapped to global ones before
    // the menu pops up.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at)); });

    ListBox1 = DetailList(this, "ListBox1", "Caller information");
    ListBox2 = DetailList(this, "ListBox2", "called information");
    ListBox3 = DetailList(this, "ListBox3", "");
    ListBox4 = DetailList(this, "ListBox4", "");
    auto* lists = new QHBoxLayout;
    for (QListWidget* list : {ListBox1, ListBox2, ListBox3, ListBox4})
        lists->addWidget(list);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    // The grid gets three parts of the spare height and the detail lists two.
    layout->addWidget(StringGrid1, 3);
    layout->addLayout(lists, 2);

    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ChooseClass(); });
    // Modal input box prefilled with text; it yields the edited text together with whether OK was
    // pressed, returning the text even on cancel.
    m_askText = [this](const QString& caption, const QString& prompt, const std::string& text) {
        QInputDialog box(this);
        box.setWindowTitle(caption);
        box.setLabelText(prompt);
        box.setTextValue(Text(text));
        const bool confirmed = box.exec() == QDialog::Accepted;
        return std::make_pair(box.textValue().toStdString(), confirmed);
    };
}

// The grid takes its size from the engine's counts, known once start-up has read the settings.
void MonitorSheet::BuildGrid()
{
    // Built once; later calls return at once, so each entry point calls this before touching
    // m_grid or m_finder.
    if (m_grid)
        return;
    MiscellaneousInfo& misc = Host().Core().GetMiscInfo();
    // Capped at ConsoleCore::kCallSessionSlots; the same count sizes the finder and the class
    // ranges in the selector.
    const int sessions = std::min(misc.GetSessionCount(), ConsoleCore::kCallSessionSlots);
    m_grid = std::make_unique<SeatGrid>(sessions, misc.GetCalledLegCount());
    m_finder = std::make_unique<SeatFinder>(sessions);
    StringGrid1->setRowCount(SeatGrid::kSeatRows);
    StringGrid1->setColumnCount(m_grid->ColumnCount());
    QStringList header;
    for (int column = 0; column < m_grid->ColumnCount(); ++column) {
        // Row 0 of the grid model holds the column titles; seat rows start at 1.
        header << Text(m_grid->Cell(0, column));
        StringGrid1->setColumnWidth(column, column == 0 ? SeatGrid::kSeatColumnWidth : SeatGrid::kStateColumnWidth);
    }
    StringGrid1->setHorizontalHeaderLabels(header);
    WidenColumnsToTitles(*StringGrid1);
    // Blocked so that filling the selector and clearing its choice do not run ChooseClass.
    const QSignalBlocker quiet(ComboBox2);
    for (const std::string& entry : SeatRangeTexts(sessions))
        ComboBox2->addItem(Text(entry));
    // No class is chosen at start.
    ComboBox2->setCurrentIndex(-1);
    ShowCells();
}

void MonitorSheet::PageShow()
{
    BuildGrid();
}

void MonitorSheet::Tick400ms()
{
    try {
        BuildGrid();
        // While the drop-down is open the grid is left as it is, though the seat details below are
        // still refreshed.
        if (!m_selectorOpen) {
            m_grid->Refresh(ComboBox2->currentText().toStdString(), [this](int seat) { return Snapshot(seat); });
            ShowCells();
        }
    } catch (const std::exception& error) {
        Host().Core().GetErrorReporter().ReportErrorNonThreadSafe(ReportTimeText(), "TMainForm::PresentTimerTimer",
                                                                  __LINE__, error.what());
        return;
    }
    ShowSeatStatus();
}

bool MonitorSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboBox2->view()) {
        if (event->type() == QEvent::Show)
            m_selectorOpen = true;
        else if (event->type() == QEvent::Hide)
            m_selectorOpen = false;
    }
    return ConsolePage::eventFilter(watched, event);
}

// Seat numbers are 1-based, session slots 0-based, so seat 5 reads session 4; a missing session
// gives no snapshot.
std::optional<SeatSnapshot> MonitorSheet::Snapshot(int seat)
{
    ConsoleCore& core = Host().Core();
    const CallSession* session = core.GetCallSession(seat - 1);
    if (session == nullptr)
        return std::nullopt;
    return SeatSnapshot::Take(*session, core.GetMiscInfo().GetCalledLegCount());
}

void MonitorSheet::ChooseClass()
{
    BuildGrid();
    // Lays out the seats of the selected class from the selector's text and index.
    m_grid->LayOutClass(ComboBox2->currentText().toStdString(), ComboBox2->currentIndex());
    ShowCells();
}

void MonitorSheet::ShowCells()
{
    // Model rows 1..kSeatRows fill table rows 0..kSeatRows-1. Items are created on first use and
    // rewritten only when their text differs, so unchanged cells are left alone each tick.
    for (int row = 1; row <= SeatGrid::kSeatRows; ++row) {
        for (int column = 0; column < m_grid->ColumnCount(); ++column) {
            const QString text = Text(m_grid->Cell(row, column));
            QTableWidgetItem* item = StringGrid1->item(row - 1, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                StringGrid1->setItem(row - 1, column, item);
            }
            if (item->text() != text)
                item->setText(text);
        }
    }
}

int MonitorSheet::CurrentSeat() const
{
    // 0 means no seat: before the grid exists, or while no class is chosen.
    if (!m_grid || ComboBox2->currentText().isEmpty())
        return 0;
    // Table row 0 is model row 1, hence the +1.
    return m_grid->SeatAtRow(StringGrid1->currentRow() + 1);
}

void MonitorSheet::ShowSeatStatus()
{
    try {
        FillSeatStatus();
    } catch (const std::exception& error) {
        Host().Core().GetErrorReporter().ReportErrorNonThreadSafe(ReportTimeText(), "TMainForm::ShowSeatStatus",
                                                                  __LINE__, error.what());
    }
}

void MonitorSheet::FillSeatStatus()
{
    // Cleared first, so the lists go blank when no seat is selected or its session is gone.
    for (QListWidget* list : {ListBox1, ListBox2, ListBox3, ListBox4})
        list->clear();
    const int seat = CurrentSeat();
    if (seat == 0)
        return;
    const std::optional<SeatSnapshot> snapshot = Snapshot(seat);
    if (!snapshot)
        return;
    const SeatDetails details = SeatDetails::Of(*snapshot);
    FillList(ListBox1, details.Caller);
    FillList(ListBox2, details.Called);
    FillList(ListBox3, details.CallerMedia);
    FillList(ListBox4, details.CalledMedia);
}

void MonitorSheet::SelectSeat(int seat)
{
    BuildGrid();
    // Seats outside 1..SessionCount are ignored.
    if (seat < 1 || seat > m_grid->SessionCount())
        return;
    const SeatPosition position = SeatGrid::PositionOf(seat);
    {
        // The class is laid out here, whether or not the index changes.
        const QSignalBlocker quiet(ComboBox2);
        ComboBox2->setCurrentIndex(position.ClassIndex);
    }
    ChooseClass();
    // Selects the seat's row in the first column, so CurrentSeat and the detail lists follow it.
    StringGrid1->setCurrentCell(position.Row - 1, 0);
}

void MonitorSheet::ResetSeat()
{
    const int seat = CurrentSeat();
    if (seat == 0)
        return;
    if (!Host().AskOkCancel("Seat:" + QString::number(seat) + " Data lost,Are you sure?"))
        return;
    // The row may have changed while the box was open.
    const int confirmed = CurrentSeat();
    CallSession* session = confirmed == 0 ? nullptr : Host().Core().GetCallSession(confirmed - 1);
    if (session == nullptr)
        return;
    // The reset is sent as a clear-event record, whose ownership passes to the session.
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(CALL_CLEAR_EVENT);
    session->DispatchNewMem(std::move(record));
}

std::pair<std::string, bool> MonitorSheet::AskText(const QString& caption, const QString& prompt,
                                                   const std::string& text)
{
    return m_askText(caption, prompt, text);
}

// A found seat is selected, with its class laid out. Otherwise a non-empty message goes to an
// error or information box, and an empty one shows nothing.
void MonitorSheet::ShowFound(const SeatFinder::Result& result, bool asError)
{
    if (result.Seat != 0) {
        SelectSeat(result.Seat);
        return;
    }
    if (result.Message.empty())
        return;
    if (asError)
        Host().ShowErrorBox(Text(result.Message));
    else
        Host().ShowInformationBox(Text(result.Message));
}

void MonitorSheet::FindBySeat()
{
    BuildGrid();
    const auto [answer, confirmed] = AskText("Find A Seat.", "Find A Seat.", "");
    // Cancelling skips the search.
    if (confirmed)
        ShowFound(m_finder->BySeat(answer), true);
}

void MonitorSheet::FindByAccount()
{
    BuildGrid();
    const auto [text, confirmed] = AskText("Find an Account.", "Find an Account.", m_finder->LastAccountSearch());
    // The cancel flag goes to the finder, which decides the result; the box opens with the last
    // account search.
    ShowFound(m_finder->ByAccount(text, confirmed, [this](int seat) { return Snapshot(seat); }), true);
}

void MonitorSheet::FindByCalled()
{
    BuildGrid();
    const auto [text, confirmed] = AskText("Find a Called.", "Find an Called.", m_finder->LastCalledSearch());
    // Works as FindByAccount, except that a message is shown as information rather than as an
    // error.
    ShowFound(m_finder->ByCalled(text, confirmed, [this](int seat) { return Snapshot(seat); }), false);
}

} // namespace zelmora
