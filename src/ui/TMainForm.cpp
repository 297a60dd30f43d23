#include "ui/TMainForm.h"

#include "config/WindowMessages.h"
#include "platform/DateTimeText.h"
#include "ui/BilingualText.h"
#include "ui/TCompanyInformation.h"
#include "ui/WindowMessageEvent.h"
#include "ui/ZelmoraApplication.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

namespace zelmora {

namespace {

constexpr int kStatusTickMs = 100;
constexpr int kKeepAliveMs = 60000;

struct MenuEntry {
    const char* objectName;
    BilingualText caption;
};

// The main menu's top entries; their items come with the pages.
constexpr MenuEntry kTopMenus[] = {
    {"N2", {"Administration", "系統管理"}},
    {"N3", {"Config. setting", "設定管理"}},
    {"N13", {"Broad. Mode", "廣播模式"}},
    {"N33", {"Monitor", "監看"}},
};
constexpr MenuEntry kExitItem = {"N8", {"Sys. off", "離開系統"}};

struct ToolbarEntry {
    const char* objectName;
    BilingualText hint;
};

// In layout order.
constexpr ToolbarEntry kToolbarButtons[] = {
    {"spSkinSpeedButton1", {"Setting", "系統設定"}},
    {"spSkinSpeedButton7", {"Immediately Schedule", "立即執行排程"}},
    {"spSkinSpeedButton11", {"Today Schedule", "當日排程"}},
    {"spSkinSpeedButton3", {"Fixed Date Schedule", "特定日排程"}},
    {"spSkinSpeedButton5", {"Weeky Schedule", "周排程"}},
    {"spSkinSpeedButton12", {"Monthy Schedule", "月排程"}},
    {"spSkinSpeedButton6", {"Station Broad.", "單點廣播"}},
    {"spSkinSpeedButton8", {"Group Broad.", "群組廣播"}},
    {"spSkinSpeedButton9", {"Cut All broadcasting", "切斷線上廣播"}},
    {"spSkinSpeedButton10", {"Logout", "登出"}},
};
constexpr int kToolbarButtonSize = 50;
constexpr int kToolbarButtonStep = 72;

struct PaneEntry {
    const char* objectName;
    int width; // 0: the pane's default width
};

// RzStatusPane1 .. RzStatusPane9; 7 and 8 sit at the right end.
constexpr PaneEntry kStatusPanes[] = {
    {"RzStatusPane1", 70}, {"RzStatusPane2", 70},  {"RzStatusPane3", 70},
    {"RzStatusPane4", 70}, {"RzStatusPane5", 70},  {"RzStatusPane6", 50},
    {"RzStatusPane7", 200}, {"RzStatusPane8", 200}, {"RzStatusPane9", 0},
};

constexpr BilingualText kDialInOn = {"Dial-in Broadcasting...", "分機廣播進行中..."};
constexpr BilingualText kDialInOff = {"No Dial-in Broadcasting", "無分機撥入"};
constexpr BilingualText kScheduleOn = {"Schedule Broadcasting...", "排程廣播進行中..."};
constexpr BilingualText kScheduleOff = {"No Schedule Broadcasting", "無排程正在進行"};

constexpr BilingualText kPushToBroadcast = {"Push the icon to broadcast.", "請按下麥克風圖示進行廣播"};
constexpr BilingualText kBroadcastingOnLine = {"Broadcasting on line", "可開始廣播..."};
constexpr BilingualText kRepushToTurnOff = {"Re-push the icon to turn off.", "再按一次麥克風圖示可結束廣播"};
constexpr BilingualText kGroupFailed = {"Failed to connect", "無法接通設備,群組廣播失敗"};
constexpr BilingualText kGroupDisconnected = {"Station disconnect, Broadcast is over.", "設備斷線,群組廣播結束"};
constexpr BilingualText kDeviceFailed = {"Failed to connect", "無法接通設備,單點廣播失敗"};
constexpr BilingualText kDeviceDisconnected = {"Station disconnect, Broadcast is over.", "設備斷線,單點廣播結束"};

// Colours as the window draws them (the stored values are 0x00BBGGRR).
const char* const kStyleIdlePane = "QLabel { background: transparent; color: black; }";
const char* const kStyleBusyPane = "QLabel { background: yellow; color: red; }";
const char* const kStyleStateRed = "QLabel { color: #0000ff; }"; // 0xFF0000 in BGR is blue
const char* const kStyleStateGreen = "QLabel { color: #008000; }";

QLabel* NewLabel(const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

TMainForm::TMainForm(const std::string& programFolder)
{
    setObjectName("MainForm");
    setWindowTitle("Zelmora");
    resize(1024, 700);
    m_core = std::make_unique<ConsoleCore>(programFolder, this);

    BuildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    BuildToolbar();
    BuildPages();
    BuildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kStatusTickMs);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    RegisterTimer = new QTimer(this);
    RegisterTimer->setObjectName("RegisterTimer");
    connect(RegisterTimer, &QTimer::timeout, this, &TMainForm::RegisterTimerTimer);
    // The PBX keep-alive runs from the window's creation; it sends only while registered at the PBX.
    AudioTimer = new QTimer(this);
    AudioTimer->setObjectName("AudioTimer");
    AudioTimer->setInterval(kKeepAliveMs);
    connect(AudioTimer, &QTimer::timeout, this, &TMainForm::AudioTimerTimer);
    AudioTimer->start();
}

TMainForm::~TMainForm()
{
    Timer1->stop();
    RegisterTimer->stop();
    AudioTimer->stop();
    m_core->StopSystem();
}

void TMainForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("spSkinMainMenuBar1");
    for (const MenuEntry& entry : kTopMenus) {
        QMenu* menu = bar->addMenu(entry.caption.English);
        menu->setObjectName(entry.objectName);
        menu->menuAction()->setObjectName(entry.objectName);
    }
    auto* administration = findChild<QMenu*>("N2");
    QAction* exitItem = administration->addAction(kExitItem.caption.English);
    exitItem->setObjectName(kExitItem.objectName);
    connect(exitItem, &QAction::triggered, this, &QWidget::close);
}

void TMainForm::BuildToolbar()
{
    auto* toolbar = new QWidget(centralWidget());
    toolbar->setObjectName("spSkinToolBar1");
    toolbar->setFixedHeight(kToolbarButtonSize);
    for (size_t i = 0; i < m_toolbarButtons.size(); ++i) {
        auto* button = new QToolButton(toolbar);
        button->setObjectName(kToolbarButtons[i].objectName);
        button->setAutoRaise(true);
        button->setGeometry(static_cast<int>(i) * kToolbarButtonStep, 0, kToolbarButtonSize, kToolbarButtonSize);
        button->setText(QString::number(i + 1));
        // Nobody is logged in yet: every role-bound button starts disabled.
        button->setEnabled(false);
        m_toolbarButtons[i] = button;
    }
    centralWidget()->layout()->addWidget(toolbar);
}

void TMainForm::BuildPages()
{
    spSkinPageControl1 = new QStackedWidget(centralWidget());
    spSkinPageControl1->setObjectName("spSkinPageControl1");
    auto* loginSheet = new QWidget(spSkinPageControl1);
    loginSheet->setObjectName("LoginSheet");
    auto* emptySheet = new QWidget(spSkinPageControl1);
    emptySheet->setObjectName("EmptySheet");
    auto* groupSheet = new QWidget(spSkinPageControl1);
    groupSheet->setObjectName("DirectBroadcastSheet");
    spSkinLabel17 = NewLabel("spSkinLabel17", groupSheet);
    spSkinLabel33 = NewLabel("spSkinLabel33", groupSheet);
    spSkinLabel33->move(0, 24);
    auto* deviceSheet = new QWidget(spSkinPageControl1);
    deviceSheet->setObjectName("DirectBroadcastDeviceSheet");
    spSkinLabel16 = NewLabel("spSkinLabel16", deviceSheet);
    spSkinLabel18 = NewLabel("spSkinLabel18", deviceSheet);
    spSkinLabel18->move(0, 24);
    for (QWidget* sheet : {loginSheet, emptySheet, groupSheet, deviceSheet})
        spSkinPageControl1->addWidget(sheet);
    spSkinPageControl1->setCurrentWidget(loginSheet);
    centralWidget()->layout()->addWidget(spSkinPageControl1);
}

void TMainForm::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("RzStatusBar2");
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(false);
    for (size_t i = 0; i < m_statusPanes.size(); ++i) {
        QLabel* pane = NewLabel(kStatusPanes[i].objectName, bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (kStatusPanes[i].width > 0)
            pane->setFixedWidth(kStatusPanes[i].width);
        m_statusPanes[i] = pane;
    }
    for (size_t i : {0, 1, 2, 3, 4, 5, 8})
        bar->addWidget(m_statusPanes[i]);
    for (size_t i : {6, 7}) {
        m_statusPanes[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addPermanentWidget(m_statusPanes[i]);
    }
}

void TMainForm::SetLanguageTexts()
{
    const int language = Language();
    for (const MenuEntry& entry : kTopMenus)
        findChild<QMenu*>(entry.objectName)->setTitle(entry.caption.In(language));
    findChild<QAction*>(kExitItem.objectName)->setText(kExitItem.caption.In(language));
    for (size_t i = 0; i < m_toolbarButtons.size(); ++i)
        m_toolbarButtons[i]->setToolTip(kToolbarButtons[i].hint.In(language));
    spSkinLabel17->clear();
    spSkinLabel16->clear();
}

bool TMainForm::FormCreate(const StartupEnvironment& environment)
{
    const StageOneResult result = m_core->FormCreate(environment);
    SetLanguageTexts();
    for (const std::string& notice : m_core->GetStartupNotices())
        ShowInformationBox(QString::fromStdString(notice));
    if (result != StageOneResult::Passed) {
        // The window stays open as far as it works without the engine.
        m_startCheckFailed = true;
        ShowErrorBox(QString::fromStdString(ConsoleCore::StageOneMessage(result, Language())));
        return true;
    }
    if (m_core->GetCommandLine().StartsAtOnce())
        PostWindowMessage(WM_SYSTEM_START);
    else
        ShowCountDowns();
    return !m_exitChosen;
}

// One modal count-down window per delay argument; stage two runs once, whichever posts first.
void TMainForm::ShowCountDowns()
{
    for (const long long seconds : m_core->GetCommandLine().DelaySeconds) {
        TCompanyInformation countDown(this, this);
        countDown.CountDown = seconds;
        countDown.Version = m_core->GetVersion();
        // Only "Enter" and the end of the count accept it; any other end (Exit, a termination signal) ends the program.
        if (countDown.exec() != QDialog::Accepted) {
            m_exitChosen = true;
            return;
        }
    }
}

void TMainForm::PostWindowMessage(int message)
{
    QCoreApplication::postEvent(this, new WindowMessageEvent(message));
}

void TMainForm::ShowInformation(const std::string& text)
{
    const std::string stamped = FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", std::chrono::system_clock::now()) + " " + text;
    QCoreApplication::postEvent(this, new InformationEvent(stamped, text));
}

// The cut-off's window half, posted by whichever thread cut the broadcasts off.
void TMainForm::ResetBroadcastPages()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            ShowPageIdle(true);
            ShowPageIdle(false);
        },
        Qt::QueuedConnection);
}

