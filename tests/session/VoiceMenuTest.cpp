#include "CallerHarness.h"
#include "support/RtpPortBlock.h"

#include "session/BroadcastKind.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

constexpr const char* kPassword = "4711";

// A PBX caller in the voice menu. Its prompts end when the test says so (the
// harness has no players), its keys come as INFO requests, and the digit
// timer's expiries reach the session as the console hands them on.
// Besides the caller harness's group "10" with station "301": a usable
// station "12", group "20" whose only station is disabled and group "30"
// whose only station's registration has run out.
struct MenuHarness : CallerHarness {
    explicit MenuHarness(bool askPassword = true, const std::string& password = kPassword, int language = 0)
    {
        PBX_INFO pbx;
        pbx.ServerIP = kPbx;
        pbx.IvrInspect = askPassword;
        pbx.IvrPassword = password;
        pbx.PromptMusic = "/music/ivr-prompt.wav";
        pbx.EndMusic = "/music/ivr-end.wav";
        pbx.Volume = 27;
        console.SetPbxInfo(pbx);
        console.SetLanguage(language);
        AddStation("12", "true", "2999/01/01 00:00:00", "");
        // Every station reachable, as its registration leaves it.
        Database().Execute("UPDATE DeviceLists SET UserInfo=CustomerNO,HostInfo='10.2.0.5',HostPort='5060',"
                           "LocalIP='10.0.0.1',LocalPort='5060',Volume='30'");
        AddStation("302", "false", "2999/01/01 00:00:00", "20");
        AddStation("303", "true", "2000/01/01 00:00:00", "30");
    }

    void AddStation(const std::string& number, const std::string& useState, const std::string& expiry,
                    const std::string& group)
    {
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,UseState,UserName,ETime) VALUES (?,?,?,?)",
                           {number, useState, "Station " + number, expiry});
        if (!group.empty())
            Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES (?,?)", {group, number});
    }

    // One INFO application/dtmf-relay request per key.
    void Keys(const std::string& keys)
    {
        for (char key : keys) {
            FromCaller(CallerRequest("INFO", ++cseq, "Content-Type: application/dtmf-relay\r\n",
                                     std::string("Signal=") + key + "\r\nDuration=160\r\n"),
                       kPbx);
        }
    }

    void PromptEnds() { Handle(CALLER_WAVE_PLAY_DONE_EVENT); }

    // Moves the clock and the tick count on, and hands every digit-timer expiry to the session.
    void Wait(int milliseconds)
    {
        tick += static_cast<uint32_t>(milliseconds);
        ExpireTimers(milliseconds);
        while (expiriesHandled < digitalExpiries.fired.size())
            Handle(RECEIVE_DIGITAL_TIMER_DONE_EVENT, digitalExpiries.fired[expiriesHandled++].second);
    }

    // The prompt files started for the caller, in order, without their folder.
    std::vector<std::string> Prompts() const
    {
        const std::string start = "Start Caller Wave player.File:";
        std::vector<std::string> prompts;
        for (const std::string& message : reports.Messages()) {
            if (message.starts_with(start))
                prompts.push_back(message.substr(message.find_last_of('/') + 1));
        }
        return prompts;
    }

    int Count(const std::string& prefix) const
    {
        const auto messages = reports.Messages();
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [&](const std::string& message) { return message.starts_with(prefix); }));
    }

    int Tries() { return Probe::CustomerInfo(*session).Caller.MenuTries; }
    size_t LogRows() { return Database().Query("select LogID from BroadcastLog").size(); }

    int cseq = 1;
    size_t expiriesHandled = 0;
};

using Prompts = std::vector<std::string>;

} // namespace

