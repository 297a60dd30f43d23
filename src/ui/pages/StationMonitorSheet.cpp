/*
 * Shows one icon per configured station in a single-selection icon list and lets an administrator
 * pick one to listen to. FillStationMonitorView loads station rows from the configuration database
 * and lets the StationMonitor member merge them with the console's sound list and a timestamp. It
 * then mirrors the monitor's Items into the list by row index. Selection changes go through
 * ListenChanged, which calls Deselect and Select on the same monitor, so list rows and monitor
 * item indexes must stay aligned.
 */
#include "ui/pages/StationMonitorSheet.h"

#include "console/ConsoleCore.h"
#include "platform/DateTimeText.h"
#include "ui/pages/InstalledIconTheme.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/StationIconView.h"

#include <QGroupBox>
#include <QIcon>
#include <QListWidget>
#include <QVBoxLayout>

#include <array>
#include <chrono>

namespace zelmora {
namespace {

// Item data slots: the station's customer number string, and the picture last drawn so that an
// unchanged picture is not reloaded from the theme.
constexpr int kCustomerNORole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;

// The theme's pictures for the six station states, in the order of StationMonitor::Picture.
QIcon PictureIcon(StationMonitor::Picture picture)
{
    static const std::array<const char*, 6> names = {
        "audio-speakers",      // on line
        "audio-volume-low",    // low level
        "audio-volume-medium", // middle level
        "audio-volume-high",   // high level
        "computer-fail",       // off line
        "audio-card",          // no level reported
    };
    // at() throws std::out_of_range for a picture value of 6 or more rather than reading past the
    // table.
    return QIcon::fromTheme(names.at(static_cast<size_t>(picture)));
}

} // namespace

StationMonitorSheet::StationMonitorSheet(PageHost& host, QWidget* parent) : ConsolePage(host, parent)
{
    spSkinGroupBox36 = new QGroupBox(this);
    spSkinGroupBox36->setObjectName("spSkinGroupBox36");
    spSkinListView4 = NewStationIconView("spSkinListView4");
    spSkinListView4->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* boxLayout = new QVBoxLayout(spSkinGroupBox36);
    boxLayout->addWidget(spSkinListView4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(spSkinGroupBox36);
    connect(spSkinListView4, &QListWidget::itemSelectionChanged, this, [this] { ListenChanged(); });
    UseInstalledIconTheme();
    // Starts enabled only for the Administrators role; PageShow and RoleChanged apply the check
    // again.
    ApplyRole();
}

void StationMonitorSheet::SetLanguageTexts(int language)
{
    spSkinGroupBox36->setTitle(language == 1 ? QString::fromUtf8("設備看台") : QString("Station Monitor"));
}

void StationMonitorSheet::ApplyRole()
{
    spSkinGroupBox36->setEnabled(Host().Role() == LoginRole::Administrators);
}

void StationMonitorSheet::PageShow()
{
    ApplyRole();
    FillStationMonitorView();
}

void StationMonitorSheet::RoleChanged(LoginRole)
{
    ApplyRole();
}

void StationMonitorSheet::RefreshStationViews()
{
    // Ticks that arrive while another page is shown do nothing.
    if (IsActivePage())
        PageShow();
}

void StationMonitorSheet::FillStationMonitorView()
{
    ConsoleCore& core = Host().Core();
    const std::vector<StationMonitor::StationRow> rows = StationMonitor::LoadStationRows(core.GetConfigDatabase());
    const std::string now = FormatDateTime("yyyy/mm/dd hh:nn:ss", std::chrono::system_clock::now());
    // Refresh returns the rows to drop; takeItem hands ownership back, so each taken item is
    // deleted here.
    for (int removed : m_monitor.Refresh(rows, core.GetStationSoundList(), now))
        delete spSkinListView4->takeItem(removed);
    const std::vector<StationMonitor::Item>& items = m_monitor.Items();
    // Items are updated in place rather than through clear(), which keeps the current selection
    // and so avoids a spurious ListenChanged.
    while (spSkinListView4->count() < static_cast<int>(items.size()))
        spSkinListView4->addItem(new QListWidgetItem);
    for (int index = 0; index < static_cast<int>(items.size()); ++index) {
        const StationMonitor::Item& station = items[static_cast<size_t>(index)];
        QListWidgetItem* item = spSkinListView4->item(index);
        const QString caption = QString::fromStdString(station.Caption);
        if (item->text() != caption)
            item->setText(caption);
        item->setData(kCustomerNORole, QString::fromStdString(station.CustomerNO));
        const QVariant shown = item->data(kPictureRole);
        // An item with no stored picture yet holds an invalid variant and always gets its icon.
        if (!shown.isValid() || shown.toInt() != station.Image) {
            item->setIcon(PictureIcon(station.Image));
            item->setData(kPictureRole, static_cast<int>(station.Image));
        }
    }
}

// A change of selection: the station deselected is switched off first, then the one selected on.
void StationMonitorSheet::ListenChanged()
{
    const QList<QListWidgetItem*> selected = spSkinListView4->selectedItems();
    const std::string station =
        selected.isEmpty() ? std::string() : selected.front()->data(kCustomerNORole).toString().toStdString();
    // A refresh that leaves the same station selected changes nothing.
    if (station == m_selectedStation)
        return;
    ConsoleCore& core = Host().Core();
    if (!m_selectedStation.empty())
        m_monitor.Deselect(core);
    m_selectedStation = station;
    // An emptied selection only switches the old station off; the row passed to Select is also the
    // monitor's item index.
    if (!selected.isEmpty())
        m_monitor.Select(core, spSkinListView4->row(selected.front()));
}

} // namespace zelmora
