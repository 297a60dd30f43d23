#include "ui/TMainForm.h"
#include "ui/TCompanyInformation.h"
#include "ui/TInput_Form.h"

#include "config/NewConfigFile.h"
#include "config/WindowMessages.h"
#include "platform/HostAddresses.h"
#include "support/FakeAudioBackend.h"
#include "support/OutsideWriteTransaction.h"
#include "support/TempFolder.h"
#include "ui/RecordingMainForm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace zelmora {
namespace {

using test::FakeAudioBackend;
using test::RecordingMainForm;
using test::TempFolder;

// Offscreen pictures of the windows for people to look at, in the build folder.
void SaveScreenshot(const QPixmap& picture, const QString& name)
{
    QDir().mkpath(ZELMORA_SCREENSHOTS);
    const QString path = QString(ZELMORA_SCREENSHOTS) + "/" + name;
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
}

// The offscreen screen as a person at it would see it: every visible window where it stands.
QPixmap ScreenPicture()
{
    QPixmap screen(QGuiApplication::primaryScreen()->size());
    screen.fill(Qt::black);
    QPainter painter(&screen);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            painter.drawPixmap(window->pos(), window->grab());
    }
    return screen;
}

std::vector<QMessageBox*> VisibleMessageBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

// The main window as on a desktop: it opens the start's notice boxes on the
// offscreen platform too (its error and information boxes are still written down).
class DesktopMainForm : public test::RecordingMainForm {
public:
    using RecordingMainForm::RecordingMainForm;

protected:
    bool Headless() const override { return false; }
};

class MainFormTest : public ::testing::Test {
protected:
    std::string Folder() const { return folder.Path() + "/"; }
    void WriteSettings(const std::string& text) { std::ofstream(folder.File("history.ini")) << text; }
    void MakeConfig() { MakeNewConfigFile(folder.File("Config.a"), "admin-test"); }
    StartupEnvironment Environment()
    {
        StartupEnvironment environment;
        environment.Version = "1.2.3";
        environment.Audio = &audio;
        return environment;
    }
    // A new "Config.a" whose stage two binds a free port, with clock synchronisation off.
    void MakeStartableConfig(const std::string& language = "0")
    {
        MakeConfig();
        WriteSettings("[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=1\nLanguage=" + language + "\n");
        const std::vector<std::string> addresses = GetHostIPv4Addresses();
        ASSERT_FALSE(addresses.empty());
        ConfigDatabase(folder.File("Config.a"))
            .Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", {addresses.front(), 0});
    }
    QString Pane(RecordingMainForm& form, int number)
    {
        return form.findChild<QLabel*>(QString("RzStatusPane%1").arg(number))->text();
    }
    static StatusSnapshot IdleSessions(int count)
    {
        StatusSnapshot snapshot;
        snapshot.Sessions.assign(static_cast<size_t>(count), SessionStatus{IDLE, {IDLE, IDLE}, 0});
        snapshot.RegisterStates.assign(100, IDLE);
        return snapshot;
    }

    TempFolder folder;
    FakeAudioBackend audio;
};

TEST_F(MainFormTest, StatusBarCountsFromASnapshot)
{
    RecordingMainForm form(Folder());
    form.FormCreate(Environment());
    form.ShowStatus(IdleSessions(5));
    const std::vector<QString> expected = {"Idle:5", "Login:0", "Auth:0", "Conn:0", "Progress:0", "Off",
                                           "No Schedule Broadcasting", "No Dial-in Broadcasting"};
    for (int pane = 1; pane <= 8; ++pane)
        EXPECT_EQ(Pane(form, pane), expected[static_cast<size_t>(pane - 1)]) << pane;
    EXPECT_EQ(Pane(form, 9), "");
    EXPECT_EQ(form.windowTitle(), "Zelmora 1.2.3");

    StatusSnapshot busy = IdleSessions(3);
    busy.Sessions.push_back(SessionStatus{CONNECTED, {CONNECTED, IDLE}, 303});
    busy.Sessions.push_back(SessionStatus{CALL_OUT, {CALL_OUT, IDLE}, 1201});
    busy.RegisterStates[7] = REGISTING;
    busy.EarthquakeInProgress = true;
    form.ShowStatus(busy);
    EXPECT_EQ(Pane(form, 1), "Idle:3");
    EXPECT_EQ(Pane(form, 2), "Login:1");
    EXPECT_EQ(Pane(form, 4), "Conn:1");
    EXPECT_EQ(Pane(form, 5), "Progress:1");
    EXPECT_EQ(Pane(form, 6), "On");
    EXPECT_EQ(Pane(form, 7), "Schedule Broadcasting...");
    EXPECT_EQ(Pane(form, 8), "Dial-in Broadcasting...");
}

