#include "registration/RegistrarHarness.h"
#include "registration/RegistrarTestDatabase.h"
#include "registration/RegistrarTestSupport.h"
#include "registration/StormStation.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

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
