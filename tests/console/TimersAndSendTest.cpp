/*
 * Tests ConsoleCore's timer callbacks, its RTP-loss check, its re-registration period, its media
 * tick, its PBX keep-alive and its UDP send limits. Each test gets a fresh ConsoleTables and
 * drives its core directly. Results are read back through tables.QueueCounts(), whose five counts
 * line up with the Session indexes as the first test shows, through tables.reports errors, or
 * through a LoopbackPeer that receives the datagrams.
 */
#include "console/ConsoleTablesTest.h"
#include "media/SocketTestHelpers.h"
#include "platform/MediaTimer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zelmora;
using namespace zelmora::test;

namespace {

class TimersAndSendTest : public ::testing::Test {
protected:
    ConsoleTables tables;
    // This is declared after tables, so tables is constructed first and the reference binds to a
    // live core.
    ConsoleCore& core = tables.core;
};

} // namespace

TEST_F(TimersAndSendTest, TimerExpiriesReachOnlyTheSessionThatArmedThem)
{
    // All seven expiry callbacks share one signature, so the loop can drive each of them with the
    // same three index and key pairs.
    const std::function<void(int, const std::string&)> callbacks[] = {
        [this](int index, const std::string& key) { core.Timer1OnTime(index, key); },
        [this](int index, const std::string& key) { core.CallProgressTimerOnTime(index, key); },
        [this](int index, const std::string& key) { core.MicrophoneOnTime(index, key); },
        [this](int index, const std::string& key) { core.SpeakerConnOnTime(index, key); },
        [this](int index, const std::string& key) { core.ReceivedDigitalTimerOnTime(index, key); },
        [this](int index, const std::string& key) { core.CallRetryTimerOnTime(index, key); },
        [this](int index, const std::string& key) { core.BillingOnTime(index, key); }};
    int expected = 0;
    for (const auto& callback : callbacks) {
        callback(3, "5230125OUT2");
        // Indexes 5 and -1 lie outside the five positions QueueCounts reports, and nothing may be
        // queued for them.
        callback(5, "K");
        callback(-1, "K");
        // Only session 3 grows, by one per callback, so it holds seven entries after the loop.
        EXPECT_EQ((std::array<int, 5>{0, 0, 0, ++expected, 0}), tables.QueueCounts());
    }
    // The PBX client's entry without a client queues nothing anywhere.
    core.RegisterTimer1OnTime(3, "K");
    // The count stays at seven, so this call added nothing to session 3.
    EXPECT_EQ(expected, tables.Session(3).GetQueueCount());
}

TEST_F(TimersAndSendTest, LostRtpDisconnectsAConnectedCallerEverySecondAfterTheTimeOut)
{
    core.GetMiscInfo().SetRtpTimeout(180);
    tables.SetCaller(2, CONNECTED);
    tables.Session(2).GetDialog(CALLER_INDEX).SetLastRtpTime(100);
    tables.SetCaller(4, INCOMING);
    tables.Session(4).GetDialog(CALLER_INDEX).SetLastRtpTime(0);

    // At 280 s the caller's last RTP time of 100 is exactly 180 s old, the timeout, and this does
    // not yet count as lost.
    core.GetZoneTime().SetElapsedMs(280'000);
    core.CheckRtpLoss();
    EXPECT_EQ((std::array<int, 5>{0, 0, 0, 0, 0}), tables.QueueCounts());
    // One second past the timeout, session 2 gets a queued entry. Session 4 has been silent longer
    // but is only INCOMING and gets none.
    core.GetZoneTime().SetElapsedMs(281'000);
    core.CheckRtpLoss();
    EXPECT_EQ((std::array<int, 5>{0, 0, 1, 0, 0}), tables.QueueCounts());
    // Each later check past the timeout queues another entry; the check does not stop after the
    // first.
    core.GetZoneTime().SetElapsedMs(282'000);
    core.CheckRtpLoss();
    EXPECT_EQ((std::array<int, 5>{0, 0, 2, 0, 0}), tables.QueueCounts());
}

TEST_F(TimersAndSendTest, ReRegistrationPeriodIsTenSecondsShortOfTheIntervalAndNeverUnderOneSecond)
{
    // Each pair is an interval in seconds and a period in ms. For 120, (120 − 10) × 1000 = 110000,
    // and 12 gives 2000. Intervals of 11 or less clamp to 1000.
    const std::pair<int, int> cases[] = {{120, 110000}, {12, 2000}, {11, 1000}, {10, 1000}, {0, 1000}, {-5, 1000}};
    for (const auto& [interval, period] : cases)
        EXPECT_EQ(period, ConsoleCore::RegisterTimerInterval(interval)) << interval;
}

TEST_F(TimersAndSendTest, MediaTickSkipsSessionsWithoutPlayers)
{
    // The fixture has no players, so no tick is requested and no error is reported.
    EXPECT_EQ(MediaTimer::NoEarlierTick, core.MediaTimerProc());
    EXPECT_TRUE(tables.reports->Errors().empty());
}

TEST_F(TimersAndSendTest, KeepAliveGoesToThePbxOnlyWhileRegistered)
{
    LoopbackPeer pbx;
    ASSERT_TRUE(core.OpenSipSocket("127.0.0.1", 0));
    PBX_INFO info;
    info.ServerIP = "127.0.0.1";
    info.ServerPort = pbx.Port();
    core.SetPbxInfo(info);
    // None of the three non-registered states sends anything, so the only datagram can come from
    // the PBX_REGISTERED tick.
    for (int state : {PBX_UNREGISTERED, PBX_REGISTERING, PBX_REGISTER_FAILED}) {
        core.SetPbxRegisterState(state, "");
        core.AudioTimerTimer();
    }
    core.SetPbxRegisterState(PBX_REGISTERED, "");
    core.AudioTimerTimer();
    // The keep-alive text is two spaces, and exactly one datagram arrives from the four ticks.
    EXPECT_EQ("  ", pbx.Receive(5000).value_or("nothing"));
    EXPECT_FALSE(pbx.Receive(100).has_value());
}

TEST_F(TimersAndSendTest, SendRefusesEmptyTextsAClosedSocketAndTextsOverTheDatagramLimit)
{
    LoopbackPeer peer;
    const std::string longest(2048, 'x');
    // This is sent before any socket exists, so it is dropped without an error.
    core.UdpSend("127.0.0.1", "before the socket opens", peer.Port());
    ASSERT_TRUE(core.OpenSipSocket("127.0.0.1", 0));
    core.UdpSend("", "no address", peer.Port());
    core.UdpSend("127.0.0.1", "", peer.Port());
    core.UdpSend("127.0.0.1", longest + "y", peer.Port());
    // None of the four refused sends reaches the peer.
    EXPECT_FALSE(peer.Receive(100).has_value());
    const std::vector<std::string> errors = tables.reports->Errors();
    // Of the four refusals, only the oversize text is reported, and the report names the function
    // and the 2049-byte length.
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors.front().find("fn:TMainForm::UdpSend"));
    EXPECT_NE(std::string::npos, errors.front().find("2049 bytes"));

    // A 2048-byte text is exactly at the limit and is delivered intact.
    core.UdpSend("127.0.0.1", longest, peer.Port());
    EXPECT_EQ(longest, peer.Receive(5000).value_or("nothing"));
}