// The two questions show the icon they ask with; the answer that goes on is never the default of the confirmation.
TEST_F(MainFormTest, AWarningAsksYesOrNoAndAConfirmationShowsTheErrorIconWithCancelFirst)
{
    RecordingMainForm form(Folder());
    struct Seen {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString caption;
    };
    // Notes what the box shows, then answers it with `answer`.
    const auto answerWith = [](Seen& seen, QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [&seen, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            seen = {box->icon(), box->standardButtons(), box->standardButton(box->defaultButton()),
                    box->windowTitle()};
            box->button(answer)->click();
        });
    };
    Seen warning;
    answerWith(warning, QMessageBox::No);
    EXPECT_FALSE(form.AskYesNo("Please confirm you are deleting System Logs."));
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.buttons, QMessageBox::Yes | QMessageBox::No);

    Seen confirmation;
    answerWith(confirmation, QMessageBox::Ok);
    EXPECT_TRUE(form.AskOkCancel("Data will be Saved,Are you sure?"));
    EXPECT_EQ(confirmation.icon, QMessageBox::Critical);
    EXPECT_EQ(confirmation.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(confirmation.defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(confirmation.caption, "Zelmora");
}

TEST_F(MainFormTest, StatusBarTextsInChinese)
{
    WriteSettings("[SYSTEM]\nLanguage=1\n");
    RecordingMainForm form(Folder());
    form.FormCreate(Environment());
    form.ShowStatus(IdleSessions(5));
    EXPECT_EQ(Pane(form, 1), "Idle:5");
    EXPECT_EQ(Pane(form, 7), QString::fromUtf8("無排程正在進行"));
    EXPECT_EQ(Pane(form, 8), QString::fromUtf8("無分機撥入"));
    EXPECT_EQ(form.windowTitle(), "Zelmora 1.2.3");
}

TEST_F(MainFormTest, AFailedCheckIsShownInTheChosenLanguageAndNothingStarts)
{
    const std::pair<std::string, QString> cases[] = {
        {"", "Config.a does not exist.Program may have become unstable."},
        {"[SYSTEM]\nLanguage=1\n", QString::fromUtf8("系統檔案不存在，程式無法正確執行")},
    };
    for (const auto& [settings, text] : cases) {
        if (!settings.empty())
            WriteSettings(settings);
        RecordingMainForm form(Folder());
        EXPECT_TRUE(form.FormCreate(Environment()));
        EXPECT_EQ(form.errorBoxes, std::vector<QString>{text});
        QCoreApplication::sendPostedEvents(&form);
        EXPECT_FALSE(form.Core().IsSystemStarted());
        EXPECT_EQ(form.windowTitle(), "Zelmora");
    }
}

TEST_F(MainFormTest, TheSoundCardIsCheckedFirst)
{
    audio.failOpen = true;
    RecordingMainForm form(Folder());
    form.FormCreate(Environment());
    EXPECT_EQ(form.errorBoxes, std::vector<QString>{"Could not get sound card.Program may have become unstable."});
}

// The microphone pages draw their own state lines, and a session message
// reaches only the page whose reserved seat posted it: with no broadcast
// running, none of them moves a page or shows a box.
TEST_F(MainFormTest, BroadcastMessagesOfNoReservedSeatLeaveThePagesIdle)
{
    RecordingMainForm form(Folder());
    for (const int message : {WM_GROUP_BROADCAST_FAILED, WM_GROUP_BROADCAST_DISCONNECTED, WM_GROUP_BROADCAST_CONNECTED,
                              WM_DEVICE_BROADCAST_FAILED, WM_DEVICE_BROADCAST_DISCONNECTED,
                              WM_DEVICE_BROADCAST_CONNECTED}) {
        form.PostWindowMessage(message, 0);
        QCoreApplication::sendPostedEvents(&form);
    }
    form.ResetBroadcastPages();
    QCoreApplication::sendPostedEvents(&form);
    for (const auto& [sheet, label] : {std::pair{"DirectBroadcastSheet", "spSkinLabel17"},
                                       std::pair{"DirectBroadcastDeviceSheet", "spSkinLabel16"}}) {
        QWidget* page = form.findChild<QWidget*>(sheet);
        ASSERT_NE(page, nullptr) << sheet;
        ASSERT_NE(page->findChild<QLabel*>(label), nullptr) << label;
        EXPECT_EQ(page->findChild<QLabel*>(label)->text(), "Push the icon to broadcast.") << label;
    }
    EXPECT_TRUE(form.errorBoxes.empty());
}

TEST_F(MainFormTest, EngineThreadsPostWithoutWaitingForTheWindow)
{
    RecordingMainForm form(Folder());
    form.FormCreate(Environment());
    // The window thread is busy in this test: the other thread's calls must return all the same.
    std::thread engine([&form] {
        form.ShowInformation("Seat Overload!");
        form.PostWindowMessage(WM_DEVICE_BROADCAST_CONNECTED, 1);
    });
    engine.join();
    QCoreApplication::sendPostedEvents(&form);
    QLabel* pane = form.findChild<QLabel*>("RzStatusPane6");
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} Seat Overload!$)").match(pane->text()).hasMatch())
        << pane->text().toStdString();
    EXPECT_EQ(pane->toolTip(), "Seat Overload!");
    EXPECT_EQ(form.findChild<QLabel*>("spSkinLabel16")->text(), "Push the icon to broadcast.");

    form.ShowStatus(IdleSessions(5));
    EXPECT_EQ(pane->text(), "Off");
    EXPECT_EQ(pane->toolTip(), "Seat Overload!");
}