void TMainForm::customEvent(QEvent* event)
{
    if (event->type() == WindowMessageEvent::kType) {
        UserMessage(static_cast<WindowMessageEvent*>(event)->Message());
    } else if (event->type() == InformationEvent::kType) {
        const auto* information = static_cast<InformationEvent*>(event);
        m_statusPanes[5]->setText(QString::fromStdString(information->StampedText()));
        m_statusPanes[5]->setToolTip(QString::fromStdString(information->Text()));
    }
}

void TMainForm::UserMessage(int message)
{
    switch (message) {
    case WM_SYSTEM_START:
        SystemStart();
        break;
    case WM_GROUP_BROADCAST_FAILED:
    case WM_GROUP_BROADCAST_DISCONNECTED:
    case WM_DEVICE_BROADCAST_FAILED:
    case WM_DEVICE_BROADCAST_DISCONNECTED:
        BroadcastEnded(message);
        break;
    case WM_GROUP_BROADCAST_CONNECTED:
    case WM_DEVICE_BROADCAST_CONNECTED:
        BroadcastConnected(message);
        break;
    case WM_REFRESH_DEVICE_VIEW:
        // The station views come with their pages; until then there is nothing to refresh.
        break;
    default:
        break;
    }
}

void TMainForm::SystemStart()
{
    if (!m_core->SystemStart())
        return;
    Timer1->start();
    const PBX_INFO pbx = m_core->GetPbxInfo();
    RegisterTimer->setInterval(ConsoleCore::RegisterTimerInterval(pbx.IntervalTime));
    if (pbx.UseState)
        RegisterTimer->start();
    RegisterTimerTimer();
}

