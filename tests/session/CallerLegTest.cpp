#include "CallerHarness.h"
#include "RtpBytes.h"
#include "StationAnswer.h"

#include "platform/Base64.h"
#include "session/BroadcastKind.h"
#include "sipstack/DigestCalc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

std::string NonceOf(const std::string& challenge)
{
    const size_t at = challenge.find("nonce=\"");
    return at == std::string::npos ? "" : challenge.substr(at + 7, 32);
}

// Without a nonce count as a caller that ignores qop answers, with one as a caller using qop "auth".
std::string Credentials(const std::string& user, const std::string& password, const std::string& nonce,
                        const std::string& nonceCount = "")
{
    const std::string uri = "sip:10@10.0.0.1";
    const std::string cnonce = nonceCount.empty() ? "" : "c" + nonceCount;
    const std::string qop = nonceCount.empty() ? "" : "auth";
    const std::string response = DigestCalcResponse(DigestCalcHA1("MD5", user, kServer, password, nonce, cnonce),
                                                    nonce, nonceCount, cnonce, qop, "INVITE", uri, "");
    std::string line = "Proxy-Authorization: Digest username=\"" + user + "\", realm=\"" + kServer + "\", nonce=\"" +
                       nonce + "\", uri=\"" + uri + "\", response=\"" + response + "\", algorithm=MD5";
    if (!nonceCount.empty())
        line += ", qop=auth, nc=" + nonceCount + ", cnonce=\"" + cnonce + "\"";
    return line + "\r\n";
}

} // namespace

TEST(CallerInviteTest, OfferAndAlarmAreCheckedBeforeAnyLookUp)
{
    struct Case {
        const char* name;
        std::string body;
        bool alarm;
        const char* address;
        const char* answer;
    };
    const Case cases[] = {
        {"alarm, no offer", "", true, kPeer, "SIP/2.0 404 Not Found"},
        {"PCMU only", Offer("0"), false, kPeer, "SIP/2.0 415 Codec unsupported."},
        {"alarm, peer host", Offer("8"), true, kPeer, "SIP/2.0 404 Not Found"},
        {"alarm, PBX", Offer("8"), true, kPbx, "SIP/2.0 404 Not Found"},
    };
    for (const Case& c : cases) {
        CallerHarness harness;
        harness.console.SetEarthquakeInProgress(c.alarm);
        harness.FromCaller(Invite("", c.body), c.address);
        EXPECT_EQ(std::vector<std::string>{c.answer}, harness.SentStartLines()) << c.name;
        // Nothing is known of the caller yet: the refusal holds no seat.
        EXPECT_TRUE(harness.session->IsIdle()) << c.name;
        EXPECT_EQ("", harness.session->GetCallerTimerAKey()) << c.name;
        // The refusal carries the caller's Via with where it came from, and the session's tag.
        EXPECT_NE(std::string::npos, harness.LastSent().find("\r\nVia: SIP/2.0/UDP 10.1.1.9:5060;"))
            << harness.LastSent();
        EXPECT_NE(std::string::npos, harness.LastSent().find("branch=z9hG4bKINVITE1")) << harness.LastSent();
        EXPECT_NE(std::string::npos, harness.LastSent().find("To: <sip:10@10.0.0.1>;tag=")) << c.name;
        // The caller's ACK finds nothing to free.
        harness.FromCaller(CallerRequest("ACK", 1), c.address);
        EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX)) << c.name;
    }
}

