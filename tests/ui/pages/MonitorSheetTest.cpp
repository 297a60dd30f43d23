#include "ui/pages/MonitorSheet.h"

#include "ui/pages/ConsoleSessions.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::FakePageHost;

// 20 seats of three station legs: seat 17 (row 2 of class 2) is in a dial-in call.
class MonitorSheetTest : public ::testing::Test {
protected:
    MonitorSheetTest()
    {
        test::EnterSessions(host.Core(), 20, 3);
        CallSession& busy = *host.Core().GetCallSession(16);
        busy.UpdateCustomerInfo([](CallSessionCustomerInfo& info) {
            info.Caller.CustomerNO = "ata1";
            info.CalledNumber = "701";
            info.DirectTargetID = "07";
        });
        CallSessionProbe::SetLegState(busy, CALLER_INDEX, CONNECTED);
        test::SetStationLeg(host.Core(), 16, 0, "701", CONNECTED);
        test::SetStationLeg(host.Core(), 16, 1, "702", ALERTING);
        host.AddPage(page, "MonitorSheet");
        page.SetTextAsker([this](const QString& caption, const QString& prompt, const std::string& text) {
            asked.push_back({caption, prompt, QString::fromStdString(text)});
            return answer;
        });
        page.resize(820, 560);
    }

    QTableWidget& Grid() { return *page.findChild<QTableWidget*>("StringGrid1"); }
    QComboBox& Selector() { return *page.findChild<QComboBox*>("ComboBox2"); }
    QString Cell(int row, int column)
    {
        const QTableWidgetItem* item = Grid().item(row - 1, column);
        return item != nullptr ? item->text() : QString();
    }
    QStringList Lines(const char* list)
    {
        QStringList lines;
        const auto* widget = page.findChild<QListWidget*>(list);
        for (int row = 0; row < widget->count(); ++row)
            lines << widget->item(row)->text();
        return lines;
    }
    int Queued(int seat) { return host.Core().GetCallSession(seat - 1)->GetQueueCount(); }

    FakePageHost host;
    MonitorSheet page{host, nullptr};
    std::vector<std::array<QString, 3>> asked;
    std::pair<std::string, bool> answer{"", false};
};

TEST_F(MonitorSheetTest, AClassShowsItsSeatsAndTheChosenSeatsDetails)
{
    page.Tick400ms();
    // No class chosen: the header only, no details.
    EXPECT_EQ(QStringList({"No.1 (1~15)", "No.2 (16~20)"}),
              QStringList({Selector().itemText(0), Selector().itemText(1)}));
    EXPECT_EQ(-1, Selector().currentIndex());
    EXPECT_EQ("CalledState2", Grid().horizontalHeaderItem(4)->text());
    EXPECT_EQ("", Cell(1, 0));
    EXPECT_TRUE(Lines("ListBox1").isEmpty());

    Selector().setCurrentIndex(1);
    EXPECT_EQ("16", Cell(1, 0));
    EXPECT_EQ("NO", Cell(1, 2));
    EXPECT_EQ("", Cell(6, 0));
    page.Tick400ms();
    EXPECT_EQ((QStringList{"17", "CONNECTED", "CONNECTED", "ALERTING", "IDLE"}),
              (QStringList{Cell(2, 0), Cell(2, 1), Cell(2, 2), Cell(2, 3), Cell(2, 4)}));
    EXPECT_EQ("IDLE", Cell(1, 2));

    Grid().setCurrentCell(1, 0);
    page.Tick400ms();
    EXPECT_EQ("Group: 07", Lines("ListBox1").value(0));
    EXPECT_EQ("CustomerNo: ata1", Lines("ListBox1").value(1));
    EXPECT_EQ("CallerLocalPort: " + QString::number(host.Core().GetMiscInfo().GetCallerRtpPortBase() + 32),
              Lines("ListBox3").value(0));
    EXPECT_EQ(6, Lines("ListBox4").size());

    for (int language : {0, 1}) {
        page.SetLanguageTexts(language);
        test::SavePageScreenshot(page, "monitor-sheet", language);
    }
}

TEST_F(MonitorSheetTest, ResetAsksAndQueuesTheClearOnTheSeat)
{
    // An empty row asks nothing.
    page.ResetSeat();
    EXPECT_TRUE(host.okCancelQuestions.empty());

    page.SelectSeat(17);
    EXPECT_EQ(1, Selector().currentIndex());
    EXPECT_EQ(1, Grid().currentRow());
    host.answers = {false, true};
    page.ResetSeat();
    EXPECT_EQ(0, Queued(17));
    page.ResetSeat();
    EXPECT_EQ(1, Queued(17));
    EXPECT_EQ(std::vector<QString>(2, "Seat:17 Data lost,Are you sure?"), host.okCancelQuestions);

    const auto* reset = page.findChild<QAction*>("Clear1");
    ASSERT_NE(nullptr, reset);
    EXPECT_EQ("Reset", reset->text());
    EXPECT_EQ(QKeySequence(Qt::Key_F2), reset->shortcut());
}

TEST_F(MonitorSheetTest, FindsShowTheSeatOrSayWhatWasNotFound)
{
    answer = {"20", true};
    page.FindBySeat();
    EXPECT_EQ(1, Selector().currentIndex());
    EXPECT_EQ(4, Grid().currentRow());
    answer = {"21", true};
    page.FindBySeat();
    EXPECT_EQ(4, Grid().currentRow());
    answer = {"x1", true};
    page.FindBySeat();
    EXPECT_EQ(std::vector<QString>{"'x1' is not a valid integer value"}, host.errorBoxes);

    answer = {"ata1", true};
    page.FindByAccount();
    EXPECT_EQ(1, Grid().currentRow());
    answer = {"nobody", true};
    page.FindByAccount();
    EXPECT_EQ("nobody can not find.", host.errorBoxes.back());
    answer = {"", false};
    page.FindByAccount();
    // The box offers the text entered last, also after a miss.
    EXPECT_EQ("Find an Account.", asked.back()[0]);
    EXPECT_EQ("nobody", asked.back()[2]);

    page.SelectSeat(1);
    answer = {"701", true};
    page.FindByCalled();
    EXPECT_EQ(1, Selector().currentIndex());
    answer = {"702", true};
    page.FindByCalled();
    EXPECT_EQ(std::vector<QString>{"702 can not find."}, host.informationBoxes);
    EXPECT_EQ("Find an Called.", asked.back()[1]);
}

// While the class list is open the tick leaves the grid alone, so that it is
// not rewritten under the open list; the details still follow.
TEST_F(MonitorSheetTest, AnOpenClassListHoldsTheGrid)
{
    page.show();
    page.SelectSeat(17);
    Selector().showPopup();
    page.Tick400ms();
    EXPECT_EQ("NO", Cell(2, 2));
    EXPECT_EQ("Group: 07", Lines("ListBox1").value(0));
    Selector().hidePopup();
    page.Tick400ms();
    EXPECT_EQ("CONNECTED", Cell(2, 2));
}

} // namespace
} // namespace zelmora
