#include "console/ConsoleTablesTest.h"
#include "media/SocketTestHelpers.h"
#include "sipstack/SipLineText.h"

#include "registration/RegisterClient.h"
#include "runtime/SipTimer.h"
#include "session/BroadcastKind.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "sipstack/NonceKeyCache.h"
#include "runtime/ReportIpMsgInfo.h"
#include "runtime/ReportIpMsgThread.h"
#include "runtime/TextHelpers.h"
#include "support/TextFile.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

std::string Request(const std::string& method, const std::string& headers)
{
    return method + " sip:9000@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.7:5062;branch=z9hG4bK1\r\n" + headers +
           "CSeq: 1 " + method + "\r\nContent-Length: 0\r\n\r\n";
}

std::string Response(const std::string& statusLine, const std::string& headers)
{
    return statusLine + "\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK2\r\n" + headers +
           "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
}

const std::string kNewCall = "From: <sip:1001@127.0.0.7>;tag=new\r\nCall-ID: new-call\r\n";
const std::string kLegDialog = "From: <sip:9000@127.0.0.1>;tag=local\r\nCall-ID: leg-call\r\n";
const std::string kCallerDialog = "From: \"Caller\" <sip:2001@127.0.0.7>;tag=caller-tag\r\nCall-ID: caller-call\r\n";

// Session 1 has a station leg in a dialog, session 3 a caller.
struct DialogTables : ConsoleTables {
    DialogTables()
    {
        SetLeg(1, 0, CONNECTED);
        Session(1).GetDialog(0).SetCallID("leg-call");
        Session(1).GetDialog(0).SetLocalTag("local");
        SetCaller(3, CONNECTED);
        Session(3).GetDialog(CALLER_INDEX).SetCallID("caller-call");
        Session(3).GetDialog(CALLER_INDEX).SetRemoteTag("caller-tag");
    }
    // Warning and error lines alike.
    std::vector<std::string> Warnings() const { return reports->Errors(); }
};

// A new INVITE from a caller with the credentials given ("" for none).
std::string NewInvite(const std::string& callID, const std::string& credentials)
{
    return Request("INVITE", "From: <sip:ata1@127.0.0.1>;tag=t\r\nTo: <sip:9000@127.0.0.1>\r\nCall-ID: " + callID +
                                 "\r\n" + credentials);
}

// Credentials with the nonce given and a made-up response.
std::string WithNonce(const std::string& nonce)
{
    return "Proxy-Authorization: Digest username=\"ata1\", realm=\"127.0.0.1\", nonce=\"" + nonce +
           "\", uri=\"sip:9000@127.0.0.1\", response=\"00000000000000000000000000000000\"\r\n";
}

class DispatchTest : public ::testing::Test {
protected:
    // What the seat rules of a new INVITE need: "Config.a" with the enabled
    // peer host 127.0.0.8 and the disabled one 127.0.0.9, the PBX at
    // 127.0.0.10, the nonce cache and the SIP socket.
    void PrepareSeatRules()
    {
        MakeNewConfigFile(tables.folder.File("Config.a"), "admin-test");
        ASSERT_TRUE(RunSchemaUpgrades(tables.core.GetConfigDatabase(), std::chrono::system_clock::now()));
        tables.core.GetConfigDatabase().Execute("INSERT INTO DMZ (HostAddr,HostName,UseState) VALUES (?,?,?)",
                                                {"127.0.0.8", "Peer", SqlBool(true)});
        tables.core.GetConfigDatabase().Execute("INSERT INTO DMZ (HostAddr,HostName,UseState) VALUES (?,?,?)",
                                                {"127.0.0.9", "Disabled peer", SqlBool(false)});
        PBX_INFO pbx;
        pbx.ServerIP = "127.0.0.10";
        tables.core.SetPbxInfo(pbx);
        tables.core.GetMiscInfo().SetLocalIP("127.0.0.1");
        tables.core.SetNonceCache(nonces);
        ASSERT_TRUE(tables.core.OpenSipSocket("127.0.0.1", 0));
    }
    int SeatsTaken()
    {
        int taken = 0;
        for (int seat = 0; seat < ConsoleTables::kSessions; ++seat)
            taken += tables.Session(seat).GetLegState(CALLER_INDEX) == IDLE ? 0 : 1;
        return taken;
    }
    int Queued()
    {
        const std::array<int, 5> counts = tables.QueueCounts();
        return std::accumulate(counts.begin(), counts.end(), 0);
    }
    // The status line of the answer that the peer receives, "" when none comes.
    std::string AnswerTo(LoopbackPeer& peer)
    {
        const auto answer = peer.Receive(2000);
        return answer ? SplitLines(*answer).front() : "";
    }

    DialogTables tables;
    NonceKeyCache nonces{tables.core.GetZoneTime(), nullptr};
};

struct RouteCase {
    const char* name;
    std::string datagram;
    std::array<int, 5> queued;  // records queued per session afterwards
    std::string warning;        // the end of the one report expected, "" for none
};

} // namespace

