#include "media/UDPSource.h"

#include "SocketTestHelpers.h"
#include "runtime/ReportCapture.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"
#include "support/NoDescriptorsLeft.h"
#include "support/PortProbe.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zelmora;

namespace {

// A leg's RTP socket on 127.0.0.1 at a port the kernel chooses.
void StartOnLoopback(UDPSource& source)
{
    source.LocalIP = "127.0.0.1";
    source.LocalPort = 0;
    source.Start();
    ASSERT_NE(source.Socket, -1);
}

TUdpRecvEvent RecordInto(DeliveryLog& log)
{
    return [&log](const std::string& address, int port, const uint8_t* data, int length) {
        log.Add({0, address, port, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))});
    };
}

} // namespace

TEST(UDPSource, SendToResultCodes)
{
    LoopbackPeer peer;
    UDPSource source;
    const char payload[] = "rtp";
    EXPECT_EQ(source.SendTo("127.0.0.1", peer.Port(), payload, 0), WSAEMSGSIZE);
    EXPECT_EQ(source.SendTo("127.0.0.1", peer.Port(), payload, -3), WSAEMSGSIZE);
    EXPECT_EQ(source.SendTo("127.0.0.1", peer.Port(), payload, 3), -1);

    StartOnLoopback(source);
    EXPECT_EQ(source.SendTo("127.0.0.1", peer.Port(), payload, 0), WSAEMSGSIZE);
    EXPECT_EQ(source.SendTo("255.255.255.255", peer.Port(), payload, 3), WSANO_DATA);
    EXPECT_EQ(source.SendTo("station", peer.Port(), payload, 3), WSANO_DATA);
    EXPECT_EQ(source.SendTo("127.0.0.1", 0, payload, 3), WSANO_DATA);
    EXPECT_EQ(source.SendTo("127.0.0.1", 70000, payload, 3), WSANO_DATA);
    EXPECT_FALSE(source.GetSendEnabled());
    EXPECT_EQ(source.SendTo("127.0.0.1", peer.Port(), "off", 3), 0);

    source.SetSendEnabled(true);
    EXPECT_TRUE(source.GetSendEnabled());
    EXPECT_EQ(source.SendTo("127.0.0.1", peer.Port(), payload, 3), 3);
    // The first datagram to arrive is the one sent while enabled.
    EXPECT_EQ(peer.Receive(5000), "rtp");
}

namespace {

// What the error reporter and the system log said, one line each.
struct SetUpReports {
    std::vector<std::string> errors;
    std::vector<std::string> systemLog;
};

// Starts the source on 127.0.0.1 at `port` with an error reporter that writes to the debugger output.
SetUpReports StartAt(UDPSource& source, uint16_t port)
{
    ReportCapture capture;
    ReportErrorInfo errorInfo;
    errorInfo.SetSendToDebugOutput(true);
    ReportErrorThread reporter;
    reporter.SetInfo(&errorInfo);
    source.ErrorReporter = &reporter;
    source.LocalIP = "127.0.0.1";
    source.LocalPort = port;
    source.SetSendEnabled(true);
    source.Start();
    source.ErrorReporter = nullptr;
    SetUpReports reports{capture.Debug(), {}};
    for (const ReportCapture::Entry& entry : capture.Events())
        reports.systemLog.push_back(entry.text);
    return reports;
}

} // namespace

// Another program holds the leg's port: the leg binds a free even port
// instead, names it, and says so once to the error reporter and the system log.
TEST(UDPSource, APortInUseGivesWayToAnotherEvenPortAndIsReportedOnce)
{
    LoopbackPeer holder;
    UDPSource source;
    const SetUpReports reports = StartAt(source, holder.Port());

    ASSERT_NE(source.Socket, -1);
    const uint16_t bound = source.BoundPort;
    EXPECT_EQ(bound, BoundPort(source.Socket));
    EXPECT_NE(bound, holder.Port());
    EXPECT_EQ(bound % 2, 0);
    const std::string said = "RTP port " + std::to_string(holder.Port()) + " could not be bound: " +
                             std::strerror(EADDRINUSE) + "; port " + std::to_string(bound) + " is used instead.";
    for (const auto& lines : {reports.errors, reports.systemLog}) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(" fn:UDPSource::Execute LN:"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(said), std::string::npos) << lines[0];
    }
    LoopbackPeer station;
    EXPECT_EQ(source.SendTo("127.0.0.1", station.Port(), "rtp", 3), 3);
    EXPECT_EQ(station.Receive(5000), "rtp");
}