TEST(CallerInviteTest, APeerHostComesBeforeThePbxAndAGroupBeforeAStation)
{
    CallerHarness harness;
    PBX_INFO pbx;
    pbx.ServerIP = kPeer;
    harness.console.SetPbxInfo(pbx);
    // "301" is a station; making it a group too must still give a group broadcast.
    harness.Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES (?,?)", {"301", "301"});
    harness.FromCaller(CallerRequest("INVITE", 1, "", Offer("8 101"), "sip:301@10.0.0.1"));

    // Accepted as a peer host calling a group: 100, then the group's station is sent its volume and invited.
    EXPECT_EQ((std::vector<std::string>{"SIP/2.0 100 Trying", "MESSAGE sip:301@10.2.0.5:5060 SIP/2.0",
                                        "INVITE sip:301@10.2.0.5:5060 SIP/2.0"}),
              harness.SentStartLines());
    EXPECT_EQ(P2P_GROUPS_BROADCAST, harness.session->GetCustomerInfo().BroadcastKind);
    EXPECT_EQ(FLOW_P2P_INVITING, harness.session->GetFlow());
    EXPECT_EQ(PROCEEDING, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(CALL_OUT, harness.session->GetLegState(0));
    // The caller is named to the station by its From user.
    EXPECT_NE(std::string::npos, harness.LastSent().find("From: <sip:801@10.0.0.1:5060>;tag=")) << harness.LastSent();
    EXPECT_TRUE(harness.sleeps.empty());
    // The 100 has no To tag.
    const std::string trying = harness.console.SentDatagrams().front().Message;
    EXPECT_NE(std::string::npos, trying.find("\r\nTo: <sip:10@10.0.0.1>\r\n"));
}

TEST(CallerInviteTest, APeerHostDiallingNoUsableTargetIsRefused)
{
    for (const char* number : {"999", "10' OR '1'='1", "301'--"}) {
        CallerHarness harness;
        harness.FromCaller(CallerRequest("INVITE", 1, "", Offer("8 101"), std::string("sip:") + number + "@10.0.0.1"));
        EXPECT_EQ(std::vector<std::string>{"SIP/2.0 404 Not Found"}, harness.SentStartLines()) << number;
        EXPECT_EQ(0, harness.Reached("CallSession::GetDmzBroadcastData")) << number;
    }
}

// The station was found when the call came in but cannot be invited: the
// caller, already told 100 Trying, is refused, and no station is left ringing.
TEST(CallerInviteTest, APeerHostWhoseStationCannotBeInvitedIsRefusedAfterTrying)
{
    CallerHarness harness;
    harness.Database().Execute("UPDATE DeviceLists SET LocalPort='x' WHERE CustomerNO='301'");
    harness.FromCaller(CallerRequest("INVITE", 1, "", Offer("8 101"), "sip:301@10.0.0.1"));

    EXPECT_EQ((std::vector<std::string>{"SIP/2.0 100 Trying", "SIP/2.0 404 Not Found"}), harness.SentStartLines());
    EXPECT_EQ(1, harness.Reached("CallSession::SetUpStationLegs"));
    EXPECT_EQ(CALL_ERROR, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(IDLE, harness.session->GetLegState(0));
    harness.FromCaller(CallerRequest("ACK", 1));
    EXPECT_TRUE(harness.session->IsIdle());
}

TEST(CallerInviteTest, ThePbxIsAnsweredAtOnceAndItsAckStartsTheVoiceMenu)
{
    for (bool password : {true, false}) {
        CallerHarness harness;
        PBX_INFO pbx;
        pbx.ServerIP = kPbx;
        pbx.IvrInspect = password;
        harness.console.SetPbxInfo(pbx);
        harness.console.SetLanguage(password ? 0 : 1);
        harness.FromCaller(Invite(), kPbx);

        EXPECT_EQ((std::vector<std::string>{"SIP/2.0 100 Trying", "SIP/2.0 200 OK"}), harness.SentStartLines());
        EXPECT_EQ((std::vector<int>{100, 500, 500}), harness.sleeps);
        EXPECT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
        EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());
        const std::string ok = harness.LastSent();
        // The answer: the seat's caller port (seat 2), PCMA and telephone-event 101, at the Request-URI's host.
        EXPECT_NE(std::string::npos, ok.find("m=audio 13004 RTP/AVP 8 101\r\n")) << ok;
        EXPECT_NE(std::string::npos, ok.find("c=IN IP4 10.0.0.1\r\n")) << ok;
        EXPECT_NE(std::string::npos, ok.find("Contact: <sip:2@10.0.0.1:5060>\r\n")) << ok;
        EXPECT_NE(std::string::npos, ok.find("Content-Type: application/sdp\r\n")) << ok;

        harness.FromCaller(CallerRequest("ACK", 1), kPbx);
        EXPECT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
        EXPECT_EQ(password ? FLOW_IVR_PASSWORD : FLOW_IVR_TARGET, harness.session->GetFlow());
        EXPECT_EQ("", harness.session->GetCallerTimerAKey());
        // A second ACK changes nothing.
        harness.FromCaller(CallerRequest("ACK", 1), kPbx);
        EXPECT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
        EXPECT_EQ(password ? FLOW_IVR_PASSWORD : FLOW_IVR_TARGET, harness.session->GetFlow());
    }
}

// The challenge keeps nothing: one unauthenticated datagram must not hold a
// seat (five a second would keep every seat busy for pages and alarms). The
// seat is idle once the 407 has gone, and the caller's ACK finds no dialog.
TEST(CallerInviteTest, AnAccountIsChallengedWithoutKeepingTheSeatAndItsAnswerAccepted)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kAta);
    ASSERT_EQ(std::vector<std::string>{"SIP/2.0 407 Authorization Required"}, harness.SentStartLines());
    const std::string challenge = harness.LastSent();
    const std::string nonce = NonceOf(challenge);
    EXPECT_NE(std::string::npos,
              challenge.find("Proxy-Authenticate: Digest realm=\"10.0.0.1\", nonce=\"" + nonce +
                             "\", qop=\"auth\", algorithm=MD5\r\n"));
    // The From and To lines as received, the To with the session's tag.
    EXPECT_NE(std::string::npos, challenge.find("\r\nFrom: \"Front desk\" <sip:801@10.1.1.9>;tag=ct\r\n"));
    EXPECT_NE(std::string::npos, challenge.find("\r\nTo: <sip:10@10.0.0.1>;tag="));
    EXPECT_NE(std::string::npos, challenge.find("\r\nCall-ID: " + std::string(kCallID) + "\r\n")) << challenge;
    EXPECT_TRUE(harness.session->IsIdle());
    EXPECT_EQ("", harness.session->GetDialog(CALLER_INDEX).GetCallID());
    EXPECT_EQ("", harness.session->GetCallerTimerAKey());
    harness.FromCaller(CallerRequest("ACK", 1), kAta);
    EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(1u, harness.SentStartLines().size());

    // The same answer from another address is challenged again.
    harness.ClearSent();
    Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
    harness.FromCaller(Invite(Credentials("ata1", "secret", nonce)), "10.1.1.31");
    EXPECT_EQ(std::vector<std::string>{"SIP/2.0 407 Authorization Required"}, harness.SentStartLines());
    harness.FromCaller(CallerRequest("ACK", 1), "10.1.1.31");

    // From the address the nonce was given to, a wrong password is challenged and the right one accepted.
    for (const char* password : {"wrong", "secret"}) {
        harness.ClearSent();
        harness.reports.Clear();
        Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
        harness.FromCaller(Invite(Credentials("ata1", password, nonce)), kAta);
        if (std::string(password) == "wrong") {
            EXPECT_EQ(std::vector<std::string>{"SIP/2.0 407 Authorization Required"}, harness.SentStartLines());
            harness.FromCaller(CallerRequest("ACK", 1), kAta);
            continue;
        }
        // Accepted: 100, the account's row, group "10" found, 100 again and its station invited.
        EXPECT_EQ((std::vector<std::string>{"SIP/2.0 100 Trying", "SIP/2.0 100 Trying",
                                            "MESSAGE sip:301@10.2.0.5:5060 SIP/2.0",
                                            "INVITE sip:301@10.2.0.5:5060 SIP/2.0"}),
                  harness.SentStartLines());
        EXPECT_EQ(ATA_GROUPS_BROADCAST, harness.session->GetCustomerInfo().BroadcastKind);
        // The station sees the account that logged in, not the name the caller claims.
        EXPECT_NE(std::string::npos, harness.LastSent().find("From: <sip:ata1@10.0.0.1:5060>;tag="))
            << harness.LastSent();
    }
}