TEST(VoiceMenuTest, TheMenuAsksForThePasswordOnlyWhenOneIsRequired)
{
    struct Case {
        bool askPassword;
        int language;
        const char* prompt;
        int flow;
    };
    const Case cases[] = {
        {true, 0, "Password-0.wav", FLOW_IVR_PASSWORD},
        {true, 1, "Password-1.wav", FLOW_IVR_PASSWORD},
        {false, 0, "EnterID-0.wav", FLOW_IVR_TARGET},
        {false, 1, "EnterID-1.wav", FLOW_IVR_TARGET},
    };
    for (const Case& c : cases) {
        MenuHarness harness(c.askPassword, kPassword, c.language);
        harness.ConnectPbxCaller();
        EXPECT_EQ(Prompts{c.prompt}, harness.Prompts()) << c.prompt;
        EXPECT_TRUE(harness.reports.HasMessage("Start Caller Wave player.File:" + harness.folder.Path() + "/" +
                                               c.prompt))
            << c.prompt;
        EXPECT_EQ(c.flow, harness.session->GetFlow()) << c.prompt;
        // The prompt's end leaves five seconds for the first key.
        harness.PromptEnds();
        EXPECT_EQ(1, harness.Count("Caller Receive Digital TimerA Start. Key:")) << c.prompt;
        harness.Wait(4900);
        EXPECT_EQ(0, harness.Count("Caller Digitals:")) << c.prompt;
        harness.Wait(100);
        EXPECT_EQ(1, harness.Count("Caller Digitals:")) << c.prompt;
    }
}

TEST(VoiceMenuTest, OnlyTheExactPasswordOpensTheNumberEntry)
{
    struct Case {
        const char* password;
        const char* keys; // "#" ends the entry at once
        bool right;
    };
    const Case cases[] = {
        {kPassword, "4711#", true},  {kPassword, "471#", false},  {kPassword, "47111#", false},
        {kPassword, "4711*#", false}, {kPassword, "#", false},    {"", "#", true},
        {"", "1#", false},           {"12*", "12*#", true},       {"12*", "12#", false},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.password) + " / " + c.keys;
        MenuHarness harness(true, c.password);
        harness.ConnectPbxCaller();
        harness.PromptEnds();
        harness.Keys(c.keys);
        EXPECT_EQ((Prompts{"Password-0.wav", c.right ? "EnterID-0.wav" : "PasswordError-0.wav"}), harness.Prompts())
            << label;
        EXPECT_EQ(c.right ? FLOW_IVR_TARGET : FLOW_IVR_PASSWORD, harness.session->GetFlow()) << label;
        EXPECT_EQ(c.right ? 0 : 1, harness.Tries()) << label;
        EXPECT_EQ("", harness.session->GetShownInfo().CallerDTMF) << label;
    }
}

TEST(VoiceMenuTest, WithoutHashTheKeysAreCheckedThreeSecondsAfterTheLastOne)
{
    MenuHarness harness;
    harness.ConnectPbxCaller();
    harness.PromptEnds();
    harness.Keys("47");
    harness.Wait(2000);
    harness.Keys("11");
    // Each key restarts the timer: three seconds from the first ones have passed, not from the last.
    harness.Wait(2900);
    EXPECT_EQ(FLOW_IVR_PASSWORD, harness.session->GetFlow());
    EXPECT_EQ(0, harness.Count("Caller Digitals:"));
    harness.Wait(100);
    EXPECT_EQ(FLOW_IVR_TARGET, harness.session->GetFlow());
    EXPECT_EQ((Prompts{"Password-0.wav", "EnterID-0.wav"}), harness.Prompts());
}

TEST(VoiceMenuTest, ThreeWrongPasswordsEndTheCallAfterTheFailPrompt)
{
    MenuHarness harness;
    harness.ConnectPbxCaller();
    harness.PromptEnds();
    harness.Keys("1#");
    EXPECT_EQ((Prompts{"Password-0.wav", "PasswordError-0.wav"}), harness.Prompts());

    // After the first error prompt five seconds; the empty entry is the second error.
    harness.PromptEnds();
    harness.Wait(4900);
    EXPECT_EQ(1, harness.Tries());
    harness.Wait(100);
    EXPECT_EQ(2, harness.Tries());
    EXPECT_EQ((Prompts{"Password-0.wav", "PasswordError-0.wav", "PasswordError-0.wav"}), harness.Prompts());

    // After the second error prompt eight seconds for the last try.
    harness.PromptEnds();
    harness.Wait(7900);
    EXPECT_EQ(2, harness.Tries());
    harness.Wait(100);
    EXPECT_EQ(3, harness.Tries());
    EXPECT_EQ("PasswordFail-0.wav", harness.Prompts().back());

    // Keys during the fail prompt are not taken, not even the right password.
    harness.reports.Clear();
    harness.Keys("4711#");
    EXPECT_EQ(0, harness.MenuKeysTaken());
    EXPECT_TRUE(harness.Prompts().empty());
    EXPECT_EQ(FLOW_IVR_PASSWORD, harness.session->GetFlow());

    // The fail prompt's end hangs the caller up, with no broadcast-log row.
    harness.ClearSent();
    harness.PromptEnds();
    ASSERT_EQ(std::vector<std::string>{"BYE sip:801@10.1.1.9:5060 SIP/2.0"}, harness.SentStartLines());
    EXPECT_NE(std::string::npos, harness.LastSent().find("CSeq: 1 BYE\r\n")) << harness.LastSent();
    EXPECT_EQ(DISCONNECTING, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());
    EXPECT_NE("", harness.session->GetCallerTimerAKey());
    EXPECT_EQ(0u, harness.LogRows());

    // The caller's 200 frees the seat.
    const SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
    harness.Handle(SIP_RESPONSE_EVENT, kCallID, kPbx, 5060,
                   "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1:5060;branch=x\r\nFrom: <sip:10@10.0.0.1>;tag=" +
                       caller.GetLocalTag() + "\r\nTo: <sip:801@10.1.1.9>;tag=ct\r\nCall-ID: " + kCallID +
                       "\r\nCSeq: 1 BYE\r\n\r\n");
    EXPECT_TRUE(harness.session->IsIdle());
}

