#include "console/CallerSeatLimits.h"

#include "runtime/ZoneTimeData.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

using namespace zelmora;

namespace {

class CallerSeatLimitsTest : public ::testing::Test {
protected:
    static constexpr size_t kCapacity = 100;
    static constexpr int kPort = 5060;

    // The calls that hold their seats, as the console's dialog look-up would find them.
    bool Ask(const std::string& address, const std::string& callID, int port = kPort,
             const std::string& fromTag = "tag")
    {
        const bool may = limits.MayTakeSeat(address, port, callID, fromTag,
                                            [this](uint64_t call) { return held.count(call) != 0; });
        if (may)
            held.insert(CallerSeatLimits::CallDigest(callID, fromTag));
        return may;
    }
    void Release(const std::string& callID, const std::string& fromTag = "tag")
    {
        held.erase(CallerSeatLimits::CallDigest(callID, fromTag));
    }
    void AdvanceMs(int64_t ms) { clock.SetElapsedMs(clock.GetMilliseconds() + ms); }

    ZoneTimeData clock;
    CallerSeatLimits limits{clock, kCapacity};
    std::set<uint64_t> held;
};

} // namespace

// The penalty lasts PenaltyMs to the millisecond, and is then forgotten,
// not only ignored; a new wrong password starts it again.
TEST_F(CallerSeatLimitsTest, APenaltyEndsAfterItsTimeAndIsForgotten)
{
    clock.SetElapsedMs(50'000);
    limits.PasswordChecked("10.0.0.1", kPort, false);
    AdvanceMs(CallerSeatLimits::PenaltyMs - 1);
    EXPECT_FALSE(Ask("10.0.0.1", "a"));
    EXPECT_EQ(1u, limits.GetCount());
    AdvanceMs(1);
    EXPECT_TRUE(Ask("10.0.0.1", "b"));
    EXPECT_EQ(1u, limits.GetCount()) << "only the seat's claim is left";

    held.clear();
    limits.PasswordChecked("10.0.0.1", kPort, false);
    EXPECT_FALSE(Ask("10.0.0.1", "c"));
}

// An accepted password lifts the one-seat limit of its address and port for
// ProofLifeMs from the last accepted login; a wrong password from that port
// ends it at once.
TEST_F(CallerSeatLimitsTest, AProofLastsItsTimeUnlessAWrongPasswordEndsIt)
{
    limits.PasswordChecked("10.0.0.2", kPort, true);
    EXPECT_TRUE(Ask("10.0.0.2", "a"));
    EXPECT_TRUE(Ask("10.0.0.2", "b"));
    AdvanceMs(CallerSeatLimits::ProofLifeMs - 1);
    EXPECT_TRUE(Ask("10.0.0.2", "c"));
    AdvanceMs(1);
    EXPECT_TRUE(Ask("10.0.0.2", "d")) << "the proved calls were not the address's one seat";
    EXPECT_FALSE(Ask("10.0.0.2", "e")) << "call d holds it";

    held.clear();
    limits.PasswordChecked("10.0.0.2", kPort, true);
    limits.PasswordChecked("10.0.0.2", kPort, false);
    EXPECT_FALSE(Ask("10.0.0.2", "f"));
}

// A line proved at one port of an address keeps every seat it calls for
// while another port of that address sends wrong passwords; that other port
// is held to the rule of an address nobody proved: one seat at a time, none
// for PenaltyMs after a wrong password. Another line at a third port, not
// yet proved, may log in while the proved line's calls last.
TEST_F(CallerSeatLimitsTest, AProvedPortKeepsItsSeatsWhileAnotherPortOfItsAddressSendsWrongPasswords)
{
    const std::string address = "10.0.0.3";
    constexpr int kLine = 5060;
    constexpr int kStranger = 40000;
    constexpr int kOtherLine = 5062;
    limits.PasswordChecked(address, kLine, true);
    EXPECT_TRUE(Ask(address, "line-1", kLine));
    EXPECT_TRUE(Ask(address, "other-line", kOtherLine));
    EXPECT_FALSE(Ask(address, "stranger-0", kStranger)) << "the other line's call holds the unproved seat";
    Release("other-line");
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(Ask(address, "stranger-" + std::to_string(round), kStranger));
        Release("stranger-" + std::to_string(round));
        limits.PasswordChecked(address, kStranger, false);
        EXPECT_FALSE(Ask(address, "stranger-again-" + std::to_string(round), kStranger));
        EXPECT_FALSE(Ask(address, "other-line-" + std::to_string(round), kOtherLine));
        EXPECT_TRUE(Ask(address, "line-" + std::to_string(round + 1), kLine));
        limits.PasswordChecked(address, kLine, true);
        AdvanceMs(CallerSeatLimits::PenaltyMs);
    }
    // A wrong password from the proved port itself ends its proof.
    limits.PasswordChecked(address, kLine, false);
    EXPECT_FALSE(Ask(address, "line-after-a-wrong-one", kLine));
}