// The receive routine gives a caller it cannot trust by address one seat at
// a time until a session has accepted its password: every verdict on a
// password is told to the console with the caller's address; a nonce of ours
// without a response is a wrong password. A request without a nonce of ours
// (no credentials, no nonce, or one that was not given to the caller), or with
// the right answer on a stale or already used nonce (which a copy of another's
// request also has) is challenged without a verdict.
TEST(CallerInviteTest, TheConsoleIsToldEveryVerdictOnACallersPassword)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kAta);
    const std::string nonce = NonceOf(harness.LastSent());
    using Verdicts = std::vector<std::pair<std::string, bool>>;
    struct Case {
        const char* name;
        std::string credentials;
        std::string address;
        Verdicts told;
    };
    const Case cases[] = {
        {"no credentials", "", kAta, {}},
        {"the nonce of another address", Credentials("ata1", "secret", nonce), "10.1.1.31", {}},
        {"a wrong password", Credentials("ata1", "wrong", nonce), kAta, {{kAta, false}}},
        // Our nonce with no response proves no password either: without a verdict a stranger
        // takes a seat with every such INVITE and never meets the penalty.
        {"our nonce and an empty response",
         "Proxy-Authorization: Digest username=\"ata1\", realm=\"" + std::string(kServer) + "\", nonce=\"" + nonce +
             "\", uri=\"sip:10@10.0.0.1\", response=\"\", algorithm=MD5\r\n",
         kAta,
         {{kAta, false}}},
        {"our nonce and no response",
         "Proxy-Authorization: Digest username=\"ata1\", realm=\"" + std::string(kServer) + "\", nonce=\"" + nonce +
             "\", uri=\"sip:10@10.0.0.1\", algorithm=MD5\r\n",
         kAta,
         {{kAta, false}}},
        {"credentials without a nonce",
         "Proxy-Authorization: Digest username=\"ata1\", realm=\"" + std::string(kServer) +
             "\", uri=\"sip:10@10.0.0.1\", response=\"\", algorithm=MD5\r\n",
         kAta,
         {}},
        {"an account that does not exist", Credentials("ata9", "secret", nonce), kAta, {{kAta, false}}},
        {"the right password", Credentials("ata1", "secret", nonce), kAta, {{kAta, true}}},
        {"the same answer sent again", Credentials("ata1", "secret", nonce), kAta, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = harness.console.PasswordChecks().size();
        Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
        harness.FromCaller(Invite(c.credentials), c.address);
        const Verdicts checks = harness.console.PasswordChecks();
        EXPECT_EQ(c.told, Verdicts(checks.begin() + static_cast<std::ptrdiff_t>(before), checks.end()));
    }
    // The verdict names the port too: another port of the address is another caller.
    Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
    harness.FromCaller(Invite(Credentials("ata1", "wrong", nonce)), kAta, 5072);
    EXPECT_EQ(5072, harness.console.PasswordCheckPorts().back());


    CallerHarness later;
    later.FromCaller(Invite(), kAta);
    const std::string staleNonce = NonceOf(later.LastSent());
    later.zone.SetElapsedMs(later.zone.GetMilliseconds() + NonceKeyCache::NonceLifeSeconds * 1000);
    Probe::SetLegState(*later.session, CALLER_INDEX, INCOMING);
    later.FromCaller(Invite(Credentials("ata1", "secret", staleNonce)), kAta);
    EXPECT_NE(std::string::npos, later.LastSent().find("stale=true")) << later.LastSent();
    EXPECT_TRUE(later.console.PasswordChecks().empty());
}

// Past its life a nonce of ours is stale: the right password is challenged
// with a new nonce marked stale=true, which the caller answers without asking
// its user; a wrong one gets a plain challenge. A nonce counts for five
// minutes, so an answer some seconds late is still served.
TEST(CallerInviteTest, AnAccountWithAnExpiredNonceIsToldItIsStaleAndALateAnswerServed)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kAta);
    const std::string nonce = NonceOf(harness.LastSent());
    EXPECT_EQ(std::string::npos, harness.LastSent().find("stale"));
    harness.FromCaller(CallerRequest("ACK", 1), kAta);
    const auto advanceSeconds = [&](int64_t seconds) {
        harness.zone.SetElapsedMs(harness.zone.GetMilliseconds() + seconds * 1000);
        harness.nonceCache.PubKeyTimeOut();
    };
    advanceSeconds(NonceKeyCache::NonceLifeSeconds);

    std::string newNonce;
    for (const char* password : {"wrong", "secret"}) {
        SCOPED_TRACE(password);
        harness.ClearSent();
        Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
        harness.FromCaller(Invite(Credentials("ata1", password, nonce)), kAta);
        ASSERT_EQ(std::vector<std::string>{"SIP/2.0 407 Authorization Required"}, harness.SentStartLines());
        const std::string challenge = harness.LastSent();
        newNonce = NonceOf(challenge);
        EXPECT_NE(nonce, newNonce);
        const bool stale = std::string(password) == "secret";
        EXPECT_EQ(stale, challenge.find("Proxy-Authenticate: Digest realm=\"10.0.0.1\", nonce=\"" + newNonce +
                                        "\", qop=\"auth\", stale=true, algorithm=MD5\r\n") != std::string::npos)
            << challenge;
        EXPECT_TRUE(harness.session->IsIdle());
        harness.FromCaller(CallerRequest("ACK", 1), kAta);
    }

    advanceSeconds(6);
    harness.ClearSent();
    Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
    harness.FromCaller(Invite(Credentials("ata1", "secret", newNonce)), kAta);
    ASSERT_FALSE(harness.SentStartLines().empty());
    EXPECT_EQ("SIP/2.0 100 Trying", harness.SentStartLines().front());
    EXPECT_EQ(ATA_GROUPS_BROADCAST, harness.session->GetCustomerInfo().BroadcastKind);
}