// The IP-message log holds a stranger's datagrams by their first line, at
// most one a second with a count of those held back, and the refusals sent
// to anyone likewise; the PBX's datagrams are held in full.
TEST_F(DispatchTest, AStrangersDatagramsAreLoggedByTheirFirstLineAtMostOnceASecond)
{
    TempFolder logs;
    ReportIpMsgInfo ipInfo;
    ipInfo.SetLogFolder(logs.Path() + "/");
    ipInfo.SetWriteToFile(true);
    ReportIpMsgThread ipMsg;
    ipMsg.SetInfo(&ipInfo);
    tables.core.SetReporters(nullptr, nullptr, &ipMsg);
    ASSERT_TRUE(tables.core.OpenSipSocket("127.0.0.1", 0));
    LoopbackPeer peer;
    tables.SetAllBusy();
    const std::string padded = Request("INVITE", kNewCall + "To: <sip:9000@127.0.0.1>\r\nX-Padding: " +
                                                     std::string(1000, 'p') + "\r\n");
    for (int i = 0; i < 50; ++i)
        tables.Receive(padded, "127.0.0.1", peer.Port());
    const std::string strangers = ReadFolderText(logs.Path());
    EXPECT_EQ(CountOf(strangers, "Recv From:127.0.0.1:" + std::to_string(peer.Port()) + " Len:" +
                                   std::to_string(padded.size()) + " First line:INVITE sip:9000@127.0.0.1 SIP/2.0\r\n"),
              1)
        << strangers;
    EXPECT_EQ(CountOf(strangers, " First line:SIP/2.0 4"), 1) << strangers;
    EXPECT_EQ(CountOf(strangers, "Send To:"), 1) << strangers;
    EXPECT_EQ(strangers.find("X-Padding"), std::string::npos);
    EXPECT_LT(strangers.size(), 600u);

    PBX_INFO pbx = tables.core.GetPbxInfo();
    pbx.ServerIP = "127.0.0.1";
    tables.core.SetPbxInfo(pbx);
    tables.Receive(padded, "127.0.0.1", peer.Port());
    EXPECT_EQ(CountOf(ReadFolderText(logs.Path()), "X-Padding: " + std::string(1000, 'p')), 1);
}

// The keys a caller types by INFO, the voice menu's password among them,
// reach neither the IP-message log nor the debug trace: the INFO is logged in
// full from the PBX, its key masked as the event log masks it, and a body
// that carries no key the session takes is logged as it came.
TEST_F(DispatchTest, KeysTypedByInfoAreMaskedInTheIpMessageLogAndTheDebugTrace)
{
    TempFolder logs;
    ReportIpMsgInfo ipInfo;
    ipInfo.SetLogFolder(logs.Path() + "/");
    ipInfo.SetWriteToFile(true);
    ipInfo.SetSendToDebugOutput(true);
    ReportIpMsgThread ipMsg;
    ipMsg.SetInfo(&ipInfo);
    tables.core.SetReporters(nullptr, nullptr, &ipMsg);
    PBX_INFO pbx;
    pbx.ServerIP = "127.0.0.7";
    tables.core.SetPbxInfo(pbx);
    struct Case {
        const char* name;
        std::string contentType; // the header line
        std::string body;
        std::string logged;      // the body as the logs hold it
        std::string key;         // the text that must be in no log line
        bool lineFeedsOnly;
    };
    const Case cases[] = {
        {"dtmf-relay", "Content-Type: application/dtmf-relay", "Signal=4\r\nDuration=160\r\n",
         "Signal=*\r\nDuration=160\r\n", "Signal=4", false},
        {"blanks, letter case, a parameter", "content-type :  Application/DTMF-Relay ;x=1",
         "Duration=250\r\n signal = 7 \r\n", "Duration=250\r\n signal = * \r\n", "signal = 7", false},
        {"compact header name", "c: application/dtmf-relay", "Signal=3\r\nDuration=160\r\n",
         "Signal=*\r\nDuration=160\r\n", "Signal=3", false},
        {"line feeds only", "Content-Type: application/dtmf-relay", "Signal=2\nDuration=160\n",
         "Signal=*\nDuration=160\n", "Signal=2", true},
        {"a key written as its event number", "Content-Type: application/dtmf-relay", "Signal=10\r\n",
         "Signal=**\r\n", "Signal=10", false},
        {"the end key is no secret", "Content-Type: application/dtmf-relay", "Signal=#\r\nDuration=160\r\n",
         "Signal=#\r\nDuration=160\r\n", "", false},
        {"a bare dtmf body", "Content-Type: application/dtmf", "5\r\n", "*\r\n", "\r\n\r\n5", false},
        {"a bare dtmf body without a line end", "Content-Type: application/dtmf", "6", "*", "\r\n\r\n6", false},
        {"a body the session takes no key from", "Content-Type: text/plain", "Signal=9\r\n", "Signal=9\r\n", "",
         false},
    };
    // The log file stores every line feed as CR LF, one that has its CR as it is.
    const auto inFile = [](const std::string& text) {
        return ReplaceString(ReplaceString(text, "\r\n", "\n"), "\n", "\r\n");
    };
    // The INFO of the caller's dialog with this CSeq number and body.
    const auto info = [](const Case& c, int cseq, const std::string& body) {
        const std::string text = "INFO sip:9000@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.7:5062;branch=z9hG4bK" +
                                 std::to_string(cseq) + "\r\n" + kCallerDialog +
                                 "To: <sip:9000@127.0.0.1>;tag=local\r\nCSeq: " + std::to_string(cseq) + " INFO\r\n" +
                                 c.contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                 body;
        return c.lineFeedsOnly ? ReplaceString(text, "\r\n", "\n") : text;
    };
    int cseq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++cseq;
        const std::string received = info(c, cseq, c.body);
        const std::string logged = info(c, cseq, c.logged);
        ASSERT_EQ(logged.size(), received.size());
        tables.Receive(received);

        const std::string file = ReadFolderText(logs.Path());
        EXPECT_EQ(CountOf(file, "Len:" + std::to_string(received.size()) + inFile("Data:\n" + logged)), 1) << file;
        // The debug trace takes a line without its last line feed.
        std::string traced = "Data:\n" + logged;
        if (traced.ends_with('\n'))
            traced.pop_back();
        const std::vector<std::string> trace = tables.reports->All();
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                [&](const std::string& line) { return line.ends_with(traced); }),
                  1);
        if (c.key.empty())
            continue;
        EXPECT_EQ(file.find(c.key), std::string::npos) << file;
        for (const std::string& line : trace)
            EXPECT_EQ(line.find(c.key), std::string::npos) << line;
    }
    EXPECT_EQ(tables.QueueCounts(), (std::array<int, 5>{0, 0, 0, static_cast<int>(std::size(cases)), 0}));
}