void TMainForm::RegisterTimerTimer()
{
    m_core->RegisterTimerTimer();
}

void TMainForm::AudioTimerTimer()
{
    m_core->AudioTimerTimer();
}

void TMainForm::SetBroadcastState(bool groupBroadcasting, bool deviceBroadcasting, int activeQuickSlot)
{
    m_groupBroadcasting = groupBroadcasting;
    m_deviceBroadcasting = deviceBroadcasting;
    m_activeQuickSlot = activeQuickSlot;
}

// A page's broadcast has ended: its flag, the active quick slot and its labels go back to idle.
void TMainForm::ShowPageIdle(bool groupPage)
{
    (groupPage ? m_groupBroadcasting : m_deviceBroadcasting) = false;
    QLabel* state = groupPage ? spSkinLabel17 : spSkinLabel16;
    QLabel* hint = groupPage ? spSkinLabel33 : spSkinLabel18;
    state->setStyleSheet(kStyleStateRed);
    m_activeQuickSlot = -1;
    state->setText(kPushToBroadcast.In(Language()));
    hint->setStyleSheet(kStyleStateGreen);
    hint->clear();
}

void TMainForm::BroadcastEnded(int message)
{
    const bool groupPage = message == WM_GROUP_BROADCAST_FAILED || message == WM_GROUP_BROADCAST_DISCONNECTED;
    const bool failed = message == WM_GROUP_BROADCAST_FAILED || message == WM_DEVICE_BROADCAST_FAILED;
    ShowPageIdle(groupPage);
    const int language = Language();
    const BilingualText& notice = groupPage ? (failed ? kGroupFailed : kGroupDisconnected)
                                            : (failed ? kDeviceFailed : kDeviceDisconnected);
    ShowErrorBox(notice.In(language));
}