// An account's INVITE copied off the wire and sent again from its address
// (another port) takes no seat: its credentials are right, so it is told
// its nonce is stale, with a new one that only the account can answer. An
// account that counts its uses of a nonce (qop) calls again on the same
// nonce with a higher count; one that ignores qop answers the new nonce.
TEST(CallerInviteTest, ACopiedAccountInviteIsToldStaleWhileTheAccountCallsAgain)
{
    struct Case {
        const char* name;
        std::vector<std::string> genuineCounts; // the account's calls on one nonce ("" without qop)
        std::string copiedCount;
    };
    const Case cases[] = {
        {"without qop", {""}, ""},
        {"with qop, the same count", {"00000001", "00000002"}, "00000002"},
        {"with qop, a lower count", {"00000001", "00000002"}, "00000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallerHarness harness;
        harness.FromCaller(Invite(), kAta);
        const std::string nonce = NonceOf(harness.LastSent());
        harness.FromCaller(CallerRequest("ACK", 1), kAta);
        const auto callFrom = [&](const std::string& credentials, int port) {
            harness.ClearSent();
            Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
            harness.FromCaller(Invite(credentials), kAta, port);
            return harness.SentStartLines();
        };
        for (const std::string& count : c.genuineCounts) {
            const auto answers = callFrom(Credentials("ata1", "secret", nonce, count), 5060);
            ASSERT_FALSE(answers.empty());
            EXPECT_EQ("SIP/2.0 100 Trying", answers.front()) << count;
        }

        EXPECT_EQ(std::vector<std::string>{"SIP/2.0 407 Authorization Required"},
                  callFrom(Credentials("ata1", "secret", nonce, c.copiedCount), 5070));
        const std::string challenge = harness.LastSent();
        const std::string newNonce = NonceOf(challenge);
        EXPECT_NE(nonce, newNonce);
        EXPECT_NE(std::string::npos, challenge.find("\", qop=\"auth\", stale=true, algorithm=MD5\r\n")) << challenge;
        EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX)); // the copy holds no seat

        const auto answers = callFrom(Credentials("ata1", "secret", newNonce), 5060);
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ("SIP/2.0 100 Trying", answers.front());
        EXPECT_EQ(ATA_GROUPS_BROADCAST, harness.session->GetCustomerInfo().BroadcastKind);
    }
}

TEST(CallerInviteTest, AnAccountThatCannotBeLoadedAfterItsLoginIsRefused)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kAta);
    const std::string nonce = NonceOf(harness.LastSent());
    harness.FromCaller(CallerRequest("ACK", 1), kAta);
    // The row is there for the password check but its volume cannot be read.
    harness.Database().Execute("DROP TABLE AtaList");
    harness.Database().Execute("CREATE TABLE AtaList (CustomerNO VARCHAR, CustomerPwd VARCHAR, UseState BOOL)");
    harness.Database().Execute("INSERT INTO AtaList VALUES (?,?,?)", {"ata1", Base64Encode("secret"), "true"});
    harness.ClearSent();
    Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);

    harness.FromCaller(Invite(Credentials("ata1", "secret", nonce)), kAta);

    EXPECT_EQ((std::vector<std::string>{"SIP/2.0 100 Trying", "SIP/2.0 404 Not Found"}), harness.SentStartLines());
    EXPECT_EQ(CALL_ERROR, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(1, harness.Reached("CallSession::GetCallerDataByUsername"));
}

TEST(CallerInviteTest, AnInjectionShapedUserNameIsRefusedAndChangesNothing)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kAta);
    const std::string nonce = NonceOf(harness.LastSent());
    harness.FromCaller(CallerRequest("ACK", 1), kAta);
    const std::string before = harness.AccountsText();
    // Pasted into the statement these would choose their own password row, or drop the table.
    const std::string names[] = {
        "x' UNION SELECT '" + Base64Encode("mine") + "','true' --",
        "x'; DROP TABLE AtaList; --",
        "ata1' --",
    };
    for (const std::string& name : names) {
        harness.ClearSent();
        Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
        harness.FromCaller(Invite(Credentials(name, "mine", nonce)), kAta);
        EXPECT_EQ(std::vector<std::string>{"SIP/2.0 407 Authorization Required"}, harness.SentStartLines()) << name;
        harness.FromCaller(CallerRequest("ACK", 1), kAta);
        EXPECT_EQ(before, harness.AccountsText()) << name;
    }
}

TEST(CallerInviteTest, ARetransmittedInviteGetsNoAnswer)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kAta);
    const std::string nonce = NonceOf(harness.LastSent());
    harness.FromCaller(CallerRequest("ACK", 1), kAta);
    Probe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
    harness.FromCaller(Invite(Credentials("ata1", "secret", nonce)), kAta);
    Probe::SetLegState(*harness.session, CALLER_INDEX, PROCEEDING);
    harness.ClearSent();
    harness.FromCaller(Invite(Credentials("ata1", "secret", nonce)), kAta);
    EXPECT_TRUE(harness.SentStartLines().empty());
}

