#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"

#include "runtime/ZoneTimeData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace zelmora;

namespace {

const std::string kNonce = "4f1c0a9e8b7d6c5b4a39281706f5e4d3";

class NonceKeyCacheTest : public ::testing::Test {
protected:
    void SetSeconds(int64_t seconds) { clock.SetElapsedMs(seconds * 1000); }

    ZoneTimeData clock;
    NonceKeyCache cache{clock, nullptr};
};

constexpr auto Fresh = NonceKeyCache::NonceState::Fresh;
constexpr auto Expired = NonceKeyCache::NonceState::Expired;
constexpr auto Unknown = NonceKeyCache::NonceState::Unknown;

} // namespace

TEST_F(NonceKeyCacheTest, NonceIsAcceptedFromItsOwnAddressOnly)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Fresh);
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Fresh); // not used up
    EXPECT_EQ(cache.FindPubKey("4F1C0A9E8B7D6C5B4A39281706F5E4D3", "10.0.0.9"), Fresh);
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.10"), Unknown);
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.90"), Unknown);
    EXPECT_EQ(cache.FindPubKey(kNonce.substr(1), "10.0.0.9"), Unknown);
    EXPECT_EQ(cache.FindPubKey("", ""), Unknown);
}

// A nonce is fresh for five minutes (an answer that waited in a queue under
// overload still counts), then known as ours but expired for five more, so
// that its peer can be told it is stale; only then does a sweep forget it.
TEST_F(NonceKeyCacheTest, NonceIsFreshForItsLifeThenExpiredUntilSwept)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    SetSeconds(106);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Fresh);
    SetSeconds(399);
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Fresh);
    SetSeconds(400);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Expired);
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.10"), Unknown);
    SetSeconds(699);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Expired);
    SetSeconds(700);
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Expired); // until a sweep forgets it
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Unknown);
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(NonceKeyCacheTest, IssuingAgainRestartsTheLife)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    cache.AddPubKey("aa", "10.0.0.9");
    SetSeconds(103);
    cache.AddPubKey(kNonce, "10.0.0.9");
    SetSeconds(401);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Fresh);
    EXPECT_EQ(cache.FindPubKey("aa", "10.0.0.9"), Expired);
    SetSeconds(700);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Expired);
    EXPECT_EQ(cache.FindPubKey("aa", "10.0.0.9"), Unknown);
    SetSeconds(703);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Unknown);
    cache.PubKeyTimeOut(); // sweeping an empty cache
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Unknown);
}

// A peer challenged again within a minute gets the nonce it got last, so a
// flood of unauthenticated requests from one address adds a nonce a minute,
// not one a request, and stations behind one address share it. Each address
// has its own.
TEST_F(NonceKeyCacheTest, AnAddressChallengedAgainWithinAMinuteGetsTheSameNonce)
{
    SetSeconds(100);
    const std::string first = cache.IssuePubKey("10.0.0.9");
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(cache.FindPubKey(first, "10.0.0.9"), Fresh);
    const std::string other = cache.IssuePubKey("10.0.0.10");
    EXPECT_NE(other, first);
    for (int64_t second = 100; second < 160; ++second) {
        SetSeconds(second);
        for (int request = 0; request < 5000; ++request)
            ASSERT_EQ(cache.IssuePubKey("10.0.0.9"), first);
        cache.PubKeyTimeOut();
    }
    EXPECT_EQ(cache.GetCount(), 2u);

    SetSeconds(160);
    const std::string second = cache.IssuePubKey("10.0.0.9");
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.FindPubKey(first, "10.0.0.9"), Fresh);
    EXPECT_EQ(cache.IssuePubKey("10.0.0.9"), second);
    // A nonce recorded for the address is the one handed out next.
    cache.AddPubKey(kNonce, "10.0.0.9");
    EXPECT_EQ(cache.IssuePubKey("10.0.0.9"), kNonce);

    // An hour of the flood holds only the nonces of the last ten minutes.
    for (int64_t minute = 3; minute < 63; ++minute) {
        SetSeconds(minute * 60);
        (void)cache.IssuePubKey("10.0.0.9");
        cache.PubKeyTimeOut();
    }
    EXPECT_LE(cache.GetCount(), 11u);
    EXPECT_EQ(cache.FindPubKey(first, "10.0.0.9"), Unknown);
}