TEST_F(DispatchTest, RoutesByMethodAndResponseAndWarnsAboutWhatItDrops)
{
    const RouteCase cases[] = {
        {"new INVITE takes the first idle session", Request("INVITE", kNewCall), {1, 0, 0, 0, 0}, ""},
        {"INVITE retransmission finds its session", Request("INVITE", kCallerDialog), {0, 0, 0, 1, 0}, ""},
        {"header names in any case and compact forms",
         Request("INVITE", "f: <sip:1001@127.0.0.7>;tag=new\r\ncall-ID :  lower-call \r\n"), {1, 0, 0, 0, 0}, ""},
        {"a bare From address carries its tag", Request("INVITE", "From: sip:1001@127.0.0.7;tag=bare\r\ni: b\r\n"),
         {1, 0, 0, 0, 0}, ""},
        {"BYE in a station dialog", Request("BYE", kLegDialog), {0, 1, 0, 0, 0}, ""},
        {"ACK from the caller", Request("ACK", kCallerDialog), {0, 0, 0, 1, 0}, ""},
        {"BYE outside every dialog is answered, not queued", Request("BYE", kNewCall), {0, 0, 0, 0, 0}, ""},
        {"487 to the session", Response("SIP/2.0 487 Request Terminated", kLegDialog), {0, 1, 0, 0, 0}, ""},
        {"200 to the caller's session", Response("SIP/2.0 200 OK", kCallerDialog), {0, 0, 0, 1, 0}, ""},
        {"response outside every dialog", Response("SIP/2.0 180 Ringing", kNewCall), {0, 0, 0, 0, 0}, ""},
        {"OPTIONS is answered, not queued", Request("OPTIONS", kNewCall), {0, 0, 0, 0, 0}, ""},
        {"INVITE in a dialog nobody has is answered, not queued",
         Request("INVITE", kNewCall + "To: <sip:9000@127.0.0.1>;tag=gone\r\n"), {0, 0, 0, 0, 0}, ""},
        {"MESSAGE is read, not queued", Request("MESSAGE", kLegDialog), {0, 0, 0, 0, 0}, ""},
        {"status line without a blank after the code", Response("SIP/2.0 200", kLegDialog), {0, 0, 0, 0, 0}, ""},
        {"neither request nor response", "hello\r\n" + kLegDialog, {0, 0, 0, 0, 0}, ""},
        {"first byte NUL", std::string("\0INVITE", 7), {0, 0, 0, 0, 0}, ""},
        {"OPTIONS without a From tag", Request("OPTIONS", "From: <sip:1@h>\r\nCall-ID: x\r\n"), {0, 0, 0, 0, 0},
         "From Header has no Tag StartLine:OPTIONS sip:9000@127.0.0.1 SIP/2.0"},
        {"MESSAGE without a From tag", Request("MESSAGE", "Call-ID: x\r\n"), {0, 0, 0, 0, 0},
         "From Header has no Tag StartLine:MESSAGE sip:9000@127.0.0.1 SIP/2.0"},
        {"no Call-ID", Request("INVITE", "From: <sip:1@h>;tag=a\r\n"), {0, 0, 0, 0, 0},
         "No Call-ID StartLine:INVITE sip:9000@127.0.0.1 SIP/2.0"},
        {"Call-ID and From only in the body",
         "INVITE sip:9000@127.0.0.1 SIP/2.0\r\nFrom: <sip:1@h>;tag=a\r\nContent-Length: 20\r\n\r\ni: body\r\n",
         {0, 0, 0, 0, 0}, "No Call-ID StartLine:INVITE sip:9000@127.0.0.1 SIP/2.0"},
        {"unsupported method", Request("SUBSCRIBE", kNewCall), {0, 0, 0, 0, 0},
         "unsupport method StartLine:SUBSCRIBE sip:9000@127.0.0.1 SIP/2.0"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTables fresh;
        fresh.Receive(c.datagram);
        EXPECT_EQ(c.queued, fresh.QueueCounts());
        const std::vector<std::string> warnings = fresh.Warnings();
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            ASSERT_EQ(1u, warnings.size());
            EXPECT_NE(std::string::npos, warnings.front().find(" fn:TMainForm::UdpRecv LN:")) << warnings.front();
            EXPECT_TRUE(warnings.front().ends_with(" " + c.warning)) << warnings.front();
        }
    }
}