TEST_F(MainFormTest, SystemStartRunsStageTwoOnceAndStartsTheStatusTick)
{
    MakeStartableConfig();
    RecordingMainForm form(Folder());
    ASSERT_TRUE(form.FormCreate(Environment()));
    EXPECT_TRUE(form.errorBoxes.empty());
    EXPECT_FALSE(form.Core().IsSystemStarted());
    QCoreApplication::sendPostedEvents(&form); // the WM_SYSTEM_START that stage one posted
    EXPECT_TRUE(form.Core().IsSystemStarted());
    EXPECT_GT(form.Core().GetSipSocketPort(), 0);
    const size_t steps = form.Core().GetStartupSteps().size();
    form.UserMessage(WM_SYSTEM_START);
    EXPECT_EQ(form.Core().GetStartupSteps().size(), steps);
    form.Timer1Timer();
    EXPECT_EQ(form.findChild<QLabel*>("RzStatusPane1")->text(), "Idle:5");
    EXPECT_EQ(form.windowTitle(), "Zelmora 1.2.3");
}

// A start that had to wait for "Config.a", held by another program, leaves
// a notice for the window, and the box that shows it waits for nobody.
class HeldStartTest : public MainFormTest {
protected:
    // Stage one while another program holds the file; it lets go once the upgrades wait for it.
    bool FormCreateAfterAHeldFile(TMainForm& form, const std::vector<std::string>& arguments)
    {
        test::OutsideWriteTransaction outside(folder.File("Config.a"));
        StartupEnvironment environment = Environment();
        environment.Arguments = arguments;
        environment.StopRequested = [&outside] {
            outside.Release();
            return false;
        };
        return form.FormCreate(environment);
    }
};

constexpr const char* kHeldNoticeEnglish = "Another program held \"Config.a\": the start waited until it was free.";
constexpr const char* kHeldNoticeChinese = "其他程式曾佔用系統檔案 \"Config.a\"，已待其釋放後啟動.";

// Without a count-down the box opens from the message loop, over the window, and blocks nothing.
TEST_F(HeldStartTest, WithoutACountDownTheNoticeBoxOpensFromTheMessageLoop)
{
    MakeStartableConfig();
    DesktopMainForm form(Folder());
    ASSERT_TRUE(FormCreateAfterAHeldFile(form, {}));
    EXPECT_TRUE(VisibleMessageBoxes().empty()) << "a box opened before the message loop ran";
    QCoreApplication::processEvents();
    const std::vector<QMessageBox*> boxes = VisibleMessageBoxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0]->text(), kHeldNoticeEnglish);
    EXPECT_EQ(boxes[0]->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form.Core().IsSystemStarted()) << "the start waited for the box";
    EXPECT_TRUE(form.errorBoxes.empty());
    boxes[0]->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(VisibleMessageBoxes().empty());
}

struct CountDownNoticeCase {
    const char* name;
    const char* language; // [SYSTEM] Language
    const char* delay;    // the command line's argument
    const char* button;   // clicked in the count-down; nullptr: it counts to its end
    const char* notice;   // the box after the count-down; nullptr: the program ends without one
    const char* screenshots; // the pictures' name suffix; nullptr: none
};

