#include "registration/RegistrarHarness.h"
#include "registration/RegistrarTestDatabase.h"
#include "registration/RegistrarTestSupport.h"
#include "registration/StormStation.h"

#include "support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;

// A storm on the wire: while the one worker that may answer at once is held
// at the database, the waiting places fill. A REGISTER without credentials
// gets only half of them, so the second fresh one is turned away unanswered,
// while a REGISTER that carries credentials still finds a place: the
// dispatcher tells the two apart by the Authorization line.
TEST(RegistrarStormTest, AFullPoolTurnsAwayAFreshRegisterButKeepsAPlaceForOneWithCredentials)
{
    RegistrarTestDatabase database;
    database.AddStation("1001", "secret1001");
    RegistrarHarness harness(database.Console(), nullptr, nullptr, REGISTER_SESSION_COUNT, 2, 1);
    StormStation station(harness.Port());
    harness.Nonces().AddPubKey("nonce-first", "127.0.0.1");
    {
        const std::lock_guard held(harness.WorkersDatabase().DatabaseLock());
        station.SendRegister("first", AuthorizationLine("1001", "secret1001", "127.0.0.1", "nonce-first",
                                                        station.ServerUri()));
        station.SendRegister("fresh-1", "");
        station.SendRegister("fresh-2", "");
        // Header names are read in any letter case, with blanks before the colon.
        const std::string late =
            AuthorizationLine("1001", "secret1001", "127.0.0.1", "nonce-late", station.ServerUri());
        station.SendRegister("late", "authorization :" + late.substr(late.find(':') + 1));
        ASSERT_TRUE(WaitFor([&] { return harness.Overloads() == 1; }));
    }
    harness.WaitUntilIdle();
    const auto answers = station.Answers(500);
    EXPECT_EQ(answers.count("fresh-2"), 0u);
    EXPECT_EQ(answers.count("fresh-1"), 1u);
    EXPECT_EQ(answers.count("late"), 1u);
    EXPECT_EQ(answers.count("first") ? answers.at("first") : "", "SIP/2.0 200 OK");
    EXPECT_EQ(harness.Overloads(), 1);
}

namespace {

// Station 1001's registration from the station's socket: its REGISTER with
// credentials and the answers it got.
struct Registration {
    std::string request;
    std::vector<std::string> answers;
};

Registration RegisterStation(StormStation& station)
{
    station.Send(station.RegisterText("own", 1, ""));
    const auto challenge = station.Received(1000);
    if (challenge.size() != 1)
        return {};
    Registration registration;
    registration.request = station.RegisterText(
        "own", 2,
        AuthorizationLine("1001", "secret1001", QuotedParameter(challenge[0], "realm"),
                          QuotedParameter(challenge[0], "nonce"), station.ServerUri(), "00000001"));
    station.Send(registration.request);
    registration.answers = station.Received(500);
    return registration;
}

} // namespace

// A station whose 200 was lost sends its REGISTER again seconds later, while a
// stranger's unique REGISTERs, each answered with a challenge, have filled the
// answers kept for strangers many times over: the copy gets that very 200
// again, not a challenge. The strangers' answers stay bounded.
TEST(RegistrarStormTest, AStationsCopyGetsItsTwoHundredAfterAStrangersChallengesFillTheTable)
{
    RegistrarTestDatabase database;
    database.AddStation("1001", "secret1001");
    // The table's clock stands still but for the seconds the test moves it:
    // on a loaded machine (a sanitizer build among every suite) the flood
    // alone takes longer than the 32 s an answer is kept.
    std::atomic<int64_t> skippedSeconds{0};
    const auto start = std::chrono::steady_clock::now();
    RegistrarHarness harness(database.Console(), nullptr, nullptr, REGISTER_SESSION_COUNT, REGISTER_WAITING_LIMIT,
                             RegisterSessionPool::DefaultActiveLimit(), [start, &skippedSeconds] {
                                 return start + std::chrono::seconds(skippedSeconds.load());
                             });
    StormStation station(harness.Port());
    const Registration own = RegisterStation(station);
    ASSERT_EQ(own.answers.size(), 1u);
    ASSERT_THAT(own.answers[0], ::testing::StartsWith("SIP/2.0 200 OK\r\n"));

    StormStation stranger(harness.Port());
    const size_t flood = RegisterTransactionTable::DefaultCapacity + 2'000;
    size_t challenged = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int sent = 0; challenged < flood && std::chrono::steady_clock::now() < deadline;) {
        for (const int end = sent + 200; sent < end; ++sent)
            stranger.SendRegister("stranger-" + std::to_string(sent), "");
        challenged += stranger.Received(20).size();
    }
    ASSERT_GE(challenged, flood);
    // The flood is over once the challenges to what is still on its way stop
    // coming; on a loaded machine the copy would otherwise wait behind them.
    while (!stranger.Received(500).empty()) {
    }
    harness.WaitUntilIdle();
    EXPECT_LE(harness.TransactionCount(), RegisterTransactionTable::DefaultCapacity + 1);

    skippedSeconds = 8;
    station.Send(own.request);
    EXPECT_EQ(station.Received(1000), own.answers);
}

// While REGISTERs with credentials fill every waiting place (the one worker
// that may answer waits for the database), the next ones are turned away; a
// station's copy of its REGISTER answered before is answered again all the
// same, as it needs no worker.
TEST(RegistrarStormTest, AStationsCopyIsAnsweredAgainWhileThePoolTurnsAwayTheRest)
{
    RegistrarTestDatabase database;
    database.AddStation("1001", "secret1001");
    RegistrarHarness harness(database.Console(), nullptr, nullptr, REGISTER_SESSION_COUNT, 2, 1);
    StormStation station(harness.Port());
    const Registration own = RegisterStation(station);
    ASSERT_EQ(own.answers.size(), 1u);
    ASSERT_THAT(own.answers[0], ::testing::StartsWith("SIP/2.0 200 OK\r\n"));

    StormStation storm(harness.Port());
    harness.Nonces().AddPubKey("nonce-storm", "127.0.0.1");
    const std::lock_guard held(harness.WorkersDatabase().DatabaseLock());
    for (int n = 0; n < 4; ++n)
        storm.SendRegister("storm-" + std::to_string(n),
                           AuthorizationLine("1001", "guess", "127.0.0.1", "nonce-storm", storm.ServerUri()));
    ASSERT_TRUE(WaitFor([&] { return harness.Overloads() == 1; }));
    station.Send(own.request);
    EXPECT_EQ(station.Received(500), own.answers);
    storm.SendRegister("storm-late", AuthorizationLine("1001", "guess", "127.0.0.1", "nonce-storm", storm.ServerUri()));
    EXPECT_TRUE(WaitFor([&] { return harness.Overloads() == 2; }));
}
