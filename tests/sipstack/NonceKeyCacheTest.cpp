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

} // namespace

TEST_F(NonceKeyCacheTest, NonceIsAcceptedFromItsOwnAddressOnly)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    EXPECT_TRUE(cache.FindPubKey(kNonce, "10.0.0.9"));
    EXPECT_TRUE(cache.FindPubKey(kNonce, "10.0.0.9")); // not used up
    EXPECT_TRUE(cache.FindPubKey("4F1C0A9E8B7D6C5B4A39281706F5E4D3", "10.0.0.9"));
    EXPECT_FALSE(cache.FindPubKey(kNonce, "10.0.0.10"));
    EXPECT_FALSE(cache.FindPubKey(kNonce, "10.0.0.90"));
    EXPECT_FALSE(cache.FindPubKey(kNonce.substr(1), "10.0.0.9"));
    EXPECT_FALSE(cache.FindPubKey("", ""));
}

TEST_F(NonceKeyCacheTest, NonceLivesFiveSecondsUntilTheNextSweep)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    SetSeconds(104);
    cache.PubKeyTimeOut();
    EXPECT_TRUE(cache.FindPubKey(kNonce, "10.0.0.9"));
    SetSeconds(106); // past its life, but found until a sweep removes it
    EXPECT_TRUE(cache.FindPubKey(kNonce, "10.0.0.9"));
    SetSeconds(105);
    cache.PubKeyTimeOut();
    EXPECT_FALSE(cache.FindPubKey(kNonce, "10.0.0.9"));
}

TEST_F(NonceKeyCacheTest, IssuingAgainRestartsTheLife)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    cache.AddPubKey("aa", "10.0.0.9");
    SetSeconds(103);
    cache.AddPubKey(kNonce, "10.0.0.9");
    SetSeconds(105);
    cache.PubKeyTimeOut();
    EXPECT_TRUE(cache.FindPubKey(kNonce, "10.0.0.9"));
    EXPECT_FALSE(cache.FindPubKey("aa", "10.0.0.9"));
    SetSeconds(108);
    cache.PubKeyTimeOut();
    EXPECT_FALSE(cache.FindPubKey(kNonce, "10.0.0.9"));
    cache.PubKeyTimeOut(); // sweeping an empty cache
    EXPECT_FALSE(cache.FindPubKey(kNonce, "10.0.0.9"));
}

// The one real-time check of the sweeper: it sweeps on its own within a tick
// or two and stops at once.
TEST_F(NonceKeyCacheTest, SweeperRemovesExpiredNoncesAndStopsPromptly)
{
    SetSeconds(100);
    cache.AddPubKey(kNonce, "10.0.0.9");
    NonceKeyTimerThread sweeper(cache);
    sweeper.Start();
    SetSeconds(105);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cache.FindPubKey(kNonce, "10.0.0.9") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(cache.FindPubKey(kNonce, "10.0.0.9"));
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
                // Only a sweep at or after issued + 5 s may have removed it.
                if (!cache.FindPubKey(nonce, address) && clock.GetSeconds() < issued + NonceKeyCache::NonceLifeSeconds)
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

// A flood of unauthenticated requests adds a nonce each: the cache keeps its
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
    EXPECT_FALSE(small.FindPubKey("n2", "10.0.0.9"));
    EXPECT_TRUE(small.FindPubKey("n1", "10.0.0.9"));
    EXPECT_TRUE(small.FindPubKey("n3", "10.0.0.9"));
    EXPECT_TRUE(small.FindPubKey("n4", "10.0.0.9"));
    small.AddPubKey("n5", "10.0.0.9");
    EXPECT_FALSE(small.FindPubKey("n3", "10.0.0.9"));
    EXPECT_EQ(small.GetCount(), 3u);

    SetSeconds(106);
    small.PubKeyTimeOut();
    EXPECT_EQ(small.GetCount(), 0u);
}

TEST_F(NonceKeyCacheTest, DefaultCapacityHoldsEveryNonceOfAFullRateBurst)
{
    SetSeconds(100);
    for (int i = 0; i < 60'000; ++i)
        cache.AddPubKey("nonce" + std::to_string(i), "10.0.0.9");
    EXPECT_EQ(cache.GetCount(), 60'000u);
    EXPECT_TRUE(cache.FindPubKey("nonce0", "10.0.0.9"));
    EXPECT_TRUE(cache.FindPubKey("nonce59999", "10.0.0.9"));
    SetSeconds(105);
    cache.PubKeyTimeOut();
    EXPECT_EQ(cache.GetCount(), 0u);
}