TEST(VoiceMenuTest, AWrongNumberEndsTheCallWithoutASecondTry)
{
    struct Case {
        const char* keys;
        const char* digits; // as the event line shows them
        int wait;           // ms after the keys; 0: "#" ended the entry
    };
    const Case cases[] = {
        {"999#", "999", 0},
        {"12*#", "12*", 0}, // the star stays: not the station numbered 12
        {"20#", "20", 0},   // a group whose only station is disabled
        {"30#", "30", 0},   // a group whose only station is no longer registered
        {"", "", 5000},     // no key at all after the prompt
        {"9", "9", 3000},
    };
    for (const Case& c : cases) {
        MenuHarness harness(false);
        harness.ConnectPbxCaller();
        harness.PromptEnds();
        harness.Keys(c.keys);
        if (c.wait > 0)
            harness.Wait(c.wait);
        EXPECT_TRUE(harness.reports.HasMessage(std::string("Caller Digitals:") + c.digits)) << c.keys;
        EXPECT_EQ((Prompts{"EnterID-0.wav", "NoValidID-0.wav"}), harness.Prompts()) << c.keys;
        EXPECT_EQ(3, harness.Tries()) << c.keys;

        harness.Keys("10#");
        EXPECT_EQ(FLOW_IVR_TARGET, harness.session->GetFlow()) << c.keys;
        EXPECT_EQ(2u, harness.Prompts().size()) << c.keys;

        harness.ClearSent();
        harness.PromptEnds();
        EXPECT_EQ(std::vector<std::string>{"BYE sip:801@10.1.1.9:5060 SIP/2.0"}, harness.SentStartLines()) << c.keys;
        EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow()) << c.keys;
        EXPECT_EQ(0u, harness.LogRows()) << c.keys;
    }
}

TEST(VoiceMenuTest, AValidNumberInvitesItsStationsWhileTheCallerHearsTheWaitPrompt)
{
    struct Case {
        const char* keys;
        int kind;
        const char* target;
    };
    const Case cases[] = {
        {"10#", EXTENSION_GROUPS_BROADCAST, "10"},
        {"12#", EXTENSION_STATIONS_BROADCAST, "12"},
    };
    for (const Case& c : cases) {
        MenuHarness harness(false);
        harness.ConnectPbxCaller();
        harness.PromptEnds();
        harness.ClearSent();
        harness.Keys(c.keys);

        EXPECT_EQ((Prompts{"EnterID-0.wav", "PleaseWait-0.wav"}), harness.Prompts()) << c.keys;
        EXPECT_EQ(FLOW_IVR_INVITING, harness.session->GetFlow()) << c.keys;
        const CallSessionCustomerInfo& info = harness.session->GetCustomerInfo();
        EXPECT_EQ(c.kind, info.BroadcastKind) << c.keys;
        EXPECT_EQ(c.target, info.IvrTargetID) << c.keys;
        EXPECT_EQ("/music/ivr-prompt.wav", info.IvrPromptMusic) << c.keys;
        EXPECT_EQ("/music/ivr-end.wav", info.IvrEndMusic) << c.keys;
        EXPECT_EQ(27, info.Volume) << c.keys;
        EXPECT_EQ(0, harness.Tries()) << c.keys;
        EXPECT_EQ(CALL_OUT, harness.session->GetLegState(0)) << c.keys;
        const std::vector<std::string> sent = harness.SentStartLines();
        EXPECT_NE(sent.end(), std::find_if(sent.begin(), sent.end(), [](const std::string& line) {
                      return line.starts_with("INVITE sip:");
                  })) << c.keys;

        // The wait prompt is not repeated, and keys no longer count.
        harness.PromptEnds();
        harness.reports.Clear();
        harness.Keys("1#");
        EXPECT_EQ(0, harness.MenuKeysTaken()) << c.keys;
        EXPECT_EQ(FLOW_IVR_INVITING, harness.session->GetFlow()) << c.keys;
        EXPECT_TRUE(harness.Prompts().empty()) << c.keys;
    }
}

