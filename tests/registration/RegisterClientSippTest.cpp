#include "registration/RegisterClient.h"

#include "console/FakeConsoleServices.h"
#include "media/UdpStack.h"
#include "platform/UdpSocket.h"
#include "registration/SippProcess.h"
#include "runtime/HZoneTimer.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/SipTimer.h"
#include "runtime/TextHelpers.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"
#include "support/SippFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// The same address serves as the PBX's address and the client's local socket address.
const std::string kLoopback = "127.0.0.1";

// The PBX client as the console wires it, on its own SIP socket on
// 127.0.0.1: the clock thread, the client's SIP timer and the console's
// routing of responses by Call-ID and From tag.
class PbxClientHarness {
public:
    PbxClientHarness(const std::string& folder, int pbxPort) : m_console(folder)
    {
        PBX_INFO pbx;
        pbx.ServerIP = kLoopback;
        pbx.ServerPort = pbxPort;
        pbx.UserName = "2001";
        pbx.UserPassword = "pbx-secret";
        pbx.UseState = true;
        m_console.SetPbxInfo(pbx);

        RegisterClient::Wiring wiring;
        // Everything the client sends goes out through the harness's own socket, to whatever
        // address and port the client chose.
        wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
            m_udpStack->SendTo(address, port, message.data(), static_cast<int>(message.size()));
        };
        wiring.Console = &m_console;
        wiring.MiscInfo = &m_misc;
        wiring.ZoneTime = &m_zoneTime;
        wiring.SipTimer = &m_timer;
        m_client = std::make_unique<RegisterClient>(REGISTER_CLIENT_ID_BASE + 5, wiring);

        // The socket opens once the client exists: its receive thread hands datagrams to the client.
        m_udpStack->SetLocalIP(kLoopback);
        // Port 0 lets the system pick a free port; the port actually bound is read back below and
        // given to m_misc.
        m_udpStack->SetLocalPort(0);
        m_udpStack->OnUdpRecv = [this](const std::string& address, int port, const uint8_t* data, int length) {
            Receive(address, port, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)));
        };
        if (!m_udpStack->Open())
            throw std::runtime_error("PBX client harness: the SIP socket did not open");
        m_misc.SetLocalIP(kLoopback);
        m_misc.SetLocalPort(GetBoundPort(m_udpStack->GetSocket()));
        // The clock and the SIP timer run before the client starts, so the first request already
        // has a running timer behind it.
        m_clockThread.Start();
        m_timer.Start();
        m_client->Start();
    }

    // The client stops sending before the socket goes; a datagram that still
    // arrives meanwhile is queued on a client that no longer reads its queue.
    ~PbxClientHarness()
    {
        m_client->Stop();
        m_timer.Stop();
        m_udpStack.reset();
    }

    void StartRegistration()
    {
        // Registration starts asynchronously: the event is only queued here, and the result shows
        // up later in the console's PBX state.
        auto record = std::make_unique<CallSessionEventData>();
        record->SetEventType(REGISTER_TO_PBX_EVENT);
        m_client->DispatchNewMem(std::move(record));
    }

    // Waits at most 15 s for the registration to end; the state it ended in.
    int WaitForOutcome()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        int state = m_console.GetPbxInfo().RegisterState;
        // On timeout the loop returns whatever state it reached, so a registration stuck in
        // PBX_REGISTERING fails the test's comparison instead of hanging.
        while ((state == PBX_UNREGISTERED || state == PBX_REGISTERING) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            state = m_console.GetPbxInfo().RegisterState;
        }
        return state;
    }