// The one real-time check of the sweeper: it sweeps on its own within a tick
// or two and stops at once.
TEST_F(NonceKeyCacheTest, SweeperRemovesExpiredNoncesAndStopsPromptly)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    NonceKeyTimerThread sweeper(cache);
    sweeper.Start();
    SetSeconds(100 + NonceKeyCache::NonceLifeSeconds + NonceKeyCache::ExpiredNonceKeptSeconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cache.FindPubKey(kNonce, "10.0.0.9") != Unknown && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Unknown);
    const auto stopStarted = std::chrono::steady_clock::now();
    sweeper.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStarted, std::chrono::seconds(1));
}

// Sessions and registrar workers issue and check nonces while the sweeper
// runs and the clock moves on.
TEST_F(NonceKeyCacheTest, ManyThreadsIssueAndCheckWhileSweeping)
{
    NonceKeyTimerThread sweeper(cache);
    sweeper.Start();
    std::atomic<bool> stop{false};
    std::atomic<int> lost{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int64_t ms = 0; !stop; ++ms) {
            clock.SetElapsedMs(ms);
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {
        while (!stop)
            cache.PubKeyTimeOut();
    });
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 8; ++worker) {
        workers.emplace_back([&, worker] {
            const std::string address = "10.0.1." + std::to_string(worker);
            for (int i = 0; i < 2000; ++i) {
                const std::string nonce = std::to_string(worker) + "n" + std::to_string(i % 50);
                const int64_t issued = clock.GetSeconds();
                cache.AddPubKey(nonce, address);
                // Only its age may have ended its life.
                if (cache.FindPubKey(nonce, address) != Fresh &&
                    clock.GetSeconds() < issued + NonceKeyCache::NonceLifeSeconds)
                    ++lost;
                (void)cache.FindPubKey(nonce, "10.0.2.1");
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    sweeper.Stop();
    EXPECT_EQ(lost, 0);
}

// Requests from ever new addresses add a nonce each: the cache keeps its
// newest nonces up to its capacity, and a sweep still removes them by age.
TEST_F(NonceKeyCacheTest, FullCacheDropsTheOldestNonceFirst)
{
    NonceKeyCache small{clock, nullptr, 3};
    SetSeconds(100);
    small.AddPubKey("n1", "10.0.0.9");
    small.AddPubKey("n2", "10.0.0.9");
    SetSeconds(101);
    small.AddPubKey("n3", "10.0.0.9");
    small.AddPubKey("n1", "10.0.0.9"); // issued again: now the newest
    EXPECT_EQ(small.GetCount(), 3u);
    small.AddPubKey("n4", "10.0.0.9");
    EXPECT_EQ(small.GetCount(), 3u);
    EXPECT_EQ(Unknown, small.FindPubKey("n2", "10.0.0.9"));
    EXPECT_EQ(Fresh, small.FindPubKey("n1", "10.0.0.9"));
    EXPECT_EQ(Fresh, small.FindPubKey("n3", "10.0.0.9"));
    EXPECT_EQ(Fresh, small.FindPubKey("n4", "10.0.0.9"));
    small.AddPubKey("n5", "10.0.0.9");
    EXPECT_EQ(Unknown, small.FindPubKey("n3", "10.0.0.9"));
    EXPECT_EQ(small.GetCount(), 3u);

    SetSeconds(701);
    small.PubKeyTimeOut();
    EXPECT_EQ(small.GetCount(), 0u);
}

TEST_F(NonceKeyCacheTest, DefaultCapacityHoldsEveryNonceOfAFullRateBurst)
{
    SetSeconds(100);
    for (int i = 0; i < 60'000; ++i)
        cache.AddPubKey("nonce" + std::to_string(i), "10.0.0.9");
    EXPECT_EQ(cache.GetCount(), 60'000u);
    EXPECT_EQ(Fresh, cache.FindPubKey("nonce0", "10.0.0.9"));
    EXPECT_EQ(Fresh, cache.FindPubKey("nonce59999", "10.0.0.9"));
    SetSeconds(700);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.GetCount(), 0u);
}

// Credentials that proved a password take a use of their nonce: with a count
// (qop) each use must count higher than the last of the same user and cnonce
// (a client may run several requests at once on one nonce, each with its own
// cnonce); without one the nonce serves the user once, whatever cnonce the
// answer names (the digest does not cover it then). Each user counts for
// itself (stations behind one address share nonces), and a count that is no
// count, a nonce from another address or one never issued take nothing.
TEST_F(NonceKeyCacheTest, EachUseOfANonceIsTakenOnce)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    struct Step {
        std::string user;
        std::string cnonce;
        std::string count;
        bool taken;
    };
    const Step steps[] = {
        {"1001", "c1", "00000001", true},  {"1001", "c1", "00000001", false},  {"1001", "c1", "00000003", true},
        {"1001", "c1", "00000002", false}, {"1001", "c1", "0000000A", true},   {"1001", "c2", "00000001", true},
        {"1001", "c2", "00000001", false}, {"1001", "c1", "fffffffff", false}, {"1001", "c1", "1x", false},
        {"1001", "c1", "ffffffff", true},  {"1001", "c1", "ffffffff", false},  {"1001", "", "", true},
        {"1001", "", "", false},           {"1001", "c3", "", false},          {"1002", "c9", "", true},
        {"1002", "", "", false},           {"1002", "c1", "00000001", true},   {"1003", "c1", "1", true},
    };
    for (const Step& step : steps)
        EXPECT_EQ(cache.TakeNonceUse(kNonce, "10.0.0.9", step.user, step.cnonce, step.count), step.taken)
            << step.user << " " << step.cnonce << " " << step.count;
    EXPECT_TRUE(cache.TakeNonceUse("4F1C0A9E8B7D6C5B4A39281706F5E4D3", "10.0.0.9", "1004", "", ""));
    EXPECT_FALSE(cache.TakeNonceUse(kNonce, "10.0.0.10", "1005", "", ""));
    EXPECT_FALSE(cache.TakeNonceUse("aa", "10.0.0.9", "1005", "", ""));
    EXPECT_EQ(cache.FindPubKey(kNonce, "10.0.0.9"), Fresh); // a use leaves the nonce as it was
}

// A nonce that served a use is not handed out again, even within the minute
// in which an address gets the same nonce: a client counts anew from 1 with
// every challenge. The new nonce is then handed out again until it is used.
TEST_F(NonceKeyCacheTest, UsedNonceIsNotHandedOutAgain)
{
    SetSeconds(100);
    const std::string first = cache.IssuePubKey("10.0.0.9");
    EXPECT_EQ(cache.IssuePubKey("10.0.0.9"), first);
    ASSERT_TRUE(cache.TakeNonceUse(first, "10.0.0.9", "1001", "c1", "00000001"));
    const std::string second = cache.IssuePubKey("10.0.0.9");
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.IssuePubKey("10.0.0.9"), second);
    EXPECT_EQ(cache.FindPubKey(first, "10.0.0.9"), Fresh); // its user goes on counting on it
    EXPECT_TRUE(cache.TakeNonceUse(first, "10.0.0.9", "1001", "c1", "00000002"));
}

// Uses go with their nonce when it is swept or pushed out, and never
// outnumber the capacity: past it the oldest nonces go, with their uses.
TEST_F(NonceKeyCacheTest, UsesAreForgottenWithTheirNonceAndStayWithinTheCapacity)
{
    NonceKeyCache small{clock, nullptr, 3};
    SetSeconds(100);
    small.AddPubKey("n1", "10.0.0.9");
    small.AddPubKey("n2", "10.0.0.9");
    EXPECT_TRUE(small.TakeNonceUse("n1", "10.0.0.9", "1001", "", ""));
    EXPECT_TRUE(small.TakeNonceUse("n1", "10.0.0.9", "1002", "", ""));
    EXPECT_TRUE(small.TakeNonceUse("n2", "10.0.0.9", "1001", "", ""));
    EXPECT_TRUE(small.TakeNonceUse("n2", "10.0.0.9", "1002", "", "")); // the fourth use: n1 goes
    EXPECT_EQ(Unknown, small.FindPubKey("n1", "10.0.0.9"));
    EXPECT_EQ(Fresh, small.FindPubKey("n2", "10.0.0.9"));
    // Issued again, n1 starts with no uses.
    small.AddPubKey("n1", "10.0.0.9");
    EXPECT_TRUE(small.TakeNonceUse("n1", "10.0.0.9", "1001", "", ""));

    SetSeconds(701);
    small.PubKeyTimeOut();
    EXPECT_EQ(small.GetCount(), 0u);
    small.AddPubKey("n2", "10.0.0.9");
    EXPECT_TRUE(small.TakeNonceUse("n2", "10.0.0.9", "1001", "", ""));
}