TEST(CallerCodecTest, TheFirstEnabledCodecOfTheOrderIsChosen)
{
    struct Case {
        int switches; // bit 0 PCMA, 1 PCMU, 2 G.729, 3 G.723
        const char* payloads;
        bool chosen;
        int payload;
        int pcma, pcmu, g729, g723;
    };
    const Case cases[] = {
        {1, "0 8", true, 8, 1, 0, 0, 0},   {1, "0", false, 0, 0, 0, 0, 0},    {15, "18 4 8", true, 4, 1, 0, 1, 1},
        {3, "0 8", true, 8, 1, 1, 0, 0},   {2, "0 8", true, 0, 0, 1, 0, 0},   {1, "8 101", true, 8, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CallerHarness harness;
        harness.audioInfo.SetPCMA(c.switches & 1 ? 1 : 0);
        harness.audioInfo.SetPCMU(c.switches & 2 ? 1 : 0);
        harness.audioInfo.SetG729(c.switches & 4 ? 1 : 0);
        harness.audioInfo.SetG723(c.switches & 8 ? 1 : 0);
        const std::string label = std::to_string(c.switches) + " / " + c.payloads;
        EXPECT_EQ(c.chosen, Probe::CompareCodecRecv183ForCaller(*harness.session, Offer(c.payloads))) << label;
        const SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
        if (c.chosen) {
            EXPECT_EQ(c.payload, caller.GetPayloadType()) << label;
            EXPECT_EQ("10.1.1.9", caller.GetRemoteRtpAddress()) << label;
            EXPECT_EQ(4000, caller.GetRemoteRtpPort()) << label;
        }
        EXPECT_EQ(c.pcma, caller.GetPCMA()) << label;
        EXPECT_EQ(c.pcmu, caller.GetPCMU()) << label;
        EXPECT_EQ(c.g729, caller.GetG729()) << label;
        EXPECT_EQ(c.g723, caller.GetG723()) << label;
    }
    CallerHarness harness;
    EXPECT_FALSE(Probe::CompareCodecRecv183ForCaller(*harness.session, "m=audio x RTP/AVP 8\r\n"));
}

// The answer mirrors the offer's direction (RFC 3264 section 6.1).
TEST(CallerDialogTest, AReInviteIsAnsweredWithTheMirroredDirection)
{
    struct Case {
        std::string body;
        const char* connection;
        const char* direction;
    };
    const Case cases[] = {
        {Offer("8", "a=sendrecv\r\n"), "c=IN IP4 10.0.0.1\r\n", "a=sendrecv\r\n"},
        {Offer("8"), "c=IN IP4 10.0.0.1\r\n", "a=sendrecv\r\n"},
        {"v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 4000 RTP/AVP 8\r\n", "c=IN IP4 0.0.0.0\r\n", "a=recvonly\r\n"},
        {Offer("8", "a=sendonly\r\n"), "c=IN IP4 0.0.0.0\r\n", "a=recvonly\r\n"},
        {Offer("8", "a=inactive\r\n"), "c=IN IP4 0.0.0.0\r\n", "a=inactive\r\n"},
        {Offer("8", "a=recvonly\r\n"), "c=IN IP4 10.0.0.1\r\n", "a=sendonly\r\n"},
        // An attribute that only mentions a direction is none.
        {Offer("8", "a=x-note:a=sendonly\r\n"), "c=IN IP4 10.0.0.1\r\n", "a=sendrecv\r\n"},
    };
    for (const Case& c : cases) {
        CallerHarness harness;
        harness.ConnectPbxCaller();
        harness.ClearSent();
        harness.FromCaller(CallerRequest("INVITE", 2, "", c.body), kPbx);
        ASSERT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines()) << c.body;
        const std::string answer = harness.LastSent();
        EXPECT_NE(std::string::npos, answer.find(c.connection)) << answer;
        EXPECT_TRUE(answer.ends_with(c.direction)) << answer;
        EXPECT_NE(std::string::npos, answer.find("CSeq: 2 INVITE\r\n")) << answer;
        EXPECT_EQ(std::string::npos, answer.find("Record-Route")) << answer;
        EXPECT_EQ(2, harness.session->GetDialog(CALLER_INDEX).GetRemoteCSeq());
        EXPECT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
    }
}

TEST(CallerDialogTest, DigitsComeByInfoAndByTelephoneEvents)
{
    struct Case {
        const char* contentType;
        const char* body;
        const char* digit; // "" none
    };
    const Case cases[] = {
        {"application/dtmf", "5", "5"},
        {"application/dtmf", "55", ""},
        {"application/dtmf-relay", "Signal=5\r\nDuration=160", "5"},
        {"application/dtmf-relay", "Signal= #\r\nDuration=160", "#"},
        {"application/dtmf-relay", "Duration=160", ""},
        {"text/plain", "5", ""},
    };
    for (const Case& c : cases) {
        CallerHarness harness;
        harness.ConnectPbxCaller();
        harness.ClearSent();
        harness.reports.Clear();
        const std::string info =
            CallerRequest("INFO", 2, std::string("Content-Type: ") + c.contentType + "\r\n", c.body);
        harness.FromCaller(info, kPbx);
        harness.FromCaller(info, kPbx); // a retransmission: answered, its digit not taken again
        EXPECT_EQ((std::vector<std::string>{"SIP/2.0 200 OK", "SIP/2.0 200 OK"}), harness.SentStartLines()) << c.body;
        EXPECT_NE(std::string::npos, harness.LastSent().find("CSeq: 2 INFO\r\n"));
        EXPECT_NE(std::string::npos, harness.LastSent().find("To: <sip:10@10.0.0.1>;tag="));
        const bool digit = *c.digit != '\0';
        EXPECT_EQ(digit ? 1 : 0, harness.MenuKeysTaken()) << c.body;
        if (digit)
            EXPECT_TRUE(harness.reports.HasMessage(std::string("Caller INFO DTMF ID:") + c.digit)) << c.body;
    }
    CallerHarness harness;
    harness.ConnectPbxCaller();
    harness.Handle(CALLER_RFC2833_EVENT, "", "", 11);
    EXPECT_TRUE(harness.reports.HasMessage("Caller RFC2833  EVENT ID:#"));
    EXPECT_EQ(1, harness.MenuKeysTaken());
}

TEST(CallerDialogTest, AByeInTheVoiceMenuFreesTheCallerWithoutALogRow)
{
    CallerHarness harness;
    harness.ConnectPbxCaller();
    harness.ClearSent();
    harness.FromCaller(CallerRequest("BYE", 2), kPbx);
    ASSERT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines());
    const std::string ok = harness.LastSent();
    EXPECT_NE(std::string::npos, ok.find("\r\nFrom: \"Front desk\" <sip:801@10.1.1.9>;tag=ct\r\n")) << ok;
    EXPECT_NE(std::string::npos, ok.find("To: <sip:10@10.0.0.1>;tag=")) << ok;
    EXPECT_NE(std::string::npos, ok.find("CSeq: 2 BYE\r\n")) << ok;
    EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());
    EXPECT_TRUE(harness.Database().Query("select LogID from BroadcastLog").empty());
    // A BYE of another dialog is not answered.
    harness.ClearSent();
    harness.FromCaller(CallerRequest("BYE", 3), kPbx);
    EXPECT_TRUE(harness.SentStartLines().empty());
}

