/*
 * Runs the group members page: a combo box of groups above two StationDropList lists, the group's
 * member stations and the other stations. DeviceGroupModel, built on the configuration database,
 * holds the state; PageShow reloads it and refills the combo box with no group chosen. Choosing a
 * group or dropping stations is handed to the model, then both lists are redrawn from it, and only
 * then are its messages shown, so a message box appears over lists that already agree with the
 * model.
 */
#include "ui/pages/DeviceGroupSheet.h"

#include "console/ConsoleCore.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/HowToTips.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"
#include "ui/pages/StationDropList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace zelmora {
namespace {

const std::vector<ControlText>& DeviceGroupSheetTexts()
{
    static const std::vector<ControlText> texts{
        {"spSkinLabel12", {"Group Broad:", "廣播群組:"}},
        {"spSkinListBox1Caption", {"Stations on the group", "群組廣播點"}},
        {"spSkinListBox2Caption", {"Available Stations", "可選廣播點"}},
    };
    return texts;
}

// Cleared first, so a refill replaces the items; one item per entry in model order, so row i of
// the list is entry i of the model, as SelectedRows needs when passed to Move.
void FillDropList(StationDropList& list, const std::vector<StationEntry>& entries)
{
    list.clear();
    for (const StationEntry& entry : entries)
        list.addItem(QString::fromStdString(entry.Caption));
}

} // namespace

DeviceGroupSheet::DeviceGroupSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent), m_model(host.Core().GetConfigDatabase()),
      m_groups(Named(new QComboBox, "spSkinComboBox3")),
      m_members(new StationDropList("spSkinListBox1")), m_others(new StationDropList("spSkinListBox2"))
{
    // 200 pixels keeps room for a group's caption.
    m_groups->setMinimumWidth(200);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(Named(new QLabel, "spSkinLabel12"));
    groupRow->addWidget(m_groups);
    groupRow->addStretch();

    auto* layout = new QGridLayout(this);
    // The group row spans both list columns.
    layout->addLayout(groupRow, 0, 0, 1, 2);
    layout->addWidget(Named(new QLabel, "spSkinListBox1Caption"), 1, 0);
    layout->addWidget(Named(new QLabel, "spSkinListBox2Caption"), 1, 1);
    layout->addWidget(m_members, 2, 0);
    layout->addWidget(m_others, 2, 1);

    connect(m_groups, &QComboBox::currentIndexChanged, this, &DeviceGroupSheet::GroupChosen);
    // The drop signal carries only the source list; each lambda adds its own list as the target.
    connect(m_members, &StationDropList::StationsDropped, this,
            [this](StationDropList* source) { Dropped(m_members, source); });
    connect(m_others, &StationDropList::StationsDropped, this,
            [this](StationDropList* source) { Dropped(m_others, source); });
}

void DeviceGroupSheet::PageShow()
{
    m_model.Show();
    // Blocks currentIndexChanged while the items are rebuilt and cleared to -1, so GroupChosen
    // never runs during the refill; the block ends with this function.
    const QSignalBlocker blocker(m_groups);
    m_groups->clear();
    for (const GroupChoice& group : m_model.Groups())
        m_groups->addItem(QString::fromStdString(group.Caption));
    // -1 leaves no group chosen, and the lists show whatever the model holds after Show.
    m_groups->setCurrentIndex(-1);
    ShowLists();
}

void DeviceGroupSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, DeviceGroupSheetTexts(), language);
    for (StationDropList* list : {m_members, m_others})
        list->setToolTip(HowToTips::kDragStations.In(language));
}

void DeviceGroupSheet::GroupChosen(int index)
{
    const PageMessages messages = m_model.ChooseGroup(index);
    ShowLists();
    ShowPageMessages(Host(), messages);
}

void DeviceGroupSheet::Dropped(StationDropList* target, StationDropList* source)
{
    // Stations dropped back onto their own list change nothing.
    if (target == source)
        return;
    // With only two lists, any source other than m_members is the list of the other stations.
    const auto from = source == m_members ? DeviceGroupModel::List::Members : DeviceGroupModel::List::Others;
    const PageMessages messages = m_model.Move(from, source->SelectedRows());
    ShowLists();
    ShowPageMessages(Host(), messages);
}

void DeviceGroupSheet::ShowLists()
{
    FillDropList(*m_members, m_model.Members());
    FillDropList(*m_others, m_model.Others());
}

} // namespace zelmora
