/*
 * One class serves both microphone broadcast pages, to groups or to stations, chosen by Kind. The
 * kind picks the objectNames, texts and settings page. On the group page it also adds a list of
 * sixteen groups, and the stations of the chosen groups fill the station view. MicrophoneBroadcast
 * decides what each press, window message, cut-off and refresh means and returns an Outcome.
 * ApplyOutcome turns it into redrawn state, cleared or shown targets, a delayed stop step and
 * error boxes. The chosen targets live in m_targets, and the views' selection marks are redrawn
 * from it.
 */
#include "ui/pages/MicrophoneSheet.h"

#include "config/WindowMessages.h"
#include "console/ConsoleCore.h"
#include "platform/DateTimeText.h"
#include "ui/FileChooser.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/HowToTips.h"
#include "ui/pages/InstalledIconTheme.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageMessageBoxes.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/QuickBroadcastButtons.h"
#include "ui/pages/StationIconView.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace zelmora {
namespace {

// Each list item holds its station or group ID under this role, and its text is only the caption.
constexpr int kIdRole = Qt::UserRole;

// The objectNames of one page's controls.
struct ControlNames {
    // The members are filled by position in kGroupNames and kStationNames, so a new member must go
    // in at the same place in both tables.
    const char* microphone;
    const char* status;
    const char* secondLine;
    const char* promptCaption;
    const char* promptMusic;
    const char* endCaption;
    const char* endMusic;
    const char* options;
    const char* defaultVolume;
    const char* settingVolume;
    const char* volume;
    const char* single;
    const char* multiple;
    const char* selectAll;
    const char* deselectAll;
    const char* keepData;
    const char* promptBeep;
    const char* targetsCaption;
    const char* targetNames;
    const char* stationView;
};

// The group page's names, in the order of the members above.
constexpr ControlNames kGroupNames = {
    "spSkinSpeedButton2", "spSkinLabel17",  "spSkinLabel33",  "spSkinStdLabel2",     "spSkinEdit9",
    "spSkinStdLabel3",    "spSkinEdit30",   "spSkinGroupBox21", "spSkinRadioButton9", "spSkinRadioButton10",
    "spSkinTrackBar1",    "RzButton3",      "RzButton4",      "Button4",             "Button5",
    "spSkinCheckBox28",   "spSkinCheckBox44", "spSkinStdLabel51", "spSkinStdLabel52",  "spSkinListView2"};
constexpr ControlNames kStationNames = {
    "spSkinSpeedButton4", "spSkinLabel16",  "spSkinLabel18",  "spSkinStdLabel4",     "spSkinEdit21",
    "spSkinStdLabel1",    "spSkinEdit12",   "spSkinGroupBox20", "spSkinRadioButton7", "spSkinRadioButton8",
    "spSkinTrackBar4",    "RzButton1",      "RzButton2",      "Button2",             "Button3",
    "spSkinCheckBox29",   "spSkinCheckBox43", "spSkinStdLabel50", "spSkinStdLabel49",  "spSkinListView3"};

// Any kind other than Groups gets the station page's names.
const ControlNames& NamesOf(MicrophoneBroadcast::Kind kind)
{
    return kind == MicrophoneBroadcast::Kind::Groups ? kGroupNames : kStationNames;
}

std::vector<ControlText> TextsOf(const ControlNames& names, bool groupPage)
{
    std::vector<ControlText> texts = {
        {names.promptCaption, {"Presage Tone:", "廣播前奏音:"}},
        {names.endCaption, {"Terminate Tone:", "廣播結束音:"}},
        {names.options, {"Broadcast. Vol.", "廣播點音量"}},
        {names.defaultVolume, {"Default Vol.", "預設音量"}},
        {names.settingVolume, {"Setting Vol.", "指定音量"}},
        {names.single, {"Single", "單選"}},
        {names.multiple, {"Multiple", "多選"}},
        {names.selectAll, {"Select All", "全選"}},
        {names.deselectAll, {"Deselect All", "全不選"}},
        {names.keepData, {"Keep data after broadcasting.", "保留所選廣播點資料"}},
        {names.promptBeep, {"Prompt Beep Tone", "接通提示音"}},
    };
    // Only the group page has the box for the groups' stations, and the targets caption differs
    // between the two pages.
    if (groupPage) {
        texts.push_back({names.targetsCaption, {"Group Broad.:", "廣播群組:"}});
        texts.push_back({"spSkinGroupBox9", {"Available Stations on the group", "群組可用廣播點"}});
    } else {
        texts.push_back({names.targetsCaption, {"Object:", "廣播對象:"}});
    }
    return texts;
}

// The button's three pictures from the icon theme: idle (a microphone ready,
// not a muted one), connecting, on air.
QIcon MicrophoneIcon(int look)
{
    // These are indexed by the look value from MicrophoneBroadcast, in the order given in the
    // comment above.
    static const char* const names[] = {"microphone-sensitivity-low", "network-transmit-receive",
                                        "microphone-sensitivity-high"};
    return QIcon::fromTheme(names[look]);
}

const char* StatusStyle(MicrophoneBroadcast::Colour colour)
{
    // Blue, and any value the switch does not list, ends in the blue style below.
    switch (colour) {
    case MicrophoneBroadcast::Colour::Red:
        return "QLabel { color: #ff0000; }";
    case MicrophoneBroadcast::Colour::Green:
        return "QLabel { color: #008000; }";
    case MicrophoneBroadcast::Colour::Blue:
        break;
    }
    return "QLabel { color: #0000ff; }";
}

std::string NowText()
{
    // The current time as text, passed to the station queries on each fill.
    return FormatDateTime("yyyy/mm/dd hh:nn:ss", std::chrono::system_clock::now());
}

} // namespace