TEST(VoiceMenuTest, AValidNumberWhoseStationsCannotBeInvitedReleasesTheCallerWithoutALogRow)
{
    MenuHarness harness(false);
    // The station is usable, but its row names no port to reach it at.
    harness.Database().Execute("UPDATE DeviceLists SET HostPort='' WHERE CustomerNO='12'");
    harness.ConnectPbxCaller();
    harness.PromptEnds();
    harness.ClearSent();
    harness.Keys("12#");

    EXPECT_EQ((Prompts{"EnterID-0.wav", "PleaseWait-0.wav"}), harness.Prompts());
    const std::vector<std::string> sent = harness.SentStartLines();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("BYE sip:801@10.1.1.9:5060 SIP/2.0", sent.back());
    EXPECT_EQ(DISCONNECTING, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());
    EXPECT_EQ(0u, harness.LogRows());
    EXPECT_EQ(1, harness.Reached("CallSession::SetUpStationLegs"));
}

TEST(VoiceMenuTest, AnExpiryOfAnotherKeyOrForAnUnconnectedCallerChangesNothing)
{
    MenuHarness harness(false);
    harness.ConnectPbxCaller();
    harness.PromptEnds();
    harness.Keys("99");
    harness.Handle(RECEIVE_DIGITAL_TIMER_DONE_EVENT, "1IN");
    EXPECT_EQ(0, harness.Count("Caller Digitals:"));
    EXPECT_EQ("99", harness.session->GetShownInfo().CallerDTMF);

    const std::string key = std::to_string(harness.tick) + "IN";
    Probe::SetLegState(*harness.session, CALLER_INDEX, DISCONNECTING);
    harness.Handle(RECEIVE_DIGITAL_TIMER_DONE_EVENT, key);
    EXPECT_EQ(0, harness.Count("Caller Digitals:"));
    Probe::SetLegState(*harness.session, CALLER_INDEX, CONNECTED);
    harness.Handle(RECEIVE_DIGITAL_TIMER_DONE_EVENT, key);
    EXPECT_TRUE(harness.reports.HasMessage("Caller Digitals:99"));
}

TEST(VoiceMenuTest, ThePasswordAppearsInNoLogLineAndNotOnTheSeatMonitor)
{
    MenuHarness harness;
    harness.ConnectPbxCaller();
    harness.PromptEnds();
    // A wrong try by INFO, then the right one by telephone events.
    harness.Keys("4712");
    EXPECT_EQ("****", harness.session->GetShownInfo().CallerDTMF);
    harness.Keys("#");
    harness.PromptEnds();
    for (int code : {4, 7, 1, 1})
        harness.Handle(CALLER_RFC2833_EVENT, "", "", code);
    EXPECT_EQ("****", harness.session->GetShownInfo().CallerDTMF);
    harness.Handle(CALLER_RFC2833_EVENT, "", "", 11);
    ASSERT_EQ(FLOW_IVR_TARGET, harness.session->GetFlow());

    EXPECT_EQ(4, harness.Count("Caller INFO DTMF ID:*"));
    EXPECT_TRUE(harness.reports.HasMessage("Caller INFO DTMF ID:#"));
    EXPECT_EQ(4, harness.Count("Caller RFC2833  EVENT ID:*"));
    EXPECT_EQ((std::vector<std::string>{"Caller Digitals:****", "Caller Digitals:****"}),
              [&] {
                  std::vector<std::string> lines;
                  for (const std::string& message : harness.reports.Messages()) {
                      if (message.starts_with("Caller Digitals:"))
                          lines.push_back(message);
                  }
                  return lines;
              }());
    std::vector<std::string> lines = harness.reports.Events();
    const std::vector<std::string> errors = harness.reports.Errors();
    lines.insert(lines.end(), errors.begin(), errors.end());
    for (const std::string& line : lines) {
        EXPECT_EQ(std::string::npos, line.find(kPassword)) << line;
        EXPECT_EQ(std::string::npos, line.find("4712")) << line;
    }
    for (const std::string& message : harness.reports.Messages()) {
        for (const char* prefix : {"Caller INFO DTMF ID:", "Caller RFC2833  EVENT ID:"}) {
            if (message.starts_with(prefix))
                EXPECT_TRUE(message.ends_with(":*") || message.ends_with(":#")) << message;
        }
    }

    // The number is no secret: its keys are shown as typed.
    harness.Keys("99");
    EXPECT_EQ("99", harness.session->GetShownInfo().CallerDTMF);
    EXPECT_TRUE(harness.reports.HasMessage("Caller INFO DTMF ID:9"));
}

