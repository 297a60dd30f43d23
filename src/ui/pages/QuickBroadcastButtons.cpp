/*
 * Builds one microphone page's column of quick-broadcast slot buttons. It turns slot presses and
 * popup-menu choices into calls on QuickBroadcastSlots and on the microphone pages. A press
 * gathers, from every microphone page, whether anything is on air and which quick slot is active.
 * It then asks the slots what to do: refuse, stop the carrying page's broadcast, or start the slot
 * on its own page. Menu handlers act on m_quickButton, which the right-click that opens the menu
 * sets first. BroadcastStateChanged finds the active slot across the pages and repaints every
 * page's column alike, so both buttons of a slot look the same.
 */
#include "ui/pages/QuickBroadcastButtons.h"

#include "console/ConsoleCore.h"
#include "console/pages/SettingsFileTexts.h"
#include "platform/DateTimeText.h"
#include "ui/TInput_Form.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/HowToTips.h"
#include "ui/pages/MicrophoneSheet.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace zelmora {

namespace {

// Page names that PageOf looks up on the host to reach the microphone page of the other target
// type.
const char* const kGroupSheet = "DirectBroadcastSheet";
const char* const kStationSheet = "DirectBroadcastDeviceSheet";

// Keyed by the objectNames given to the menu and its actions in the constructor; ApplyControlTexts
// finds the controls by those names.
const std::vector<ControlText> kMenuTexts = {
    {"N48", {"Change Name", "變更名稱"}},
    {"N49", {"Modify", "自訂"}},
    {"N50", {"Default", "回復預設"}},
    {"N52", {"Save Data", "記憶資料"}},
    {"N55", {"Clear Data", "清除資料"}},
};

// The rename dialog's texts; the caption is spelled so.
constexpr BilingualText kRenameCaption = {"Cahnege Name", "變更名稱"};
// Applied by objectName to the controls of the TInput_Form rename dialog in N49Click.
const std::vector<ControlText> kRenameTexts = {
    {"spSkinStdLabel1", {"Please Enter a new name", "請輸入新的名稱"}},
    {"spSkinButton1", {"Save", "確定"}},
    {"spSkinButton2", {"Cancel", "取消"}},
};

// Idle, connecting, on air: the slot's picture follows its broadcast.
const char* const kLookStyles[] = {
    "QPushButton { background-color: rgb(128, 255, 255); }",
    "QPushButton { background-color: rgb(255, 46, 46); }",
    "QPushButton { background-color: rgb(122, 255, 122); }",
};

} // namespace