// A broadcast that the operator has already stopped shows nothing.
void TMainForm::BroadcastConnected(int message)
{
    const bool groupPage = message == WM_GROUP_BROADCAST_CONNECTED;
    if (!(groupPage ? m_groupBroadcasting : m_deviceBroadcasting))
        return;
    QLabel* state = groupPage ? spSkinLabel17 : spSkinLabel16;
    QLabel* hint = groupPage ? spSkinLabel33 : spSkinLabel18;
    const int language = Language();
    state->setStyleSheet(kStyleStateGreen);
    state->setText(kBroadcastingOnLine.In(language));
    hint->setStyleSheet(kStyleStateGreen);
    hint->setText(kRepushToTurnOff.In(language));
}

void TMainForm::Timer1Timer()
{
    try {
        ShowStatus(m_core->GetStatusSnapshot());
    } catch (const std::exception& error) {
        m_core->GetErrorReporter().ReportErrorNonThreadSafe(ReportTimeText(), "TMainForm::Timer1Timer", __LINE__,
                                                             error.what());
    }
}

void TMainForm::ShowStatus(const StatusSnapshot& snapshot)
{
    setWindowTitle(QString::fromStdString("Zelmora " + m_core->GetVersion()));
    const StatusCounts counts = StatusCounts::Count(snapshot);
    m_statusPanes[0]->setText(QString("Idle:%1").arg(counts.Idle));
    m_statusPanes[1]->setText(QString("Login:%1").arg(counts.Login));
    m_statusPanes[2]->setText(QString("Auth:%1").arg(counts.Auth));
    m_statusPanes[3]->setText(QString("Conn:%1").arg(counts.Connected));
    m_statusPanes[4]->setText(QString("Progress:%1").arg(counts.Progress));
    m_statusPanes[5]->setText(counts.EarthquakeInProgress ? "On" : "Off");
    const int language = Language();
    QLabel* dialIn = m_statusPanes[7];
    dialIn->setStyleSheet(counts.DialInBroadcasting ? kStyleBusyPane : kStyleIdlePane);
    QLabel* schedule = m_statusPanes[6];
    schedule->setStyleSheet(counts.ScheduleBroadcasting ? kStyleBusyPane : kStyleIdlePane);
    if (language != 0 && language != 1)
        return;
    dialIn->setText((counts.DialInBroadcasting ? kDialInOn : kDialInOff).In(language));
    schedule->setText((counts.ScheduleBroadcasting ? kScheduleOn : kScheduleOff).In(language));
}

void TMainForm::ShowErrorBox(const QString& text)
{
    std::fprintf(stderr, "zelmora: %s\n", text.toUtf8().constData());
    if (!ZelmoraApplication::IsHeadless())
        QMessageBox::critical(this, windowTitle(), text, QMessageBox::Ok);
}

void TMainForm::ShowInformationBox(const QString& text)
{
    std::fprintf(stderr, "zelmora: %s\n", text.toUtf8().constData());
    if (!ZelmoraApplication::IsHeadless())
        QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

} // namespace zelmora