TEST(VoiceMenuTest, TheGoAheadComesWhenBothTheWaitPromptAndTheStationsMusicHaveEnded)
{
    // w: the caller's wait prompt ends; a: a station answers (its prompt music starts);
    // m: the stations' prompt music ends. The tone comes with the last of w and m.
    for (const std::string steps : {"wam", "awm", "amw"}) {
        MenuHarness harness(false);
        harness.ConnectPbxCaller();
        harness.SetUpLeg(0, CONNECTED, "301", "c0");
        Probe::SetFlow(*harness.session, FLOW_IVR_INVITING);
        harness.reports.Clear();
        for (size_t step = 0; step < steps.size(); ++step) {
            EXPECT_EQ(0, harness.Count("Caller Start Play BeeBee Tone.")) << steps << " before step " << step;
            if (steps[step] == 'w')
                harness.PromptEnds();
            else if (steps[step] == 'a')
                Probe::SetFlow(*harness.session, FLOW_IVR_BEEP);
            else
                harness.Handle(CALLED_WAVE_PLAY_DONE_EVENT);
        }
        EXPECT_EQ(1, harness.Count("Caller Start Play BeeBee Tone.")) << steps;
        EXPECT_EQ(FLOW_IVR_LIVE, harness.session->GetFlow()) << steps;
        // The caller is heard from the tone on.
        const auto messages = harness.reports.Messages();
        const auto tone = std::find(messages.begin(), messages.end(), "Caller Start Play BeeBee Tone.");
        EXPECT_NE(messages.end(), std::find(tone, messages.end(), "Start Caller Receive RTP")) << steps;
        // The tone's own end changes nothing more.
        harness.PromptEnds();
        EXPECT_EQ(FLOW_IVR_LIVE, harness.session->GetFlow()) << steps;
    }
}

TEST(VoiceMenuTest, APeerCallersGoAheadToneOpensTheRelayWhenItEnds)
{
    for (bool sockets : {true, false}) {
        RtpPortBlock ports;
        SessionHarness harness(0, 1);
        if (sockets) {
            ASSERT_TRUE(LeaseRtpPorts(ports, 1)) << "no free block of ports";
            harness.misc.SetCallerRtpPortBase(ports.callerBase);
            harness.misc.SetCalledRtpPortBase(ports.calledBase);
            harness.session->Resume();
        }
        Probe::SetLegState(*harness.session, CALLER_INDEX, CONNECTED);
        harness.SetUpLeg(0, CONNECTED, "301", "c0");
        Probe::SetFlow(*harness.session, FLOW_P2P_LIVE);

        harness.Handle(CALLER_WAVE_PLAY_DONE_EVENT);

        // Without a caller socket there is nothing to open.
        EXPECT_EQ(sockets ? std::vector<int>{300} : std::vector<int>{}, harness.sleeps) << sockets;
        EXPECT_EQ(sockets, harness.reports.HasMessage("Start Caller Receive RTP")) << sockets;
        EXPECT_EQ(sockets ? 1 : 0, harness.session->GetDialog(0).GetRtpResume()) << sockets;
        EXPECT_EQ(FLOW_P2P_LIVE, harness.session->GetFlow()) << sockets;
        harness.session->Terminate();
    }
}