QuickBroadcastButtons::QuickBroadcastButtons(PageHost& host, MicrophoneSheet& page, bool groupPage)
    : m_host(host), m_page(page), m_groupPage(groupPage), m_slots(host.Core())
{
    setObjectName(groupPage ? "spSkinPanel18" : "spSkinPanel19");
    // Every menu entry is created with empty text; SetLanguageTexts fills it in later through the
    // names given here.
    m_menu = Named(new QMenu(this), "spSkinPopupMenu1");
    // N48 is a submenu holding N49 (rename) and N50 (default name).
    QMenu* changeName = Named(m_menu->addMenu(QString()), "N48");
    connect(Named(changeName->addAction(QString()), "N49"), &QAction::triggered, this, [this] { N49Click(); });
    changeName->addSeparator();
    connect(Named(changeName->addAction(QString()), "N50"), &QAction::triggered, this, [this] { N50Click(); });
    m_menu->addSeparator();
    connect(Named(m_menu->addAction(QString()), "N52"), &QAction::triggered, this, [this] { N52Click(); });
    m_menu->addSeparator();
    connect(Named(m_menu->addAction(QString()), "N55"), &QAction::triggered, this, [this] { N55Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Button names are numbered per page: with firstNumber 21, slot 3 becomes "ShortCut" + (21 + 3
    // - 1) = "ShortCut23"; on the group page the same slot is "ShortCut3".
    const int firstNumber = groupPage ? 1 : 21;
    for (int slot = 1; slot <= kQuickBroadcastSlotCount; ++slot) {
        const QByteArray name = "ShortCut" + QByteArray::number(firstNumber + slot - 1);
        QPushButton* button = Named(new QPushButton, name.constData());
        button->setProperty("Tag", slot);
        button->setMinimumWidth(150);
        button->setStyleSheet(kLookStyles[0]);
        // With a custom context menu policy, a right click emits customContextMenuRequested rather
        // than showing a default menu.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QPushButton::clicked, this, [this, slot] { QuickBroadcastClick(slot); });
        connect(button, &QPushButton::customContextMenuRequested, this, [this, slot, button](const QPoint& at) {
            // The slot is recorded before the popup so that N49..N55 act on the button that was
            // right-clicked.
            m_quickButton = slot;
            m_menu->popup(button->mapToGlobal(at));
        });
        // Slots are 1-based and the array is 0-based, so slot 1 lives at index 0; SlotButton uses
        // the same mapping.
        m_buttons[static_cast<size_t>(slot - 1)] = button;
        layout->addWidget(button);
    }
    layout->addStretch(1);
}

void QuickBroadcastButtons::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, kMenuTexts, language);
    for (int slot = 1; slot <= kQuickBroadcastSlotCount; ++slot) {
        // Every slot first gets the language's default name; SetQuickBroadcastNames then
        // overwrites these with stored names when the settings file exists.
        ShowSlotName(slot, QString::fromStdString(SettingsFile::DefaultQuickBroadcastName(slot, language)));
        SlotButton(slot)->setToolTip(HowToTips::kQuickSlot.In(language));
    }
    SetQuickBroadcastNames(language);
}

void QuickBroadcastButtons::SetQuickBroadcastNames(int language)
{
    // Without a settings file the buttons keep the text they already have, which after
    // SetLanguageTexts is the default names.
    if (!m_host.Core().GetSettingsFile().Exists())
        return;
    for (int slot = 1; slot <= kQuickBroadcastSlotCount; ++slot)
        ShowSlotName(slot, QString::fromStdString(m_slots.Name(slot, language)));
}

void QuickBroadcastButtons::ShowSlotName(int slot, const QString& name)
{
    SlotButton(slot)->setText(name);
}

std::vector<MicrophoneSheet*> QuickBroadcastButtons::MicrophonePages() const
{
    // This page comes first, then the page of the other type. PageOf returns m_page for this
    // page's own type, so the check keeps it from being listed twice. A page the host lacks is
    // null and is skipped, leaving one or two entries.
    std::vector<MicrophoneSheet*> pages{&m_page};
    for (int targetType : {QuickBroadcastSlots::kGroupSlot, QuickBroadcastSlots::kStationSlot}) {
        MicrophoneSheet* page = PageOf(targetType);
        if (page != nullptr && page != &m_page)
            pages.push_back(page);
    }
    return pages;
}

MicrophoneSheet* QuickBroadcastButtons::PageOf(int targetType) const
{
    // True when the target type matches this column's page: on the station page (m_groupPage
    // false) with kStationSlot, false == false gives m_page.
    if (m_groupPage == (targetType == QuickBroadcastSlots::kGroupSlot))
        return &m_page;
    return dynamic_cast<MicrophoneSheet*>(
        m_host.Page(targetType == QuickBroadcastSlots::kGroupSlot ? kGroupSheet : kStationSheet));
}

void QuickBroadcastButtons::BroadcastStateChanged()
{
    // Only this page's own slot is cleared, and only once its broadcast has ended; another page's
    // active slot is left to that page.
    if (!m_page.Broadcast().Broadcasting())
        m_activeQuickSlot = -1;
    int activeSlot = -1;
    int look = 0;
    const std::vector<MicrophoneSheet*> pages = MicrophonePages();
    // If more than one page has an active slot, the last one in the list wins; with none,
    // activeSlot stays -1 and look stays 0.
    for (MicrophoneSheet* page : pages) {
        if (page->QuickButtons().ActiveQuickSlot() != -1) {
            activeSlot = page->QuickButtons().ActiveQuickSlot();
            look = page->Broadcast().Look();
        }
    }
    // Every column is repainted with the same values so the two buttons of a slot match.
    for (MicrophoneSheet* page : pages)
        page->QuickButtons().ShowLooks(activeSlot, look);
}

void QuickBroadcastButtons::ShowLooks(int activeSlot, int look)
{
    // The refresh ticks come here every 2 s; an unchanged button is left alone.
    for (int slot = 1; slot <= kQuickBroadcastSlotCount; ++slot) {
        // look indexes kLookStyles and so must be 0, 1 or 2: with activeSlot 4 and look 2, button
        // 4 turns green and all others take the idle style.
        const QString style = kLookStyles[slot == activeSlot ? look : 0];
        if (SlotButton(slot)->styleSheet() != style)
            SlotButton(slot)->setStyleSheet(style);
    }
}

void QuickBroadcastButtons::QuickBroadcastClick(int slot)
{
    // The pressed slot also becomes the slot the popup menu acts on.
    m_quickButton = slot;
    bool broadcasting = false;
    MicrophoneSheet* carrier = nullptr;
    for (MicrophoneSheet* page : MicrophonePages()) {
        // broadcasting is true if any page is on air; carrier is the last page that holds an
        // active quick slot.
        broadcasting = broadcasting || page->Broadcast().Broadcasting();
        if (page->QuickButtons().ActiveQuickSlot() != -1)
            carrier = page;
    }
    const int activeSlot = carrier != nullptr ? carrier->QuickButtons().ActiveQuickSlot() : -1;
    const QuickBroadcastSlots::PressAction action = m_slots.Press(slot, broadcasting, activeSlot, m_host.Language());
    switch (action.kind) {
    case QuickBroadcastSlots::PressAction::Kind::Refuse:
        m_host.ShowInformationBox(QString::fromStdString(action.message));
        break;
    case QuickBroadcastSlots::PressAction::Kind::StopActive:
        // The page carrying the active slot is brought forward and its microphone pressed, which
        // ends the broadcast that slot started.
        m_host.ShowPage(carrier->objectName());
        carrier->PressMicrophone();
        break;
    case QuickBroadcastSlots::PressAction::Kind::Start:
        StartSlot(slot, action.targetType);
        break;
    case QuickBroadcastSlots::PressAction::Kind::Nothing:
        break;
    }
}

// The slot's page is shown even when nothing of the slot is left to start.
void QuickBroadcastButtons::StartSlot(int slot, int targetType)
{
    // With no page for the slot's target type, nothing is shown or started.
    MicrophoneSheet* page = PageOf(targetType);
    if (page == nullptr)
        return;
    m_host.ShowPage(page->objectName());
    const QuickBroadcastSlots::LoadedTargets loaded =
        m_slots.LoadTargets(slot, FormatDateTime("yyyy/mm/dd hh:nn:ss", std::chrono::system_clock::now()));
    // An error is shown on its own; loaded lists, if any, are still used afterwards.
    if (!loaded.error.empty())
        m_host.ShowInformationBox(QString::fromStdString(loaded.error));
    if (!loaded.lists)
        return;
    // The targets must be chosen on the page before its microphone is pressed, so that the
    // broadcast starts with them.
    page->ChooseTargets(*loaded.lists);
    // Set just before the press: a refused start takes it back at once.
    page->QuickButtons().m_activeQuickSlot = slot;
    page->PressMicrophone();
}

void QuickBroadcastButtons::N49Click()
{
    const int language = m_host.Language();
    // The dialog is modal and opens with the button's current text, so confirming it unchanged
    // rewrites the same name.
    TInput_Form dialog(window());
    dialog.setWindowTitle(kRenameCaption.In(language));
    ApplyControlTexts(dialog, kRenameTexts, language);
    dialog.spSkinEdit1->setText(SlotButton(m_quickButton)->text());
    dialog.exec();
    // An empty input, as after cancelling or clearing the edit, leaves the name untouched.
    if (dialog.InputText.empty())
        return;
    // The buttons are renamed only after the new name is written; if writing fails they keep the
    // old name.
    if (!m_slots.Rename(m_quickButton, dialog.InputText)) {
        m_host.ShowErrorBox(QString::fromStdString(kSettingsNotWritten.In(language)));
        return;
    }
    // Both pages' columns take the new name, so the two buttons of a slot agree.
    for (MicrophoneSheet* page : MicrophonePages())
        page->QuickButtons().ShowSlotName(m_quickButton, QString::fromStdString(dialog.InputText));
}

void QuickBroadcastButtons::N50Click()
{
    const std::string name = m_slots.RestoreDefaultName(m_quickButton, m_host.Language());
    // An empty name is how RestoreDefaultName reports that the settings could not be written.
    if (name.empty()) {
        m_host.ShowErrorBox(QString::fromStdString(kSettingsNotWritten.In(m_host.Language())));
        return;
    }
    for (MicrophoneSheet* page : MicrophonePages())
        page->QuickButtons().ShowSlotName(m_quickButton, QString::fromStdString(name));
}

void QuickBroadcastButtons::N52Click()
{
    const int language = m_host.Language();
    // The stored targets are those chosen on this column's page, and the target type comes from
    // which page that is.
    const std::string ids = m_page.Targets().ids;
    // A non-empty refusal, which depends on the chosen ids, stops the store before any question is
    // asked.
    const std::string refusal = QuickBroadcastSlots::StoreRefusal(ids, language);
    if (!refusal.empty()) {
        m_host.ShowInformationBox(QString::fromStdString(refusal));
        return;
    }
    if (!m_host.AskOkCancel(QString::fromStdString(QuickBroadcastSlots::StoreQuestion(language))))
        return;
    const int targetType = m_groupPage ? QuickBroadcastSlots::kGroupSlot : QuickBroadcastSlots::kStationSlot;
    if (!m_slots.Store(m_quickButton, targetType, ids))
        m_host.ShowErrorBox(QString::fromStdString(kSettingsNotWritten.In(language)));
}

void QuickBroadcastButtons::N55Click()
{
    const int language = m_host.Language();
    if (!m_host.AskOkCancel(QString::fromStdString(QuickBroadcastSlots::EmptyQuestion(language))))
        return;
    // Empty clears the slot's stored data; the button keeps its current name.
    if (!m_slots.Empty(m_quickButton))
        m_host.ShowErrorBox(QString::fromStdString(kSettingsNotWritten.In(language)));
}

} // namespace zelmora