TEST_F(DispatchTest, NothingIsDispatchedBeforeTheSystemIsReady)
{
    tables.core.GetMiscInfo().SetEnabled(false);
    tables.Receive(Request("INVITE", kNewCall));
    EXPECT_EQ((std::array<int, 5>{0, 0, 0, 0, 0}), tables.QueueCounts());
}

// A storm of REGISTERs turned away shows its notice once a second, not once a REGISTER.
TEST_F(DispatchTest, FullSeatsAndNoRegistrarShowOverloadInTheStatusBar)
{
    tables.SetAllBusy();
    tables.Receive(Request("INVITE", kNewCall));
    for (int storm = 0; storm < 3; ++storm)
        tables.Receive(Request("REGISTER", kNewCall));
    EXPECT_EQ((std::vector<std::string>{"Seat Overload!", "Register Overload!"}), tables.sink.Information());
    EXPECT_EQ((std::array<int, 5>{0, 0, 0, 0, 0}), tables.QueueCounts());
}

// What the receive routine answers by itself, without a session: OPTIONS
// from anyone, requests in dialogs that do not exist (but never an ACK),
// methods it does not know, and a new call when every seat is taken. Each answer goes back to the sender
// and matches its request.
TEST_F(DispatchTest, AnswersOptionsUnknownDialogsAndFullSeatsStatelessly)
{
    ASSERT_TRUE(tables.core.OpenSipSocket("127.0.0.1", 0));
    LoopbackPeer peer;
    const std::string to = "To: <sip:9000@127.0.0.1>\r\n";
    const std::string rportVia = "Via: SIP/2.0/UDP 10.9.9.9:5062;rport;branch=z9hG4bKr\r\n";
    struct Case {
        const char* name;
        std::string datagram;
        bool allBusy;
        std::string statusLine; // "" when nothing may come back
    };
    const Case cases[] = {
        {"OPTIONS", Request("OPTIONS", kNewCall + to), false, "SIP/2.0 200 OK"},
        {"OPTIONS compact and with rport",
         "OPTIONS sip:9000@127.0.0.1 SIP/2.0\r\n" + rportVia + "f: <sip:1@h>;tag=o\r\nt: <sip:9000@h>\r\n"
             "i: opt\r\nCSeq: 7 OPTIONS\r\n\r\n",
         false, "SIP/2.0 200 OK"},
        {"BYE outside every dialog", Request("BYE", kNewCall + to), false,
         "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"CANCEL outside every dialog", Request("CANCEL", kNewCall + to), false,
         "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"INFO outside every dialog", Request("INFO", kNewCall + to), false,
         "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"re-INVITE outside every dialog", Request("INVITE", kNewCall + "To: <sip:9000@127.0.0.1>;tag=gone\r\n"),
         false, "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"ACK outside every dialog", Request("ACK", kNewCall + to), false, ""},
        {"a new call with every seat taken", Request("INVITE", kNewCall + to), true, "SIP/2.0 486 Busy Here"},
        {"OPTIONS without CSeq", "OPTIONS sip:9000@127.0.0.1 SIP/2.0\r\n" + rportVia + kNewCall + to + "\r\n",
         false, "SIP/2.0 400 Bad Request"},
        // RFC 3261 8.2.1: a method the server does not know, in a dialog or outside one.
        {"a method the server does not know", Request("SUBSCRIBE", kNewCall + to), false,
         "SIP/2.0 501 Not Implemented"},
        {"an unknown method in a caller's dialog",
         Request("FROB", kCallerDialog + "To: <sip:9000@127.0.0.1>;tag=ours\r\n"), false,
         "SIP/2.0 501 Not Implemented"},
        {"OPTIONS that may go no further", Request("OPTIONS", kNewCall + to + "Max-Forwards: 0\r\n"), false,
         "SIP/2.0 483 Too Many Hops"},
        {"OPTIONS that requires extensions",
         Request("OPTIONS", kNewCall + to + "Require: 100rel\r\nrequire: foo, replaces\r\n"), false,
         "SIP/2.0 420 Bad Extension"},
        {"OPTIONS that requires what the server supports",
         Request("OPTIONS", kNewCall + to + "Max-Forwards: 70\r\nRequire: replaces\r\n"), false, "SIP/2.0 200 OK"},
        // RFC 3261 8.2.2.3 holds for a new call and a registration as well,
        // before a seat or a registrar is sought; what the server supports passes.
        {"INVITE that requires extensions",
         Request("INVITE", kNewCall + to + "Require: 100rel\r\nrequire: foo, replaces\r\n"), true,
         "SIP/2.0 420 Bad Extension"},
        {"INVITE that requires what the server supports", Request("INVITE", kNewCall + to + "Require: replaces\r\n"),
         true, "SIP/2.0 486 Busy Here"},
        {"REGISTER that requires extensions",
         Request("REGISTER", kNewCall + to + "Require: 100rel, foo\r\n"), false, "SIP/2.0 420 Bad Extension"},
        {"ACK that names a requirement", Request("ACK", kNewCall + to + "Require: foo\r\n"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allBusy)
            tables.SetAllBusy();
        else
            tables.SetAllIdle();
        tables.Receive(c.datagram, "127.0.0.1", peer.Port());
        const auto answer = peer.Receive(c.statusLine.empty() ? 200 : 2000);
        EXPECT_EQ((std::array<int, 5>{0, 0, 0, 0, 0}), tables.QueueCounts());
        if (c.statusLine.empty()) {
            EXPECT_FALSE(answer.has_value()) << *answer;
            continue;
        }
        ASSERT_TRUE(answer.has_value());
        const std::vector<std::string> lines = SplitLines(*answer);
        EXPECT_EQ(c.statusLine, lines.front());
        const bool allows = c.statusLine.ends_with("200 OK") || c.statusLine.ends_with("501 Not Implemented");
        EXPECT_EQ(allows, answer->find("\r\nAllow: INVITE, OPTIONS, ACK, BYE, CANCEL, INFO, UPDATE\r\n") !=
                               std::string::npos);
        EXPECT_TRUE(answer->ends_with("\r\nContent-Length: 0\r\n\r\n")) << *answer;
        const std::string request = c.datagram;
        for (const std::string& line : SplitLines(request)) {
            if (line.starts_with("f:") || line.starts_with("From:") || line.starts_with("i:") ||
                line.starts_with("Call-ID:") || line.starts_with("CSeq:"))
                EXPECT_NE(std::string::npos, answer->find("\r\n" + line + "\r\n")) << line;
        }
        if (request.find("rport") != std::string::npos)
            EXPECT_NE(std::string::npos, answer->find("received=127.0.0.1")) << *answer;
        EXPECT_EQ(c.statusLine.ends_with("420 Bad Extension"),
                  answer->find("\r\nUnsupported: 100rel, foo\r\n") != std::string::npos)
            << *answer;
        if (!c.statusLine.ends_with("400 Bad Request"))
            EXPECT_NE(std::string::npos, answer->find(";tag=")) << *answer;
    }
}

// Once a stop has begun a new call gets no seat and is told to come back
// later; an INVITE of a call in hand still reaches its session. The stop cuts
// session 3's call and waits for it, which never ends here: these sessions
// never run.
TEST_F(DispatchTest, ANewCallWhileTheProgramStopsIsToldToComeBackLater)
{
    ASSERT_TRUE(tables.core.OpenSipSocket("127.0.0.1", 0));
    LoopbackPeer peer;
    std::jthread stop([&] { tables.core.StopSystem(); });
    ASSERT_TRUE(WaitFor([&] { return tables.QueueCounts() == std::array<int, 5>{1, 1, 1, 1, 1}; }));
    EXPECT_TRUE(tables.core.IsStopping());

    tables.Receive(Request("INVITE", kNewCall + "To: <sip:9000@127.0.0.1>\r\n"), "127.0.0.1", peer.Port());
    const auto answer = peer.Receive(2000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ("SIP/2.0 503 Service Unavailable", SplitLines(*answer).front());
    EXPECT_NE(std::string::npos, answer->find("\r\nRetry-After: 10\r\n")) << *answer;
    EXPECT_NE(std::string::npos, answer->find("\r\nCall-ID: new-call\r\n")) << *answer;
    EXPECT_EQ((std::array<int, 5>{1, 1, 1, 1, 1}), tables.QueueCounts());

    tables.Receive(Request("INVITE", kCallerDialog), "127.0.0.1", peer.Port());
    EXPECT_EQ((std::array<int, 5>{1, 1, 1, 2, 1}), tables.QueueCounts());
}

// No seat is reserved once a stop has begun, by a call, a schedule or the console.
TEST_F(DispatchTest, NoSeatIsReservedOnceAStopHasBegun)
{
    tables.SetAllIdle();
    ASSERT_EQ(0, tables.core.FindIdleHandleForPlanBroadcast("07"));
    tables.SetIdle(0);
    tables.core.StopSystem();
    EXPECT_EQ(-1, tables.core.FindIdleHandleForInvite("new-call", "new"));
    EXPECT_EQ(-1, tables.core.FindIdleHandleForPlanBroadcast("07"));
    EXPECT_EQ(-1, tables.core.FindIdleHandleForDirectBroadcast("07", DIRECT_GROUPS_BROADCAST));
}

// An ATA answers a 407 at once: its ACK and its INVITE with credentials
// arrive before the challenged session has run again. The INVITE must reach
// a session that serves it (here: challenged once more, as its credentials
// are made up), not the challenged one, which would drop it once the ACK
// had freed it.
TEST_F(DispatchTest, AnInviteRightBehindTheAckOfItsChallengeIsServed)
{
    const auto request = [](const std::string& method, int cseq, const std::string& extra) {
        return method + " sip:10@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK" + method +
               std::to_string(cseq) + "\r\nFrom: <sip:ata1@127.0.0.1>;tag=ata\r\nTo: <sip:10@127.0.0.1>\r\n"
               "Call-ID: quick-ata\r\nCSeq: " + std::to_string(cseq) + " " + method +
               "\r\nContact: <sip:ata1@127.0.0.1:5062>\r\n" + extra;
    };
    const std::string offer = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                              "m=audio 4000 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";
    const std::string body = "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(offer.size()) +
                             "\r\n\r\n" + offer;
    const auto runSessions = [&] {
        for (int seat = 0; seat < ConsoleTables::kSessions; ++seat)
            CallSessionProbe::HandleQueued(tables.Session(seat));
    };
    // The sessions send through their own harness's console.
    const auto challenges = [&] {
        int count = 0;
        for (const auto& harness : tables.harnesses) {
            for (const auto& datagram : harness->console.SentDatagrams())
                count += datagram.Message.starts_with("SIP/2.0 407 ") ? 1 : 0;
        }
        return count;
    };

    tables.Receive(request("INVITE", 1, body));
    runSessions();
    ASSERT_EQ(1, challenges());

    tables.Receive(request("ACK", 1, "Content-Length: 0\r\n\r\n"));
    tables.Receive(request("INVITE", 2,
                           "Proxy-Authorization: Digest username=\"ata1\", realm=\"127.0.0.1\", nonce=\"n\", "
                           "uri=\"sip:10@127.0.0.1\", response=\"00000000000000000000000000000000\"\r\n" +
                               body));
    runSessions();
    EXPECT_EQ(2, challenges());
    EXPECT_EQ((std::array<int, 5>{0, 0, 0, 0, 0}), tables.QueueCounts());
}

TEST_F(DispatchTest, ResponsesReachThePbxClientOnlyInItsDialogAndNeverA487)
{
    std::vector<std::string> sent;
    std::mutex sentLock;
    SipTimer timer(100, tables.core.GetZoneTime(), nullptr, {});
    RegisterClient::Wiring wiring;
    wiring.OnSend = [&](const std::string&, const std::string& message, int) {
        std::lock_guard guard(sentLock);
        sent.push_back(message);
    };
    wiring.Console = &tables.core;
    wiring.MiscInfo = &tables.core.GetMiscInfo();
    wiring.ZoneTime = &tables.core.GetZoneTime();
    wiring.SipTimer = &timer;
    auto owned = std::make_unique<RegisterClient>(REGISTER_CLIENT_ID_BASE + 5, wiring);
    RegisterClient& client = *owned;
    tables.core.SetRegisterClient(std::move(owned));
    PBX_INFO pbx;
    pbx.ServerIP = "127.0.0.9";
    pbx.ServerPort = 5070;
    pbx.UserName = "2001";
    pbx.UseState = true;
    tables.core.SetPbxInfo(pbx);
    tables.core.RegisterTimerTimer();
    client.ProcessEvents();
    EXPECT_TRUE(sent.empty()) << "no password, no registration";
    pbx.UserPassword = "pbx-secret";
    tables.core.SetPbxInfo(pbx);

    tables.core.RegisterTimerTimer();
    client.ProcessEvents();
    ASSERT_EQ(1u, sent.size());
    ASSERT_EQ(PBX_REGISTERING, tables.core.GetPbxInfo().RegisterState);
    const std::string dialog = "From: <sip:2001@127.0.0.9>;tag=" + client.GetDialogState().GetLocalTag() +
                               "\r\nTo: <sip:2001@127.0.0.9>;tag=pbx\r\nCall-ID: " +
                               client.GetDialogState().GetCallID() + "\r\n";
    const auto answer = [&](const std::string& statusLine) {
        tables.Receive(statusLine + "\r\nVia: SIP/2.0/UDP 127.0.0.1;branch=b\r\n" + dialog +
                           "CSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n",
                       "127.0.0.9", 5070);
        client.ProcessEvents();
    };
    // A registration still running is left alone by the next tick.
    tables.core.RegisterTimerTimer();
    client.ProcessEvents();
    EXPECT_EQ(1u, sent.size());

    answer("SIP/2.0 487 Request Terminated");
    EXPECT_EQ(PBX_REGISTERING, tables.core.GetPbxInfo().RegisterState);
    answer("SIP/2.0 200 OK");
    EXPECT_EQ(PBX_REGISTERED, tables.core.GetPbxInfo().RegisterState);
    client.Stop();
}

TEST_F(DispatchTest, SoundReportReplacesAConnectedStationsLevelOnlyFromItsOwnAddress)
{
    UaInfo station;
    station.UserInfo = "1001";
    station.CustomerNO = "1001";
    station.MediaAddr = "127.0.0.7";
    CallSessionProbe::SetUaInfo(tables.Session(1), 0, station);
    // What the console sees of a session is the copy refreshed after each change.
    tables.Session(1).UpdateCustomerInfo([](CallSessionCustomerInfo&) {});
    tables.core.SetStationSound("1001", "-2");
    tables.core.SetStationSound("1002", "-2");
    const auto report = [](const std::string& user, const std::string& body) {
        return "MESSAGE sip:9000@127.0.0.1 SIP/2.0\r\nFrom: <sip:" + user +
               "@127.0.0.7>;tag=m\r\nCall-ID: sound\r\nContent-Length: 20\r\n\r\n" + body + "\r\n";
    };

    struct Case {
        const char* name;
        std::string datagram;
        std::string remoteIP;
        std::string level1001;
        std::string level1002;
    };
    const Case cases[] = {
        {"from another host", report("1001", "[RV218]Sound=33"), "127.0.0.8", "-2", "-2"},
        {"without the prefix", report("1001", "Sound=33"), "127.0.0.7", "-2", "-2"},
        {"a station not connected here", report("1002", "[RV218]Sound=33"), "127.0.0.7", "-2", "-2"},
        {"a station without an entry", report("1003", "[RV218]Sound=33"), "127.0.0.7", "-2", "-2"},
        {"the station itself", report("1001", "[RV218]Sound= 47 "), "127.0.0.7", "47", "-2"},
        {"a later report", report("1001", "[RV218]Sound=-1"), "127.0.0.7", "-1", "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables.Receive(c.datagram, c.remoteIP);
        EXPECT_EQ(c.level1001, tables.core.GetStationSound("1001"));
        EXPECT_EQ(c.level1002, tables.core.GetStationSound("1002"));
        EXPECT_EQ("", tables.core.GetStationSound("1003"));
    }
}

// A new INVITE takes a seat only when its session may serve the caller: a
// trusted peer host, the PBX, or a caller whose credentials carry a nonce
// that this server issued to its address (a stale one too, which the session
// then tells it). Anyone else is challenged by the receive routine itself,
// with a nonce recorded for its address and no seat: a stranger's flood of
// INVITEs leaves every seat free and adds one nonce, not one a request.
TEST_F(DispatchTest, AStrangersInviteIsChallengedWithoutASeat)
{
    PrepareSeatRules();
    ZoneTimeData& clock = tables.core.GetZoneTime();
    LoopbackPeer peer;

    tables.SetAllIdle();
    tables.Receive(NewInvite("flood-0", ""), "127.0.0.1", peer.Port());
    const auto challenge = peer.Receive(2000);
    ASSERT_TRUE(challenge.has_value());
    EXPECT_EQ("SIP/2.0 407 Authorization Required", SplitLines(*challenge).front());
    const std::string challengeStart = "\r\nProxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"";
    const size_t at = challenge->find(challengeStart);
    ASSERT_NE(std::string::npos, at) << *challenge;
    const std::string nonce = challenge->substr(at + challengeStart.size(), 32);
    EXPECT_NE(std::string::npos, challenge->find("\", qop=\"auth\", algorithm=MD5\r\n", at)) << *challenge;
    EXPECT_NE(std::string::npos, challenge->find("\r\nCall-ID: flood-0\r\n"));
    EXPECT_EQ(NonceKeyCache::NonceState::Fresh, nonces.FindPubKey(nonce, "127.0.0.1"));
    EXPECT_EQ(0, SeatsTaken());
    EXPECT_EQ((std::array<int, 5>{0, 0, 0, 0, 0}), tables.QueueCounts());

    // A flood: every INVITE is challenged with the same nonce, none takes a seat.
    for (int index = 1; index <= 200; ++index) {
        tables.Receive(NewInvite("flood-" + std::to_string(index), ""), "127.0.0.1", peer.Port());
        const auto again = peer.Receive(2000);
        ASSERT_TRUE(again.has_value());
        ASSERT_NE(std::string::npos, again->find("nonce=\"" + nonce + "\"")) << *again;
    }
    EXPECT_EQ(1u, nonces.GetCount());
    EXPECT_EQ(0, SeatsTaken());
    EXPECT_EQ(0, Queued());

    nonces.AddPubKey("0123456789abcdef0123456789abcdef", "127.0.0.2");
    struct Case {
        const char* name;
        std::string address;
        std::string credentials;
        bool seated;
    };
    const Case cases[] = {
        {"a made-up nonce", "127.0.0.1", WithNonce("ffffffffffffffffffffffffffffffff"), false},
        {"a nonce issued to another address", "127.0.0.1", WithNonce("0123456789abcdef0123456789abcdef"), false},
        {"a disabled peer host", "127.0.0.9", "", false},
        {"the nonce issued to the caller", "127.0.0.1", WithNonce(nonce), true},
        {"a trusted peer host", "127.0.0.8", "", true},
        {"the PBX", "127.0.0.10", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables.SetAllIdle();
        const int queuedBefore = Queued();
        tables.Receive(NewInvite(std::string("case-") + c.name, c.credentials), c.address, peer.Port());
        EXPECT_EQ(c.seated ? 1 : 0, SeatsTaken());
        EXPECT_EQ(c.seated ? 1 : 0, Queued() - queuedBefore);
        if (!c.seated && c.address == "127.0.0.1") {
            const auto answer = peer.Receive(2000);
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(answer->starts_with("SIP/2.0 407 ")) << *answer;
        }
    }

    // Past its life the nonce is stale, and still takes a seat: the session tells the caller.
    clock.SetElapsedMs(clock.GetMilliseconds() + NonceKeyCache::NonceLifeSeconds * 1000);
    tables.FreeAllSeats();
    tables.Receive(NewInvite("stale", WithNonce(nonce)), "127.0.0.1", peer.Port());
    EXPECT_EQ(1, SeatsTaken());
}

// A nonce of ours is free for the asking, so it proves nothing: a caller
// that has not logged in holds one seat at a time, and after a wrong
// password it is challenged without a seat for the penalty time, then may
// try again. A caller whose password was accepted holds as many seats as it
// calls for. The PBX and a trusted peer host are never limited, not even
// after wrong passwords sent from their addresses.
TEST_F(DispatchTest, AStrangerWithOurNonceHoldsOneSeatAndNoneForAWhileAfterAWrongPassword)
{
    PrepareSeatRules();
    ZoneTimeData& clock = tables.core.GetZoneTime();
    LoopbackPeer peer;
    const std::string credentials = WithNonce(nonces.IssuePubKey("127.0.0.1"));
    // Whether the INVITE took a seat; the stranger's bear the credentials.
    const auto seated = [&](const std::string& callID, const std::string& address) {
        const int queuedBefore = Queued();
        tables.Receive(NewInvite(callID, address == "127.0.0.1" ? credentials : ""), address, peer.Port());
        return Queued() - queuedBefore == 1;
    };
    const auto strangerSeated = [&](const std::string& callID) { return seated(callID, "127.0.0.1"); };
    tables.FreeAllSeats();

    EXPECT_TRUE(strangerSeated("first"));
    // A flood while the first call is in hand.
    for (int index = 0; index < 50; ++index) {
        ASSERT_FALSE(strangerSeated("more-" + std::to_string(index)));
        ASSERT_EQ("SIP/2.0 407 Authorization Required", AnswerTo(peer));
    }
    EXPECT_EQ(1, SeatsTaken());

    // The first call's session found the password wrong and freed the seat.
    tables.core.CallerPasswordChecked("127.0.0.1", peer.Port(), false);
    tables.FreeAllSeats();
    clock.SetElapsedMs(clock.GetMilliseconds() + CallerSeatLimits::PenaltyMs - 1);
    EXPECT_FALSE(strangerSeated("penalised"));
    EXPECT_EQ("SIP/2.0 407 Authorization Required", AnswerTo(peer));
    EXPECT_EQ(0, SeatsTaken());
    clock.SetElapsedMs(clock.GetMilliseconds() + 1);
    EXPECT_TRUE(strangerSeated("again"));
    EXPECT_FALSE(strangerSeated("again, a second seat"));
    EXPECT_EQ("SIP/2.0 407 Authorization Required", AnswerTo(peer));

    // Its password accepted, the caller may hold every seat.
    tables.core.CallerPasswordChecked("127.0.0.1", peer.Port(), true);
    for (int seat = 2; seat <= ConsoleTables::kSessions; ++seat)
        EXPECT_TRUE(strangerSeated("proved-" + std::to_string(seat)));
    EXPECT_EQ(ConsoleTables::kSessions, SeatsTaken());

    for (const std::string trusted : {"127.0.0.10", "127.0.0.8"}) {
        SCOPED_TRACE(trusted);
        tables.FreeAllSeats();
        tables.core.CallerPasswordChecked(trusted, peer.Port(), false);
        for (int seat = 1; seat <= ConsoleTables::kSessions; ++seat)
            EXPECT_TRUE(seated(trusted + "-" + std::to_string(seat), trusted));
        EXPECT_EQ(ConsoleTables::kSessions, SeatsTaken());
    }
}

// The one seat of a caller that has not logged in is known by its call
// however long its Call-ID: held from the reservation (the From tag then the
// dialog's local tag) through the session's taking of the INVITE (then its
// remote tag), free once the session has let the call go.
TEST_F(DispatchTest, AStrangersSeatIsKnownByItsCallWhateverTheLengthOfItsCallID)
{
    PrepareSeatRules();
    LoopbackPeer peer;
    const std::string credentials = WithNonce(nonces.IssuePubKey("127.0.0.1"));
    const auto seated = [&](const std::string& callID) {
        const int queuedBefore = Queued();
        tables.Receive(NewInvite(callID, credentials), "127.0.0.1", peer.Port());
        return Queued() - queuedBefore == 1;
    };
    tables.FreeAllSeats();
    const std::string longCall(30'000, 'c');
    ASSERT_TRUE(seated(longCall));
    EXPECT_FALSE(seated("second"));
    EXPECT_EQ("SIP/2.0 407 Authorization Required", AnswerTo(peer));

    const int seat = [&] {
        for (int index = 0; index < ConsoleTables::kSessions; ++index) {
            if (tables.Session(index).GetDialog(CALLER_INDEX).GetCallID() == longCall)
                return index;
        }
        return -1;
    }();
    ASSERT_GE(seat, 0);
    tables.Session(seat).GetDialog(CALLER_INDEX).SetLocalTag("ours");
    tables.Session(seat).GetDialog(CALLER_INDEX).SetRemoteTag("t");
    EXPECT_FALSE(seated("third"));
    EXPECT_EQ("SIP/2.0 407 Authorization Required", AnswerTo(peer));

    tables.FreeAllSeats();
    EXPECT_TRUE(seated("fourth"));
}