TEST(CallerDialogTest, AByeDuringALiveBroadcastKeepsTheStationsForTheEndMusic)
{
    CallerHarness harness;
    harness.ConnectPbxCaller();
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");
    Probe::SetFlow(*harness.session, FLOW_P2P_LIVE);
    harness.ClearSent();
    harness.FromCaller(CallerRequest("BYE", 2), kPbx);
    EXPECT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines());
    EXPECT_EQ(CONNECTED, harness.session->GetLegState(0));
    EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_P2P_END_MUSIC, harness.session->GetFlow());
    EXPECT_EQ(1u, harness.Database().Query("select LogID from BroadcastLog").size());
}

TEST(CallerDialogTest, ACancelIsAnsweredAndReleasesEveryStation)
{
    for (CALL_STATE callerState : {PROCEEDING, ALERTING}) {
        CallerHarness harness;
        harness.ConnectPbxCaller();
        Probe::SetLegState(*harness.session, CALLER_INDEX, callerState);
        harness.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
        Probe::InviteStation(*harness.session, 0);
        Probe::SetLegState(*harness.session, 0, ALERTING);
        harness.PrepareStationLeg(1, "302", "10.2.0.6", 5060);
        harness.session->GetDialog(1).SetRemoteTarget("sip:302@10.2.0.6:5060");
        Probe::SetLegState(*harness.session, 1, CONNECTED);
        harness.console.SetStationSound("302", "-2");
        harness.ClearSent();

        harness.FromCaller(CallerRequest("CANCEL", 1), kPbx);

        EXPECT_EQ((std::vector<std::string>{"SIP/2.0 200 OK", "SIP/2.0 487 Request Terminated",
                                            "CANCEL sip:301@10.2.0.5:5060 SIP/2.0", "BYE sip:302@10.2.0.6:5060 SIP/2.0"}),
                  harness.SentStartLines());
        const std::string ok = harness.console.SentDatagrams().front().Message;
        EXPECT_NE(std::string::npos, ok.find("\r\nTo: <sip:10@10.0.0.1>\r\n")) << ok;
        EXPECT_NE(std::string::npos, ok.find("CSeq: 1 CANCEL\r\n")) << ok;
        EXPECT_EQ(TERMINATED, harness.session->GetLegState(CALLER_INDEX));
        EXPECT_EQ(CANCELLING, harness.session->GetLegState(0));
        EXPECT_EQ(DISCONNECTING, harness.session->GetLegState(1));
        EXPECT_TRUE(harness.console.StationSounds().empty());
        EXPECT_EQ(std::to_string(SessionHarness::kTick) + "IN", harness.session->GetCallerTimerAKey());
        harness.FromCaller(CallerRequest("ACK", 1), kPbx);
        EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX));
    }
}

// The PBX's CANCEL crosses the session's 200 (or comes after the ACK): the
// INVITE already has its final answer, so the CANCEL is answered and ends
// nothing (RFC 3261 section 9.2); the call goes on and its BYE is answered.
TEST(CallerDialogTest, ACancelAfterThe200IsAnsweredAndLeavesTheCall)
{
    for (const bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged ? "after the ACK" : "crossing the 200");
        CallerHarness harness;
        harness.FromCaller(Invite(), kPbx);
        ASSERT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
        if (acknowledged)
            harness.FromCaller(CallerRequest("ACK", 1), kPbx);
        harness.ClearSent();

        harness.FromCaller(CallerRequest("CANCEL", 1), kPbx);
        EXPECT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines());
        EXPECT_NE(std::string::npos, harness.LastSent().find("CSeq: 1 CANCEL\r\n")) << harness.LastSent();
        EXPECT_EQ(acknowledged ? CONNECTED : CONNECTING, harness.session->GetLegState(CALLER_INDEX));

        harness.FromCaller(CallerRequest("ACK", 1), kPbx);
        EXPECT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
        harness.ClearSent();
        harness.FromCaller(CallerRequest("BYE", 2), kPbx);
        EXPECT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines());
    }
}

// A re-INVITE that moves the caller's media (a PBX leaving the media path, a
// transfer): the caller's RTP from the new address is taken, not dropped as
// foreign, and the session's audio goes there. A hold offer moves nothing.
TEST(CallerDialogTest, AReInviteThatMovesTheCallersMediaIsFollowed)
{
    CallerHarness harness;
    harness.ConnectPbxCaller();
    const std::string moved = "v=0\r\no=- 1 2 IN IP4 10.1.1.50\r\ns=-\r\nc=IN IP4 10.1.1.50\r\nt=0 0\r\n"
                              "m=audio 6000 RTP/AVP 8 101\r\na=rtpmap:8 PCMA/8000\r\n"
                              "a=rtpmap:101 telephone-event/8000\r\n";
    harness.ClearSent();
    harness.FromCaller(CallerRequest("INVITE", 2, "Content-Type: application/sdp\r\n", moved), kPbx);
    ASSERT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines());

    std::string rtp = {'\x80', '\x08', '\x00', '\x01', '\x00', '\x00', '\x00', '\xa0', '\x11', '\x22', '\x33', '\x44'};
    rtp += std::string(160, '\xd5');
    Probe::UdpReadDataFromCaller(*harness.session, "10.1.1.50", 6000, rtp);
    EXPECT_EQ(0, harness.session->GetForeignRtpCount(CALLER_INDEX));
    const SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
    EXPECT_EQ("10.1.1.50", caller.GetRemoteRtpAddress());
    EXPECT_EQ(6000, caller.GetRemoteRtpPort());

    harness.FromCaller(CallerRequest("INVITE", 3, "", "v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 4000 RTP/AVP 8\r\n"), kPbx);
    EXPECT_EQ("10.1.1.50", caller.GetRemoteRtpAddress());
    EXPECT_EQ(6000, caller.GetRemoteRtpPort());
}