// No socket at all: the failure names the port, the source stays without a
// socket, and a later start, once descriptors are free again, opens it.
TEST(UDPSource, WithoutADescriptorLeftThereIsNoSocketAndTheFailureNamesThePort)
{
    if (test::kSanitizerNeedsDescriptors)
        GTEST_SKIP() << "the sanitizer's run-time needs descriptors of its own";
    LoopbackPeer holder;
    UDPSource source;
    SetUpReports reports;
    {
        test::NoDescriptorsLeft exhausted;
        reports = StartAt(source, holder.Port());
    }
    EXPECT_EQ(source.Socket, -1);
    EXPECT_EQ(source.BoundPort, 0);
    EXPECT_EQ(source.SendTo("127.0.0.1", holder.Port(), "rtp", 3), -1);
    const std::string said = "RTP port " + std::to_string(holder.Port()) + ": no socket: " + std::strerror(EMFILE);
    for (const auto& lines : {reports.errors, reports.systemLog}) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(said), std::string::npos) << lines[0];
    }

    source.Start();
    EXPECT_NE(source.Socket, -1);
    EXPECT_NE(source.BoundPort, 0);
}

TEST(UDPSource, TypeOfServiceIsTheOrWithoutTheEcnBits)
{
    EXPECT_EQ(RtpTypeOfService(7, 0x10), RTP_IP_TOS);
    EXPECT_EQ(RtpTypeOfService(0x20, 0x08), 0x28);
    EXPECT_EQ(RtpTypeOfService(0x03, 0), 0);

    auto typeOfServiceOf = [](int socket) {
        int value = -1;
        socklen_t length = sizeof value;
        getsockopt(socket, IPPROTO_IP, IP_TOS, &value, &length);
        return value;
    };
    UDPSource marked;
    marked.Precedence = 7;
    marked.TypeOfService = 0x10;
    StartOnLoopback(marked);
    EXPECT_EQ(typeOfServiceOf(marked.Socket), 0x14);

    UDPSource plain;
    StartOnLoopback(plain);
    EXPECT_EQ(typeOfServiceOf(plain.Socket), 0);
}

TEST(UDPSource, DeliversOnlyWhileEnabledAndNeverLater)
{
    LoopbackPeer peer;
    DeliveryLog delivered;
    UDPSource source;
    source.OnReadData = RecordInto(delivered);
    StartOnLoopback(source);
    const uint16_t port = BoundPort(source.Socket);

    peer.Send(port, "early");
    ASSERT_TRUE(WaitUntilRead(source.Socket));
    // Once this one is taken, "early" has certainly been judged while delivery was off.
    peer.Send(port, "fence");
    ASSERT_TRUE(WaitUntilRead(source.Socket));

    source.SetRecvEnabled(true);
    peer.Send(port, std::string(2049, 'X')); // too long: dropped
    peer.Send(port, "");
    peer.Send(port, "late");
    const auto datagrams = delivered.WaitForBytes("late");
    ASSERT_FALSE(datagrams.empty());
    EXPECT_EQ(datagrams.back().bytes, "late");
    EXPECT_EQ(datagrams.back().address, "127.0.0.1");
    EXPECT_EQ(datagrams.back().port, peer.Port());
    for (const auto& datagram : datagrams)
        EXPECT_TRUE(datagram.bytes == "late" || datagram.bytes == "fence") << datagram.bytes.size();
}

