/*
 * Unit tests for the runtime's event record, event queue and settings holder. They cover a fresh
 * record's defaults and its setters, and the exception raised when a record is released with its
 * extension pointer set. They check that the queue hands records over in order and refuses null
 * and anything after Close. Four producer threads check that enqueueing loses nothing, and reads
 * of the local IP run against concurrent writes.
 */
#include "runtime/CallSessionEventData.h"
#include "runtime/EventQueue.h"
#include "runtime/MiscellaneousInfo.h"

#include <gtest/gtest.h>

#include <chrono>

#include <thread>

using namespace zelmora;

TEST(CallSessionEventData, FreshRecordAndAccessors)
{
    // A default-constructed record is checked field by field, so a changed default in the record's
    // constructor shows up here first.
    CallSessionEventData record;
    EXPECT_EQ(record.GetEventType(), 0x8FFF);
    EXPECT_EQ(record.GetRemotePort(), -1);
    EXPECT_EQ(record.GetRemoteIP(), "");
    EXPECT_EQ(record.GetSipMessage(), "");
    EXPECT_EQ(record.GetCustomerNO(), "");
    EXPECT_EQ(record.GetKey(), "");

    record.SetEventType(SIP_REQUEST_EVENT);
    record.SetRemoteIP("127.0.0.1");
    record.SetRemotePort(5062);
    record.SetSipMessage("REGISTER sip:h SIP/2.0\r\n");
    record.SetCustomerNO("20001");
    record.SetKey("call-1");
    // This pins SIP_REQUEST_EVENT to 0x8008 as a number, not just that the setter stores whatever
    // it is given.
    EXPECT_EQ(record.GetEventType(), 0x8008);
    EXPECT_EQ(record.GetRemoteIP(), "127.0.0.1");
    EXPECT_EQ(record.GetRemotePort(), 5062);
    EXPECT_EQ(record.GetSipMessage(), "REGISTER sip:h SIP/2.0\r\n");
    EXPECT_EQ(record.GetCustomerNO(), "20001");
    EXPECT_EQ(record.GetKey(), "call-1");
}

namespace {
// Sets the protected m_pExtenedData from outside, which the test needs in order to reach the
// release path that checks that pointer.
class RecordWithExtension : public CallSessionEventData {
public:
    explicit RecordWithExtension(void* data) { m_pExtenedData = data; }
};
} // namespace

TEST(CallSessionEventData, ReleaseRaisesWhenExtensionIsSet)
{
    EXPECT_NO_THROW(CallSessionEventData::ReleaseEvent(std::make_unique<CallSessionEventData>()));
    int extension = 0;
    try {
        // ReleaseEvent must throw with exactly this text; reaching FAIL means the non-null
        // extension went unnoticed.
        CallSessionEventData::ReleaseEvent(std::make_unique<RecordWithExtension>(&extension));
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
                     "CallSessionEventData::~CallSessionEventData m_pExtenedData is not null.Memory leak..");
    }
}

TEST(EventQueue, HandsRecordsOverInOrderAndRefusesAfterClose)
{
    EventQueue queue;
    for (int i = 0; i < 3; ++i) {
        auto record = std::make_unique<CallSessionEventData>();
        record->SetRemotePort(i);
        EXPECT_TRUE(queue.Enqueue(std::move(record)));
    }
    // A null record is refused and adds nothing to the three taken below.
    EXPECT_FALSE(queue.Enqueue(nullptr));
    // TakeAll empties the queue in one step and keeps enqueue order, checked through the ports 0,
    // 1 and 2 set above.
    auto taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(taken[static_cast<size_t>(i)]->GetRemotePort(), i);
    EXPECT_EQ(queue.Size(), 0u);

    // After Close, Enqueue returns false and the record does not enter the queue, so Size stays 0.
    queue.Close();
    EXPECT_FALSE(queue.Enqueue(std::make_unique<CallSessionEventData>()));
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(EventQueue, ManyProducersLoseNothing)
{
    EventQueue queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                queue.Enqueue(std::make_unique<CallSessionEventData>());
        });
    size_t taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The consumer drains while the producers run; 4 threads times 1000 records gives the 4000
    // target, and the deadline keeps a lost record from hanging the test.
    while (taken < 4000 && std::chrono::steady_clock::now() < deadline)
        taken += queue.TakeAll().size();
    for (auto& producer : producers)
        producer.join();
    taken += queue.TakeAll().size(); // anything that came after the deadline
    EXPECT_EQ(taken, 4000u) << "records were lost (or not all taken within 30 s)";
}

TEST(MiscellaneousInfo, DefaultsAfterConstruction)
{
    MiscellaneousInfo info;
    EXPECT_EQ(info.GetLocalIP(), "0.0.0.0");
    EXPECT_EQ(info.GetLocalPort(), 5060);
    EXPECT_EQ(info.GetRtpTimeout(), 90);
    EXPECT_EQ(info.GetSessionCount(), 0);
    EXPECT_EQ(info.GetCalledLegCount(), 0);
    EXPECT_EQ(info.GetMusicFolder(), "");
    EXPECT_EQ(info.GetCallerRtpPortBase(), 0);
    EXPECT_EQ(info.GetCalledRtpPortBase(), 0);
    EXPECT_FALSE(info.GetEnabled());
}

TEST(MiscellaneousInfo, LocalIPChangesWhileOtherThreadsRead)
{
    MiscellaneousInfo info;
    std::atomic<bool> done{false};
    // A torn string read while the main thread alternates the two addresses fails the check; the
    // initial value is also allowed because the reader may run before any write.
    std::thread reader([&] {
        while (!done) {
            const std::string ip = info.GetLocalIP();
            // A failing ASSERT here returns only from the thread's lambda, so the thread ends and
            // the join below still works.
            ASSERT_TRUE(ip == "0.0.0.0" || ip == "10.0.0.1" || ip == "192.168.100.200") << ip;
        }
    });
    for (int i = 0; i < 20000; ++i)
        info.SetLocalIP(i % 2 ? "10.0.0.1" : "192.168.100.200");
    done = true;
    reader.join();
}