// A flood from ever new addresses, with wrong passwords and proved ones,
// keeps at most the capacity of each table; once the penalties' time is
// over only the proofs and the claims are left.
TEST_F(CallerSeatLimitsTest, MemoryStaysBoundedUnderAFloodFromNewAddresses)
{
    for (int index = 0; index < 20'000; ++index) {
        const std::string address = "10." + std::to_string(index / 65536) + "." + std::to_string(index / 256 % 256) +
                                    "." + std::to_string(index % 256);
        Ask(address, "call-" + std::to_string(index));
        limits.PasswordChecked(address, kPort, index % 2 == 0);
        ASSERT_LE(limits.GetCount(), 3 * kCapacity);
    }
    held.clear(); // each session freed its seat with its verdict
    // The newest addresses are the ones kept.
    EXPECT_FALSE(Ask("10.0.78.31", "late")) << "19,999: a wrong password just now";
    EXPECT_TRUE(Ask("10.0.0.1", "early")) << "1: forgotten, and so served one seat";

    AdvanceMs(CallerSeatLimits::PenaltyMs);
    EXPECT_TRUE(Ask("10.0.78.31", "later"));
    EXPECT_LE(limits.GetCount(), 2 * kCapacity);
}

// The receive thread asks while session threads tell (run under the thread sanitizer in CI).
TEST_F(CallerSeatLimitsTest, AskingAndTellingFromSeveralThreadsAtOnce)
{
    std::thread teller([&] {
        for (int index = 0; index < 5'000; ++index)
            limits.PasswordChecked("10.0.1." + std::to_string(index % 300), kPort, index % 3 == 0);
    });
    for (int index = 0; index < 5'000; ++index)
        limits.MayTakeSeat("10.0.1." + std::to_string(index % 300), kPort, std::to_string(index), "tag",
                           [](uint64_t) { return true; });
    teller.join();
    EXPECT_LE(limits.GetCount(), 3 * kCapacity);
}

// A claim keeps its call by a digest of fixed size, whatever the lengths of
// the Call-ID and From tag: a call of 30 kB values is known as held and as
// freed like any other, and calls that differ only at their last byte, or
// only in where the Call-ID ends and the tag begins, are told apart.
TEST_F(CallerSeatLimitsTest, AClaimKnowsItsCallByADigestWhateverTheLengthOfItsValues)
{
    const std::string longCall(30'000, 'c');
    const std::string longTag(30'000, 't');
    EXPECT_TRUE(Ask("10.0.0.4", longCall, kPort, longTag));
    EXPECT_FALSE(Ask("10.0.0.4", longCall.substr(1) + "d", kPort, longTag));
    Release(longCall, longTag);
    EXPECT_TRUE(Ask("10.0.0.4", "short", kPort, "tag"));

    struct Pair {
        std::string callID;
        std::string fromTag;
    };
    const std::pair<Pair, Pair> different[] = {
        {{longCall, longTag}, {longCall.substr(1) + "d", longTag}},
        {{longCall, longTag}, {longCall, longTag.substr(1) + "u"}},
        {{"ab", "c"}, {"a", "bc"}},
        {{"call", "tag"}, {"tag", "call"}},
        {{"", "x"}, {"x", ""}},
    };
    for (const auto& [one, other] : different) {
        SCOPED_TRACE(one.callID.substr(0, 8) + "/" + one.fromTag.substr(0, 8));
        EXPECT_NE(CallerSeatLimits::CallDigest(one.callID, one.fromTag),
                  CallerSeatLimits::CallDigest(other.callID, other.fromTag));
    }
}