// Datagrams that queue up while the thread is busy are read together and
// still handed over one by one, in order, an oversized one left out.
TEST(UDPSource, AQueuedBurstIsDeliveredWholeAndInOrder)
{
    LoopbackPeer peer;
    DeliveryLog delivered;
    UDPSource source;
    source.OnReadData = RecordInto(delivered);
    source.SetRecvEnabled(true);
    StartOnLoopback(source);
    const uint16_t port = BoundPort(source.Socket);
    for (int i = 0; i < 12; ++i) {
        peer.Send(port, std::to_string(i));
        if (i == 6)
            peer.Send(port, std::string(2049, 'X'));
    }
    const auto datagrams = delivered.WaitFor(12);
    ASSERT_EQ(datagrams.size(), 12u);
    for (size_t i = 0; i < datagrams.size(); ++i)
        EXPECT_EQ(datagrams[i].bytes, std::to_string(i));
}

TEST(UDPSource, IndexedDeliveryCarriesTheLegNumber)
{
    LoopbackPeer peer;
    DeliveryLog delivered;
    UDPSource unnumbered;
    UDPSource numbered;
    numbered.Index = 7;
    for (UDPSource* source : {&unnumbered, &numbered}) {
        source->OnReadIndexedData = [&delivered](int index, const std::string& address, int port, const uint8_t* data,
                                                 int length) {
            delivered.Add({index, address, port, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))});
        };
        source->SetRecvEnabled(true);
        StartOnLoopback(*source);
    }
    peer.Send(BoundPort(unnumbered.Socket), "a");
    ASSERT_EQ(delivered.WaitFor(1).size(), 1u);
    peer.Send(BoundPort(numbered.Socket), "b");
    const auto datagrams = delivered.WaitFor(2);
    ASSERT_EQ(datagrams.size(), 2u);
    EXPECT_EQ(datagrams[0].index, -1);
    EXPECT_EQ(datagrams[1].index, 7);
    EXPECT_EQ(datagrams[1].bytes, "b");
}

namespace {

// What OnSendError was handed, collected across threads.
class SendErrorLog {
public:
    struct Report {
        int index = 0;
        std::string address;
        int port = 0;
        int error = 0;
    };

    TUdpSendErrorEvent Callback()
    {
        return [this](int index, const std::string& address, int port, int error) {
            std::lock_guard guard(m_lock);
            m_reports.push_back({index, address, port, error});
        };
    }
    std::vector<Report> Reports()
    {
        std::lock_guard guard(m_lock);
        return m_reports;
    }

private:
    std::mutex m_lock;
    std::vector<Report> m_reports;
};

std::chrono::microseconds ProcessCpuTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

} // namespace

// Each datagram that comes back refused (ICMP port unreachable from a port
// where nothing listens) is reported once with the leg number and where it
// went. The error also ends the receive thread's wait: the thread must go on
// delivering, and must not spin on it.
TEST(UDPSource, ASendTurnedBackIsReportedAndReceivingGoesOn)
{
    LoopbackPeer peer;
    DeliveryLog delivered;
    SendErrorLog refused;
    UDPSource source;
    source.Index = 3;
    source.OnReadData = RecordInto(delivered);
    source.OnSendError = refused.Callback();
    source.SetRecvEnabled(true);
    source.SetSendEnabled(true);
    StartOnLoopback(source);
    const uint16_t closed = test::ClosedLoopbackPort();
    ASSERT_NE(closed, 0);

    for (size_t sent = 1; sent <= 3; ++sent) {
        ASSERT_EQ(source.SendTo("127.0.0.1", closed, "rtp", 3), 3);
        ASSERT_TRUE(test::WaitFor([&] { return refused.Reports().size() >= sent; }, std::chrono::seconds(5)))
            << "send " << sent;
    }
    peer.Send(BoundPort(source.Socket), "after");
    ASSERT_EQ(delivered.WaitForBytes("after").size(), 1u) << "the receive thread goes on";
    const auto before = ProcessCpuTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(ProcessCpuTime() - before, std::chrono::milliseconds(150)) << "an idle receive thread waits";

    const std::vector<SendErrorLog::Report> reports = refused.Reports();
    ASSERT_EQ(reports.size(), 3u) << "each error once";
    for (const SendErrorLog::Report& report : reports) {
        EXPECT_EQ(report.index, 3);
        EXPECT_EQ(report.address, "127.0.0.1");
        EXPECT_EQ(report.port, closed);
        EXPECT_EQ(report.error, ECONNREFUSED);
    }
}