// A refresh keeps the caller's SDP session (RFC 3264 section 8): its answer
// is the first answer again, and the caller's latched RTP stays where its
// first packet showed it. A hold raises the version by one.
TEST(CallerDialogTest, ARefreshIsAnsweredWithTheFirstAnswer)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kPbx);
    const std::vector<std::string> first = harness.SentStartLines();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ("SIP/2.0 200 OK", first.back());
    const auto body = [](const std::string& message) { return message.substr(message.find("\r\n\r\n") + 4); };
    const std::string answer = body(harness.LastSent());
    harness.FromCaller(CallerRequest("ACK", 1), kPbx);
    std::string rtp = {'\x80', '\x08', '\x00', '\x01', '\x00', '\x00', '\x00', '\xa0', '\x11', '\x22', '\x33', '\x44'};
    rtp += std::string(160, '\xd5');
    Probe::UdpReadDataFromCaller(*harness.session, kPeer, 40000, rtp);
    ASSERT_EQ(40000, harness.session->GetDialog(CALLER_INDEX).GetRemoteRtpPort());

    for (const char* method : {"INVITE", "UPDATE"}) {
        harness.ClearSent();
        harness.FromCaller(CallerRequest(method, std::string(method) == "INVITE" ? 2 : 3,
                                         "Content-Type: application/sdp\r\n", Offer("8 101")),
                           kPbx);
        ASSERT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines()) << method;
        EXPECT_EQ(answer, body(harness.LastSent())) << method;
        EXPECT_EQ(40000, harness.session->GetDialog(CALLER_INDEX).GetRemoteRtpPort()) << method;
    }
    harness.ClearSent();
    harness.FromCaller(CallerRequest("INVITE", 4, "Content-Type: application/sdp\r\n", Offer("8 101", "a=sendonly\r\n")),
                       kPbx);
    const std::string held = body(harness.LastSent());
    const std::regex origin("o=- ([0-9]+) ([0-9]+) ");
    std::smatch was;
    std::smatch now;
    ASSERT_TRUE(std::regex_search(answer, was, origin)) << answer;
    ASSERT_TRUE(std::regex_search(held, now, origin)) << held;
    EXPECT_EQ(was[1], now[1]);
    EXPECT_EQ(std::stoull(was[2]) + 1, std::stoull(now[2]));
}

// The RTP-loss rule: every connected caller is lost after the configured
// time without RTP; a peer host or account caller that has sent no RTP at
// all is lost after SilentCallerSeconds (a forged address never speaks),
// while one that was sending keeps the long limit.
TEST(CallerDialogTest, ASilentPeerCallerIsLostSoonerThanOneThatStoppedSending)
{
    struct Case {
        const char* name;
        int flow;
        bool sentRtp;
        int64_t secondsSinceLastRtp;
        bool lost;
    };
    const Case cases[] = {
        {"silent peer caller at 20 s", FLOW_P2P_PROMPT_MUSIC, false, 20, false},
        {"silent peer caller at 21 s", FLOW_P2P_PROMPT_MUSIC, false, 21, true},
        {"silent peer caller, live", FLOW_P2P_LIVE, false, 21, true},
        {"peer caller that was sending, 21 s ago", FLOW_P2P_LIVE, true, 21, false},
        {"peer caller that was sending, 181 s ago", FLOW_P2P_LIVE, true, 181, true},
        {"silent PBX caller in the voice menu", FLOW_IVR_TARGET, false, 21, false},
        {"silent PBX caller after the limit", FLOW_IVR_LIVE, false, 181, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallerHarness harness;
        harness.ConnectPbxCaller();
        Probe::SetFlow(*harness.session, c.flow);
        SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
        if (c.sentRtp)
            caller.IncReceivedPackets();
        caller.SetLastRtpTime(1000);
        EXPECT_EQ(c.lost, harness.session->IsCallerRtpLost(1000 + c.secondsSinceLastRtp, 180));
    }
    CallerHarness idle;
    EXPECT_FALSE(idle.session->IsCallerRtpLost(10'000, 180));
}

// A flood of telephone events (each with a later timestamp, so each a new
// key press) must not grow the session's queue without bound: the events
// beyond MaxPendingToneEvents are dropped and counted, and once the session
// has taken the queued ones, new key presses are queued again.
TEST(CallerDialogTest, AFloodOfTelephoneEventsIsBoundedAndCounted)
{
    CallerHarness harness;
    harness.ConnectPbxCaller();
    const int before = harness.session->GetQueueCount();
    const auto keyPress = [&](uint32_t number) {
        Probe::UdpReadDataFromCaller(*harness.session, "10.1.1.9", 4000,
                                     RtpBytes(101, static_cast<uint16_t>(number), 1000 + 160 * number,
                                              std::string("\x05\x0a\x00\xa0", 4)));
    };
    for (uint32_t number = 0; number < 100; ++number)
        keyPress(number);

    EXPECT_EQ(before + CallSession::MaxPendingToneEvents, harness.session->GetQueueCount());
    EXPECT_EQ(100 - CallSession::MaxPendingToneEvents, harness.session->GetDroppedToneEventCount());

    for (int taken = 0; taken < CallSession::MaxPendingToneEvents; ++taken)
        harness.Handle(CALLER_RFC2833_EVENT, "", "", 5);
    keyPress(100);
    EXPECT_EQ(before + CallSession::MaxPendingToneEvents + 1, harness.session->GetQueueCount());
    EXPECT_EQ(100 - CallSession::MaxPendingToneEvents, harness.session->GetDroppedToneEventCount());
}

TEST(CallerDialogTest, RequestsToTheCallerHaveAWellFormedRequestUri)
{
    CallerHarness harness;
    harness.ConnectPbxCaller();
    SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
    caller.IncLocalCSeq();
    caller.NewBranch();
    harness.ClearSent();
    Probe::SendCancelToCaller(*harness.session);
    Probe::SendByeToCaller(*harness.session);
    EXPECT_EQ((std::vector<std::string>{"CANCEL sip:801@10.1.1.9 SIP/2.0", "BYE sip:801@10.1.1.9:5060 SIP/2.0"}),
              harness.SentStartLines());
    const std::string bye = harness.LastSent();
    EXPECT_NE(std::string::npos, bye.find("\r\nVia: SIP/2.0/UDP 10.0.0.1:5060;branch=")) << bye;
    EXPECT_NE(std::string::npos, bye.find("\r\nTo: \"Front desk\" <sip:801@10.1.1.9>;tag=ct\r\n")) << bye;
    EXPECT_NE(std::string::npos, bye.find("CSeq: 1 BYE\r\n")) << bye;
    EXPECT_EQ(std::string::npos, bye.find("Route:")) << bye;
    // The caller's 200 for that BYE frees the leg once it is waiting for it.
    Probe::SetLegState(*harness.session, CALLER_INDEX, DISCONNECTING);
    harness.Handle(SIP_RESPONSE_EVENT, kCallID, kPbx, 5060,
                   "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1:5060;branch=x\r\nFrom: <sip:10@10.0.0.1>;tag=" +
                       caller.GetLocalTag() + "\r\nTo: <sip:801@10.1.1.9>;tag=ct\r\nCall-ID: " + kCallID +
                       "\r\nCSeq: 1 BYE\r\n\r\n");
    EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX));
}

// The caller's pending request or answer is sent again at 1 s and 2 s after
// the first; at 4 s the leg is freed. A refused or cancelled caller is freed
// at the first expiry, and a connected one is left alone.
TEST(CallerTimerATest, EachPendingMessageIsResentTwiceThenTheLegIsFreed)
{
    struct Case {
        CALL_STATE state;
        const char* resent; // "" : nothing is resent
        CALL_STATE after;
    };
    const Case cases[] = {
        {CANCELLING, "CANCEL sip:", IDLE},
        {TERMINATED, "SIP/2.0 487 Request Terminated", IDLE},
        {DISCONNECTING, "BYE sip:", IDLE},
        {CALL_ERROR, "", IDLE},
        {CANCELED, "", IDLE},
        {CONNECTED, "", CONNECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CallerHarness harness;
        harness.ConnectPbxCaller();
        harness.ClearSent();
        Probe::SetLegState(*harness.session, CALLER_INDEX, c.state);
        Probe::StartCallerTimerA(*harness.session, 1000);
        const size_t resends = *c.resent != '\0' ? 2 : 0;

        harness.RunTimers(999);
        EXPECT_TRUE(harness.console.SentDatagrams().empty());
        harness.RunTimers(1);
        if (resends == 0) {
            EXPECT_EQ(c.after, harness.session->GetLegState(CALLER_INDEX));
            EXPECT_TRUE(harness.console.SentDatagrams().empty());
            continue;
        }
        EXPECT_EQ(1u, SentStarting(harness, c.resent).size());
        harness.RunTimers(1000);
        EXPECT_EQ(2u, SentStarting(harness, c.resent).size());
        harness.RunTimers(1999);
        EXPECT_EQ(c.state, harness.session->GetLegState(CALLER_INDEX));
        harness.RunTimers(1);
        EXPECT_EQ(c.after, harness.session->GetLegState(CALLER_INDEX));
        EXPECT_EQ(resends, harness.console.SentDatagrams().size());
    }
}

TEST(CallerTimerATest, AnExpiryWhoseKeyWasReplacedChangesNothing)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kPbx);
    harness.ClearSent();
    harness.Handle(TIMER_A_DONE_EVENT, "1IN");
    EXPECT_TRUE(harness.console.SentDatagrams().empty());
    EXPECT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
}

