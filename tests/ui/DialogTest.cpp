/*
 * Tests two dialogs. The countdown window must send its owner exactly one WM_SYSTEM_START, either
 * after its count has passed zero or when Enter is pressed, and nothing when Exit is pressed. The
 * input form must hand back its text only on OK. The countdown tests call Timer1Timer by hand
 * instead of waiting on a real timer. A MessageRecorder stands in as the owner, so the tests can
 * check the messages it was sent.
 */
#include "ui/TCompanyInformation.h"
#include "ui/TInput_Form.h"

#include "config/WindowMessages.h"
#include "MessageRecorder.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::MessageRecorder;

class CountDownTest : public ::testing::Test {
protected:
    // Both fields are set before show(), because each test checks the status text right after this
    // call and expects it to show these values.
    void Show(int64_t seconds)
    {
        window.CountDown = seconds;
        window.Version = "1.2.3";
        window.show();
    }

    MessageRecorder mainWindow;
    TCompanyInformation window{&mainWindow};
};

TEST_F(CountDownTest, CountsDownEverySecondAndStartsOnceAfterZero)
{
    Show(5);
    EXPECT_EQ(window.StatusText(), "Version:1.2.3   On:5");
    EXPECT_TRUE(window.TimerActive());
    for (const char* shown : {"4", "3", "2", "1", "0"}) {
        window.Timer1Timer();
        EXPECT_EQ(window.StatusText(), QString("Version:1.2.3   On:") + shown);
        EXPECT_TRUE(mainWindow.Messages().empty());
    }
    // With a count of 5, five ticks show 4 down to 0 and send nothing. This sixth tick is the one
    // that starts the system, stops the timer and accepts the dialog.
    window.Timer1Timer();
    EXPECT_EQ(mainWindow.Messages(), std::vector<int>{WM_SYSTEM_START});
    EXPECT_FALSE(window.TimerActive());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(CountDownTest, AZeroCountStartsAtTheFirstTick)
{
    Show(0);
    EXPECT_EQ(window.StatusText(), "Version:1.2.3   On:0");
    // With a count of 0, the very first tick starts the system, so no value below zero is ever
    // shown.
    window.Timer1Timer();
    EXPECT_EQ(mainWindow.Messages(), std::vector<int>{WM_SYSTEM_START});
}

TEST_F(CountDownTest, EnterStartsAtOnceAndNothingFollows)
{
    Show(30);
    window.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(window.findChild<QPushButton*>("Button1")->text(), "Enter");
    EXPECT_EQ(mainWindow.Messages(), std::vector<int>{WM_SYSTEM_START});
    EXPECT_FALSE(window.TimerActive());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(CountDownTest, ExitStartsNothing)
{
    Show(30);
    QPushButton* exit = window.findChild<QPushButton*>("Button2");
    EXPECT_EQ(exit->text(), "Exit");
    exit->click();
    EXPECT_TRUE(mainWindow.Messages().empty());
    EXPECT_FALSE(window.TimerActive());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(CountDownTest, TheWindowHasItsFixedShape)
{
    EXPECT_EQ(window.size(), QSize(271, 67));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.findChild<QPushButton*>("Button1")->geometry(), QRect(56, 8, 75, 25));
    EXPECT_EQ(window.findChild<QPushButton*>("Button2")->geometry(), QRect(152, 8, 75, 25));
}

TEST(InputFormTest, OnlyOkYieldsTheText)
{
    TInput_Form form;
    struct Case {
        QString text;
        bool ok;
        std::string expected;
    };
    // The second case shows that the text in the edit alone yields nothing. Only the OK button
    // (spSkinButton1) hands it over.
    const Case cases[] = {
        {"Lobby", true, "Lobby"},
        {"Lobby", false, ""}, // Cancel yields "" even with text in the edit
        {"", true, ""},
    };
    for (const Case& c : cases) {
        form.show();
        form.spSkinEdit1->setText(c.text);
        (c.ok ? form.spSkinButton1 : form.spSkinButton2)->click();
        EXPECT_EQ(form.InputText, c.expected) << c.text.toStdString() << " ok=" << c.ok;
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(InputFormTest, ClosingWithoutOkNeverHandsBackAnEarlierResult)
{
    TInput_Form form;
    form.show();
    form.spSkinEdit1->setText("Hall A");
    form.spSkinButton1->click();
    ASSERT_EQ(form.InputText, "Hall A");

    form.show();
    form.reject(); // Escape or the window manager
    // A close without OK must clear InputText. Otherwise a caller reading it after this round
    // would still get "Hall A" from the accepted round before.
    EXPECT_EQ(form.InputText, "");
}

} // namespace
} // namespace zelmora