void PrintTo(const CountDownNoticeCase& item, std::ostream* out)
{
    *out << item.name;
}

class CountDownNoticeTest : public HeldStartTest, public ::testing::WithParamInterface<CountDownNoticeCase> {};

// The count-down is modal: a box opened while it runs would cover it and
// could not be closed before it ends. The notice waits for its end.
TEST_P(CountDownNoticeTest, NoNoticeBoxCoversTheCountDownAndTheBoxComesAfterIt)
{
    const CountDownNoticeCase& item = GetParam();
    MakeStartableConfig(item.language);
    DesktopMainForm form(Folder());
    bool countDownSeen = false;
    std::vector<QString> boxesOverCountDown;
    // Runs inside the count-down's own loop, once the events queued before it have been handled
    // (a timer of 0 ms would be one of those queued events itself).
    QTimer::singleShot(100, [&] {
        auto* countDown = qobject_cast<TCompanyInformation*>(QApplication::activeModalWidget());
        if (countDown == nullptr)
            return;
        QCoreApplication::processEvents();
        countDownSeen = countDown->isVisible();
        for (QMessageBox* box : VisibleMessageBoxes())
            boxesOverCountDown.push_back(box->text());
        if (item.screenshots != nullptr)
            SaveScreenshot(ScreenPicture(), QString("count-down-notice-pending-%1.png").arg(item.screenshots));
        if (item.button != nullptr)
            countDown->findChild<QPushButton*>(item.button)->click();
    });
    EXPECT_EQ(FormCreateAfterAHeldFile(form, {item.delay}), item.notice != nullptr);
    EXPECT_TRUE(countDownSeen);
    EXPECT_TRUE(boxesOverCountDown.empty()) << "over the count-down: " << boxesOverCountDown.front().toStdString();

    QCoreApplication::processEvents(); // the message loop
    const std::vector<QMessageBox*> boxes = VisibleMessageBoxes();
    if (item.notice == nullptr) {
        EXPECT_TRUE(boxes.empty()) << "a box after Exit";
        EXPECT_FALSE(form.Core().IsSystemStarted());
        return;
    }
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0]->text(), QString::fromUtf8(item.notice));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is blocked";
    EXPECT_TRUE(form.Core().IsSystemStarted());
    EXPECT_TRUE(form.errorBoxes.empty());
    if (item.screenshots != nullptr)
        SaveScreenshot(ScreenPicture(), QString("start-notice-after-count-down-%1.png").arg(item.screenshots));
    boxes[0]->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(VisibleMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CountDownNoticeTest,
    ::testing::Values(CountDownNoticeCase{"Enter", "2", "5000", "Button1", kHeldNoticeEnglish, "en"},
                      CountDownNoticeCase{"EndOfTheCount", "1", "999", nullptr, kHeldNoticeChinese, "zh"},
                      CountDownNoticeCase{"Exit", "2", "5000", "Button2", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<CountDownNoticeCase>& info) { return std::string(info.param.name); });

class ScreenshotTest : public MainFormTest {
protected:
    static void Save(QWidget& widget, const QString& name) { SaveScreenshot(widget.grab(), name); }
};

TEST_F(ScreenshotTest, MainWindowInBothLanguages)
{
    for (const auto& [language, name] : {std::pair{"2", "main-window-en.png"}, std::pair{"1", "main-window-zh.png"}}) {
        WriteSettings(std::string("[SYSTEM]\nLanguage=") + language + "\n");
        RecordingMainForm form(Folder());
        form.FormCreate(Environment());
        StatusSnapshot snapshot = IdleSessions(4);
        snapshot.Sessions.push_back(SessionStatus{CONNECTED, {CONNECTED, IDLE}, 303});
        form.ShowStatus(snapshot);
        form.resize(1024, 600);
        form.show();
        QApplication::processEvents();
        Save(form, name);
    }
}

TEST_F(ScreenshotTest, Dialogs)
{
    TCompanyInformation countDown(nullptr);
    countDown.CountDown = 5;
    countDown.Version = "0.1.0";
    countDown.show();
    QApplication::processEvents();
    Save(countDown, "count-down.png");

    TInput_Form input;
    input.setWindowTitle("Rename");
    input.spSkinStdLabel1->setText("Quick broadcast name:");
    input.spSkinEdit1->setText("ShortBroadcasting3");
    input.spSkinButton1->setText("OK");
    input.spSkinButton2->setText("Cancel");
    input.show();
    QApplication::processEvents();
    Save(input, "input-form.png");
}

} // namespace
} // namespace zelmora