// A PBX caller that never acknowledges the 200 gets it three times and then
// hears the voice menu as if it had.
TEST(CallerTimerATest, APbxCallerWithoutAckIsTakenIntoTheVoiceMenu)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kPbx);
    ASSERT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));

    harness.RunTimers(3999);
    EXPECT_EQ(3u, SentStarting(harness, "SIP/2.0 200 OK").size());
    EXPECT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
    harness.RunTimers(1);

    EXPECT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_IVR_TARGET, harness.session->GetFlow());
    EXPECT_EQ(3u, SentStarting(harness, "SIP/2.0 200 OK").size());
    EXPECT_NE(0, harness.session->GetCustomerInfo().Caller.StartBillingTime);
}

// A peer host whose station answered but which never acknowledged our 200:
// the call ends with one log row, a BYE to the caller and the station hung up.
TEST(CallerTimerATest, APeerHostWithoutAckIsHungUpAndItsStationsReleased)
{
    CallerHarness harness;
    harness.FromCaller(CallerRequest("INVITE", 1, "", Offer("8 101"), "sip:10@10.0.0.1"));
    ASSERT_EQ(CALL_OUT, harness.session->GetLegState(0));
    Answer(harness, 0, Answer200WithPcma());
    ASSERT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
    ASSERT_EQ(CONNECTED, harness.session->GetLegState(0));
    EXPECT_EQ("-2", harness.console.StationSounds().at("301"));

    harness.RunTimers(3999);
    EXPECT_EQ(3u, SentStarting(harness, "SIP/2.0 200 OK").size());
    harness.RunTimers(1);

    EXPECT_EQ(DISCONNECTING, harness.session->GetLegState(CALLER_INDEX));
    ASSERT_EQ(1u, SentStarting(harness, "BYE sip:801@10.1.1.9:5060 SIP/2.0").size());
    EXPECT_EQ(DISCONNECTING, harness.session->GetLegState(0));
    EXPECT_EQ(1u, SentStarting(harness, "BYE sip:301@").size());
    EXPECT_TRUE(harness.console.StationSounds().empty());
    EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());
    const DatabaseRows log = harness.Database().Query("SELECT BroadcastType,BroadcastTarget FROM BroadcastLog", {});
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Group 10", log[0].Text(1));

    // The caller's answer to the BYE frees its leg; the station's frees the station.
    harness.FromCaller("SIP/2.0 200 OK\r\n"
                       "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKx\r\n"
                       "From: <sip:10@10.0.0.1>;tag=" + harness.session->GetDialog(CALLER_INDEX).GetLocalTag() +
                       "\r\nTo: \"Front desk\" <sip:801@10.1.1.9>;tag=ct\r\n"
                       "Call-ID: " + std::string(kCallID) + "\r\n"
                       "CSeq: " + std::to_string(harness.session->GetDialog(CALLER_INDEX).GetLocalCSeq()) +
                       " BYE\r\nContent-Length: 0\r\n\r\n");
    StationAnswer byeAnswer;
    byeAnswer.method = "BYE";
    Answer(harness, 0, byeAnswer);
    EXPECT_TRUE(harness.session->IsIdle());
}