// m_broadcast is given m_engine, so m_engine must be constructed before it.
MicrophoneSheet::MicrophoneSheet(PageHost& host, QWidget* parent, MicrophoneBroadcast::Kind kind)
    : ConsolePage(host, parent), m_kind(kind), m_engine(host.Core()), m_broadcast(kind, m_engine)
{
    // This is set before any control asks the theme for its pictures.
    UseInstalledIconTheme();
    BuildControls();
    // Drawing the state right after building shows the broadcast's first state before any show.
    ShowState();
}

void MicrophoneSheet::BuildControls()
{
    const ControlNames& names = NamesOf(m_kind);
    m_microphone = Named(new QToolButton, names.microphone);
    m_microphone->setIconSize(QSize(64, 64));
    m_microphone->setFixedSize(72, 72);
    m_status = Named(new QLabel, names.status);
    m_secondLine = Named(new QLabel, names.secondLine);
    m_promptCaption = Named(new QLabel, names.promptCaption);
    m_promptMusic = Named(new QLineEdit, names.promptMusic);
    m_endCaption = Named(new QLabel, names.endCaption);
    m_endMusic = Named(new QLineEdit, names.endMusic);
    m_options = Named(new QGroupBox, names.options);
    m_defaultVolume = Named(new QRadioButton, names.defaultVolume);
    m_settingVolume = Named(new QRadioButton, names.settingVolume);
    m_volume = Named(new QSlider(Qt::Horizontal), names.volume);
    // The volume runs from 0 to 64 and starts at 35 until LoadSettings puts the stored value in.
    m_volume->setRange(0, 64);
    m_volume->setValue(35);
    m_singleButton = Named(new QPushButton, names.single);
    m_multipleButton = Named(new QPushButton, names.multiple);
    // Single and Multiple work as a latched pair: SetSingle keeps exactly one of them checked, and
    // Multiple starts checked.
    for (QPushButton* latch : {m_singleButton, m_multipleButton})
        latch->setCheckable(true);
    m_multipleButton->setChecked(true);
    m_selectAll = Named(new QPushButton, names.selectAll);
    m_deselectAll = Named(new QPushButton, names.deselectAll);
    m_keepData = Named(new QCheckBox, names.keepData);
    m_keepData->setChecked(true);
    m_promptBeep = Named(new QCheckBox, names.promptBeep);
    m_promptBeep->setChecked(true);
    // The default volume is chosen at start, so the slider starts disabled.
    m_defaultVolume->setChecked(true);
    m_volume->setEnabled(false);
    m_targetsCaption = Named(new QLabel, names.targetsCaption);
    m_targetNames = Named(new QLabel, names.targetNames);
    m_targetNames->setStyleSheet("QLabel { color: #008000; }");
    m_targetNames->setWordWrap(true);
    m_stationView = NewStationIconView(names.stationView);
    // The quick buttons are given the host, this page and whether this is the group page.
    m_quickButtons = new QuickBroadcastButtons(Host(), *this, IsGroupPage());

    auto* optionsLayout = new QGridLayout(m_options);
    optionsLayout->addWidget(m_defaultVolume, 0, 0);
    optionsLayout->addWidget(m_settingVolume, 0, 1);
    optionsLayout->addWidget(m_volume, 1, 0, 1, 2);
    optionsLayout->addWidget(m_singleButton, 2, 0);
    optionsLayout->addWidget(m_multipleButton, 2, 1);
    optionsLayout->addWidget(m_selectAll, 3, 0);
    optionsLayout->addWidget(m_deselectAll, 3, 1);
    optionsLayout->addWidget(m_keepData, 4, 0, 1, 2);
    optionsLayout->addWidget(m_promptBeep, 5, 0, 1, 2);

    auto* statusLayout = new QVBoxLayout;
    statusLayout->addWidget(m_status);
    statusLayout->addWidget(m_secondLine);
    auto* top = new QHBoxLayout;
    top->addWidget(m_microphone);
    top->addLayout(statusLayout, 1);
    auto* music = new QGridLayout;
    music->addWidget(m_promptCaption, 0, 0);
    music->addWidget(m_promptMusic, 0, 1);
    music->addWidget(m_endCaption, 1, 0);
    music->addWidget(m_endMusic, 1, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addLayout(music);
    left->addWidget(m_options);
    left->addStretch(1);
    auto* targets = new QHBoxLayout;
    targets->addWidget(m_targetsCaption);
    targets->addWidget(m_targetNames, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(targets);
    // On the group page, the operator chooses in the group list, and the station view only shows
    // the chosen groups' stations, with selection off. On the station page, the station view
    // itself is where the operator chooses. In both cases the viewport of the view used for
    // choosing gets the event filter.
    if (IsGroupPage()) {
        m_groupList = NewStationIconView("spSkinListView1");
        // Groups 1 to 16 start captioned by number with no ID, and ReadGroupCaptions gives them
        // names and IDs.
        for (int i = 1; i <= 16; ++i)
            m_groupList->addItem(new QListWidgetItem(QIcon::fromTheme("system-users"), QString::number(i)));
        m_groupList->setSelectionMode(QAbstractItemView::MultiSelection);
        m_groupList->viewport()->installEventFilter(this);
        m_stationBox = Named(new QGroupBox, "spSkinGroupBox9");
        auto* boxLayout = new QVBoxLayout(m_stationBox);
        boxLayout->addWidget(m_stationView);
        m_stationView->setSelectionMode(QAbstractItemView::NoSelection);
        right->addWidget(m_groupList, 1);
        right->addWidget(m_stationBox, 1);
    } else {
        m_stationView->setSelectionMode(QAbstractItemView::MultiSelection);
        m_stationView->viewport()->installEventFilter(this);
        right->addWidget(m_stationView, 1);
    }
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    layout->addWidget(m_quickButtons);

    // The microphone button sends every press to PressMicrophone, whatever the broadcast state,
    // and the broadcast decides what a press means.
    connect(m_microphone, &QToolButton::clicked, this, [this] { PressMicrophone(); });
    // Typed names are stored when the typing ends, not at every keystroke.
    connect(m_promptMusic, &QLineEdit::editingFinished, this, [this] { StoreSettings(true); });
    connect(m_endMusic, &QLineEdit::editingFinished, this, [this] { StoreSettings(true); });
    // The two radio buttons enable or disable the slider, then store the choice.
    connect(m_defaultVolume, &QRadioButton::clicked, this, [this] {
        m_volume->setEnabled(false);
        StoreSettings();
    });
    connect(m_settingVolume, &QRadioButton::clicked, this, [this] {
        m_volume->setEnabled(true);
        StoreSettings();
    });
    // A drag is stored once, when the slider is let go; keys and clicks on the groove store each step.
    connect(m_volume, &QSlider::valueChanged, this, [this] {
        VolumeCaption();
        if (!m_volume->isSliderDown())
            StoreSettings();
    });
    // The release stores the final value of a drag, which valueChanged skipped while the slider
    // was down.
    connect(m_volume, &QSlider::sliderReleased, this, [this] { StoreSettings(); });
    connect(m_promptBeep, &QCheckBox::clicked, this, [this] { StoreSettings(); });
    // Each latch button only sets the mode. SetSingle then clears the targets and redraws the
    // views.
    connect(m_singleButton, &QPushButton::clicked, this, [this] { SetSingle(true); });
    connect(m_multipleButton, &QPushButton::clicked, this, [this] { SetSingle(false); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { DeselectAll(); });
    // The two music edits are filtered for the double-click that opens the file dialog.
    for (QLineEdit* edit : {m_promptMusic, m_endMusic})
        edit->installEventFilter(this);
}

void MicrophoneSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, TextsOf(NamesOf(m_kind), IsGroupPage()), language);
    for (QLineEdit* edit : {m_promptMusic, m_endMusic})
        edit->setToolTip(HowToTips::kPickSoundFile.In(language));
    m_quickButtons->SetLanguageTexts(language);
    // Before the first load, the volume caption stays as ApplyControlTexts set it, without a
    // number.
    if (m_settingsLoaded)
        VolumeCaption();
    ShowState();
}

void MicrophoneSheet::VolumeCaption()
{
    const QString value = QString::number(m_volume->value());
    // Language 1 gives the Chinese caption and any other value gives the English one. For example,
    // a volume of 35 reads "Setting Vol.(35):".
    m_settingVolume->setText((Host().Language() == 1 ? QString::fromUtf8("指定音量(") : QString("Setting Vol.(")) +
                             value + "):");
    m_volume->setToolTip(value);
}

// The group page's settings are read and written under Group, and the station page's under Device.
static MicrophonePage SettingsPage(MicrophoneBroadcast::Kind kind)
{
    return kind == MicrophoneBroadcast::Kind::Groups ? MicrophonePage::Group : MicrophonePage::Device;
}

// Signals stay blocked while the stored values go in, so loading writes
// nothing back; the slider follows the volume choice explicitly.
void MicrophoneSheet::LoadSettings()
{
    // The values as read also become the stored values, which later edits are checked against and
    // written over.
    const DirectBroadcastSettings settings = Host().Core().GetSettingsFile().ReadDirectBroadcast(SettingsPage(m_kind));
    m_storedSettings = settings;
    {
        const QSignalBlocker blockPrompt(m_promptMusic);
        const QSignalBlocker blockEnd(m_endMusic);
        const QSignalBlocker blockVolume(m_volume);
        m_promptMusic->setText(QString::fromStdString(settings.PromptMusic));
        m_endMusic->setText(QString::fromStdString(settings.EndMusic));
        m_defaultVolume->setChecked(settings.DefaultVolume);
        m_settingVolume->setChecked(!settings.DefaultVolume);
        m_volume->setValue(settings.Volume);
        m_promptBeep->setChecked(settings.PromptBeepTone);
    }
    // This runs outside the blocker: the slider is usable only for a set volume, and only while
    // the broadcast allows options.
    m_volume->setEnabled(!settings.DefaultVolume && m_broadcast.OptionsEnabled());
    m_settingsLoaded = true;
    VolumeCaption();
}

// A tone name that could never play keeps the stored one; the edit keeps
// what was typed, to be mended, and the refusal is said when a tone was edited.
void MicrophoneSheet::StoreSettings(bool toneEdited)
{
    // Every store writes the whole set from the controls, not just the value that changed.
    DirectBroadcastSettings settings;
    settings.PromptMusic = m_promptMusic->text().toStdString();
    settings.EndMusic = m_endMusic->text().toStdString();
    settings.DefaultVolume = m_defaultVolume->isChecked();
    settings.Volume = m_volume->value();
    settings.PromptBeepTone = m_promptBeep->isChecked();
    // KeepPlayableTones may put a stored tone back into settings before the write, and it returns
    // the refusal text.
    const std::string refused = MicrophoneBroadcast::KeepPlayableTones(settings, m_storedSettings, Host().Language());
    // The new values become the stored ones only when the write succeeds.
    if (Host().Core().GetSettingsFile().WriteDirectBroadcast(SettingsPage(m_kind), m_storedSettings, settings))
        m_storedSettings = settings;
    // Volume and beep changes call this with false, so only tone edits report a refused name.
    if (toneEdited && !refused.empty())
        ShowPageMessages(Host(), {{PageMessage::Kind::Check, refused}});
}

void MicrophoneSheet::PageShow()
{
    // Settings are loaded first, then the group captions, then the views. MarkViews matches items
    // by the IDs that ReadGroupCaptions sets.
    LoadSettings();
    if (IsGroupPage())
        ReadGroupCaptions();
    RefreshStationViews();
    ChoiceView()->setFocus();
}

void MicrophoneSheet::ReadGroupCaptions()
{
    // Only the first sixteen rows are used, in GroupID order, and a group with an empty name shows
    // its ID instead.
    try {
        const DatabaseRows rows =
            Host().Core().GetConfigDatabase().Query("select GroupID,Name FROM GroupInfo ORDER BY GroupID");
        for (size_t i = 0; i < rows.size() && i < 16; ++i) {
            const std::string id = rows[i].Text(0);
            const std::string name = rows[i].Text(1);
            QListWidgetItem* item = m_groupList->item(static_cast<int>(i));
            item->setText(QString::fromStdString(name.empty() ? id : name));
            item->setData(kIdRole, QString::fromStdString(id));
        }
    } catch (const std::exception&) {
        // The captions stay as they were.
    }
}

// The view the operator chooses in: the group list on the group page and the station view on the
// station page.
QListWidget* MicrophoneSheet::ChoiceView() const
{
    return IsGroupPage() ? m_groupList : m_stationView;
}

// The view keeps its items where the stations did not change, so a refresh
// of an unchanged view touches nothing.
void MicrophoneSheet::FillStationView()
{
    // On the group page, the query asks for the chosen groups' stations, and GroupStations may
    // return no query. On the station page, it asks for the online stations.
    const std::optional<StationQuery> query = IsGroupPage() ? TargetSelection::GroupStations(m_targets.ids, NowText())
                                                            : std::optional(TargetSelection::OnlineStations(NowText()));
    const std::vector<TargetItem> stations = TargetSelection::ReadStations(Host().Core().GetConfigDatabase(), query);
    const int count = static_cast<int>(stations.size());
    // Surplus items are deleted from the end. Each remaining position is then reused, and only a
    // changed text or ID is set. For example, 5 items and 3 stations keeps items 0 to 2, updated
    // in place.
    while (m_stationView->count() > count)
        delete m_stationView->takeItem(m_stationView->count() - 1);
    for (int k = 0; k < count; ++k) {
        const QString id = QString::fromStdString(stations[static_cast<size_t>(k)].id);
        const QString caption = QString::fromStdString(stations[static_cast<size_t>(k)].caption);
        QListWidgetItem* item = m_stationView->item(k);
        if (item == nullptr) {
            item = new QListWidgetItem(QIcon::fromTheme("audio-speakers"), caption);
            m_stationView->addItem(item);
        }
        if (item->text() != caption)
            item->setText(caption);
        if (item->data(kIdRole).toString() != id)
            item->setData(kIdRole, id);
    }
}

void MicrophoneSheet::MarkViews()
{
    QListWidget* view = ChoiceView();
    // Signals are blocked, so setting the marks here emits no selection signals.
    const QSignalBlocker block(view);
    for (int i = 0; i < view->count(); ++i) {
        QListWidgetItem* item = view->item(i);
        const std::string id = item->data(kIdRole).toString().toStdString();
        // An item with no ID, such as a group not yet read, is never marked.
        item->setSelected(!id.empty() && TargetSelection::IsChosen(m_targets.ids, id));
    }
}

// The 2 s tick and WM_REFRESH_DEVICE_VIEW: the views follow the stations,
// and a broadcast whose session ended without a message is over. The
// settings are not reloaded and the focus stays where the operator put it.
void MicrophoneSheet::RefreshStationViews()
{
    // The broadcast is refreshed and its state drawn even while the page is hidden. The views are
    // filled only when the page is active.
    m_broadcast.Refresh();
    ShowState();
    if (!IsActivePage())
        return;
    FillStationView();
    MarkViews();
}

void MicrophoneSheet::ShowState()
{
    const int language = Host().Language();
    m_microphone->setIcon(MicrophoneIcon(m_broadcast.Look()));
    m_status->setStyleSheet(StatusStyle(m_broadcast.StatusColour()));
    m_status->setText(QString::fromStdString(m_broadcast.StatusText(language)));
    // The second line is always green, whatever the status colour.
    m_secondLine->setStyleSheet(StatusStyle(MicrophoneBroadcast::Colour::Green));
    m_secondLine->setText(QString::fromStdString(m_broadcast.SecondLine(language)));
    // The options and the prompt music edit follow the broadcast, while the end music edit stays
    // enabled.
    m_options->setEnabled(m_broadcast.OptionsEnabled());
    m_promptMusic->setEnabled(m_broadcast.OptionsEnabled());
    m_quickButtons->BroadcastStateChanged();
}

void MicrophoneSheet::ShowTargets()
{
    m_targetNames->setText(QString::fromStdString(m_targets.names));
}

// Every outcome redraws the state first, then applies each flag it carries.
void MicrophoneSheet::ApplyOutcome(const MicrophoneBroadcast::Outcome& outcome)
{
    ShowState();
    // Clearing the targets also clears the marks. Showing the targets on the group page refills
    // the station view with the stations of the groups now chosen.
    if (outcome.clearTargets) {
        m_targets = {};
        MarkViews();
    }
    if (outcome.showTargets) {
        ShowTargets();
        if (IsGroupPage())
            RefreshStationViews();
    }
    // The stop continues after kStopWaitMs. The keep-data box is read when the wait ends, and that
    // outcome comes back through this method.
    if (outcome.stopWaitStarted)
        QTimer::singleShot(MicrophoneBroadcast::kStopWaitMs, this,
                           [this] { ApplyOutcome(m_broadcast.ContinueStop(m_keepData->isChecked(), Host().Language())); });
    if (!outcome.errorBox.empty())
        Host().ShowErrorBox(QString::fromStdString(outcome.errorBox));
}

void MicrophoneSheet::PressMicrophone()
{
    MicrophoneBroadcast::Request request;
    request.targetIds = m_targets.ids;
    // On the group page, a press has targets only if the chosen groups have stations in the view.
    request.hasTargets = !m_targets.ids.empty() && (!IsGroupPage() || m_stationView->count() > 0);
    // The tones that may be stored are the ones played.
    DirectBroadcastSettings tones;
    tones.PromptMusic = m_promptMusic->text().toStdString();
    tones.EndMusic = m_endMusic->text().toStdString();
    // The tones pass the same check as a store, so a refused name plays the stored tone. The
    // refusal text is not shown here.
    MicrophoneBroadcast::KeepPlayableTones(tones, m_storedSettings, Host().Language());
    request.start.promptMusic = tones.PromptMusic;
    request.start.endMusic = tones.EndMusic;
    // -1 is sent when the default volume is chosen, and the slider's value otherwise.
    request.start.volume = m_defaultVolume->isChecked() ? -1 : m_volume->value();
    request.start.promptBeepTone = m_promptBeep->isChecked();
    ApplyOutcome(m_broadcast.Press(request, Host().Language()));
    ChoiceView()->setFocus();
}

// Only messages numbered from WM_GROUP_BROADCAST_FAILED to WM_DEVICE_BROADCAST_CONNECTED reach the
// broadcast.
void MicrophoneSheet::WindowMessage(int message, int seat)
{
    if (message < WM_GROUP_BROADCAST_FAILED || message > WM_DEVICE_BROADCAST_CONNECTED)
        return;
    ApplyOutcome(m_broadcast.WindowMessage(message, seat, Host().Language()));
}

void MicrophoneSheet::CutOff()
{
    // The keep-data choice is passed to the broadcast, and the outcome it returns decides whether
    // the targets are cleared.
    ApplyOutcome(m_broadcast.CutOff(m_keepData->isChecked()));
}

// The page's show marks the new choice in its views; on the group page it
// also fills the stations of the chosen groups, which a press requires.
void MicrophoneSheet::ChooseTargets(const TargetLists& targets)
{
    // PageShow also reloads the settings, so choosing targets puts the stored tones and volume
    // back into the controls.
    m_targets = targets;
    ShowTargets();
    PageShow();
}

void MicrophoneSheet::ViewClicked(QListWidget* view, const QPoint& position)
{
    // While broadcasting, a click changes no targets. The release still re-marks the views and
    // undoes any mark the view itself changed.
    if (m_broadcast.Broadcasting())
        return;
    std::optional<TargetItem> clicked;
    // A click on empty space passes no item to TargetSelection::Click.
    if (const QListWidgetItem* item = view->itemAt(position))
        clicked = TargetItem{item->data(kIdRole).toString().toStdString(), item->text().toStdString()};
    m_targets = TargetSelection::Click(m_targets, clicked, m_single);
    ShowTargets();
}

void MicrophoneSheet::SetSingle(bool single)
{
    // The flag, the latch buttons and the view's selection mode change together. The targets are
    // then emptied and the views redrawn.
    m_single = single;
    m_singleButton->setChecked(single);
    m_multipleButton->setChecked(!single);
    ChoiceView()->setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::MultiSelection);
    m_targets = {};
    ShowTargets();
    RefreshStationViews();
    MarkViews();
}