TEST(UDPSource, DeliveryExceptionsGoToTheErrorReporter)
{
    ReportCapture capture;
    ReportErrorInfo errorInfo;
    errorInfo.SetSendToDebugOutput(true);
    ReportErrorThread reporter;
    reporter.SetInfo(&errorInfo);

    LoopbackPeer peer;
    DeliveryLog delivered;
    UDPSource source;
    source.ErrorReporter = &reporter;
    source.OnReadData = [&delivered](const std::string& address, int port, const uint8_t* data, int length) {
        const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        if (bytes == "boom")
            throw std::runtime_error("relay failed");
        delivered.Add({0, address, port, bytes});
    };
    source.SetRecvEnabled(true);
    StartOnLoopback(source);
    peer.Send(BoundPort(source.Socket), "boom");
    peer.Send(BoundPort(source.Socket), "next");
    ASSERT_EQ(delivered.WaitFor(1).size(), 1u);

    const auto debug = capture.Debug();
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_NE(debug[0].find(" fn:UDPSource::Execute LN:"), std::string::npos) << debug[0];
    EXPECT_NE(debug[0].find(" relay failed"), std::string::npos) << debug[0];
}

// The one real-time check of the RTP thread: closing must not wait for a
// datagram that never comes.
TEST(UDPSource, CloseEndsABlockedRead)
{
    LoopbackPeer peer;
    DeliveryLog delivered;
    UDPSource source;
    source.OnReadData = RecordInto(delivered);
    source.SetRecvEnabled(true);
    StartOnLoopback(source);
    peer.Send(BoundPort(source.Socket), "rtp");
    ASSERT_EQ(delivered.WaitFor(1).size(), 1u); // the thread is back in its read

    const auto start = std::chrono::steady_clock::now();
    source.Close(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(source.Socket, -1);
    EXPECT_EQ(source.SendTo("127.0.0.1", peer.Port(), "rtp", 3), -1);
}

TEST(UDPSource, CloseWithoutWaitLeavesTheRestToTheDestructor)
{
    auto source = std::make_unique<UDPSource>();
    StartOnLoopback(*source);
    const int socket = source->Socket;
    source->Close(false);
    // The descriptor stays open (the thread may still be leaving its read)
    // until the destructor has joined the thread and closes it.
    EXPECT_EQ(source->Socket, socket);
    EXPECT_NE(fcntl(socket, F_GETFD), -1);
    source.reset();
    EXPECT_EQ(fcntl(socket, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

// A leg torn down from its own receive callback: the thread must not read
// the source after the callback has deleted it.
TEST(UDPSource, CallbackMayDeleteItsOwnSource)
{
    LoopbackPeer peer;
    std::promise<void> deleted;
    // The test thread is done with the source before the callback deletes it;
    // the datagram orders the two as well, but ThreadSanitizer cannot see that.
    std::promise<void> released;
    std::shared_future<void> testDone = released.get_future().share();
    std::atomic<int> indexedCalls{0};
    auto* source = new UDPSource();
    source->OnReadData = [&, testDone](const std::string&, int, const uint8_t*, int) {
        std::promise<void>* done = &deleted; // this closure goes with the source
        testDone.wait();
        delete source;
        done->set_value();
    };
    source->OnReadIndexedData = [&](int, const std::string&, int, const uint8_t*, int) { ++indexedCalls; };
    source->SetRecvEnabled(true);
    StartOnLoopback(*source);
    const int port = BoundPort(source->Socket);
    released.set_value();
    peer.Send(port, "bye");
    ASSERT_EQ(deleted.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the datagram never arrived";
    EXPECT_EQ(indexedCalls, 0);
}