private:
    void Receive(const std::string& address, int port, const std::string& text)
    {
        std::string callID;
        std::string fromTag;
        for (const std::string& line : SplitLines(text)) {
            // The compact header forms "i" and "f" count the same as Call-ID and From.
            if (auto value = ValueAfterHeaderName(line, "call-id"); value || (value = ValueAfterHeaderName(line, "i")))
                callID = TrimText(*value);
            else if (ValueAfterHeaderName(line, "from") || ValueAfterHeaderName(line, "f"))
                fromTag = TrimText(GetTagValue(line));
        }
        const SipUaDialogState& dialog = m_client->GetDialogState();
        // Only responses for the client's current dialog get through: an empty Call-ID, another
        // Call-ID or another From tag drops the datagram.
        if (callID.empty() || callID != dialog.GetCallID() || fromTag != dialog.GetLocalTag())
            return;
        auto record = std::make_unique<CallSessionEventData>();
        record->SetEventType(SIP_RESPONSE_EVENT);
        record->SetRemoteIP(address);
        record->SetRemotePort(port);
        record->SetSipMessage(text);
        // The Call-ID is the key the client matches the response on.
        record->SetKey(callID);
        m_client->DispatchNewMem(std::move(record));
    }

    FakeConsoleServices m_console;
    MiscellaneousInfo m_misc;
    ZoneTimeData m_zoneTime;
    // m_zoneTime is declared first because the clock thread and the SIP timer hold it from their
    // construction.
    HZoneTimer m_clockThread{m_zoneTime, nullptr};
    std::unique_ptr<UdpStack> m_udpStack = std::make_unique<UdpStack>();
    std::unique_ptr<RegisterClient> m_client;
    // Each timer expiry becomes a TIMER_A_DONE_EVENT carrying the expired key.
    SipTimer m_timer{100, m_zoneTime, nullptr, [this](int32_t, const std::string& key) {
                         auto record = std::make_unique<CallSessionEventData>();
                         record->SetEventType(TIMER_A_DONE_EVENT);
                         record->SetKey(key);
                         m_client->DispatchNewMem(std::move(record));
                     }};
};

// SIPp plays the PBX on 127.0.0.1.
class RegisterClientSippTest : public ::testing::Test {
protected:
    // Starts the scenario on a free port and returns that port once SIPp listens on it.
    int StartPbx(const std::string& scenario)
    {
        m_log = m_folder.File("sipp.log");
        int port = 0;
        // SIPp runs one call (-m 1); -timeout_error turns its 20 s timeout into a failing exit
        // status. The port is filled in once SIPp listens.
        m_sipp = StartSippServer(
            {"-sf", kSippFixtures + scenario, "-m", "1", "-timeout", "20s", "-timeout_error", "-nostdin"}, m_log, port);
        if (!m_sipp)
            ADD_FAILURE() << "SIPp did not start listening:\n" << Log();
        return port;
    }

    // SIPp's exit status once its one call has ended.
    int PbxStatus()
    {
        // The 25 s wait outlasts SIPp's own 20 s timeout; without a process the status is -1.
        const int status = m_sipp ? m_sipp->Wait(std::chrono::seconds(25)) : -1;
        if (status != 0)
            ADD_FAILURE() << "SIPp ended with " << status << ":\n" << Log();
        return status;
    }

    std::string Log() const
    {
        std::ifstream file(m_log);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempFolder m_folder;
    std::unique_ptr<SippProcess> m_sipp;
    std::string m_log;
};

TEST_F(RegisterClientSippTest, PbxThatChallengesAndAcceptsRegistersTheServer)
{
    // StartPbx returns 0 when SIPp never listened, so the test stops there.
    const int port = StartPbx("pbx-accepts.xml");
    ASSERT_NE(port, 0);
    PbxClientHarness client(m_folder.Path(), port);
    client.StartRegistration();
    // The client's outcome is read first; SIPp exits only after its one call has finished.
    EXPECT_EQ(client.WaitForOutcome(), PBX_REGISTERED);
    EXPECT_EQ(PbxStatus(), 0);
}

TEST_F(RegisterClientSippTest, PbxThatRefusesEveryAnswerLeavesTheRegistrationFailed)
{
    const int port = StartPbx("pbx-refuses.xml");
    ASSERT_NE(port, 0);
    PbxClientHarness client(m_folder.Path(), port);
    client.StartRegistration();
    EXPECT_EQ(client.WaitForOutcome(), PBX_REGISTER_FAILED);
    EXPECT_EQ(PbxStatus(), 0);
}

} // namespace