void MicrophoneSheet::SelectAll()
{
    // SetSingle(false) first clears the targets, so Select All starts from nothing and takes every
    // item in the view used for choosing.
    SetSingle(false);
    std::vector<TargetItem> items;
    QListWidget* view = ChoiceView();
    for (int i = 0; i < view->count(); ++i)
        items.push_back({view->item(i)->data(kIdRole).toString().toStdString(), view->item(i)->text().toStdString()});
    m_targets = TargetSelection::SelectAll(items);
    ShowTargets();
    RefreshStationViews();
    MarkViews();
    view->setFocus();
}

void MicrophoneSheet::DeselectAll()
{
    // Deselect All is only multiple mode with no targets, which SetSingle(false) already gives.
    SetSingle(false);
    ChoiceView()->setFocus();
}

// The click selection sees the press before the view does; the re-marking
// after the view's own handling makes the marks equal to the lists again.
// A double-click in a music edit opens the file dialog.
bool MicrophoneSheet::eventFilter(QObject* watched, QEvent* event)
{
    QListWidget* view = ChoiceView();
    // Only a left-button press changes the targets. The release queues a refresh and re-mark,
    // which run after the view has handled the event itself.
    if (watched == view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ViewClicked(view, static_cast<QMouseEvent*>(event)->position().toPoint());
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, this, [this] {
                RefreshStationViews();
                MarkViews();
            });
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // The other watched objects are the two music edits. The dialog starts at the edit's text,
        // a chosen file is stored at once as a tone edit, and the double-click is consumed even
        // when the dialog is cancelled.
        auto* edit = static_cast<QLineEdit*>(watched);
        const QString path =
            FileChooser::OpenFile(this, edit->text(), "wave files (*.wav);;MP3 files (*.mp3)");
        if (!path.isEmpty()) {
            edit->setText(path);
            StoreSettings(true);
        }
        return true;
    }
    return ConsolePage::eventFilter(watched, event);
}

} // namespace zelmora
