#include "registration/CallRegisterSession.h"
#include "config/ConsoleServices.h"
#include "registration/RegisterSessionPool.h"

#include "registration/RegistrarTestDatabase.h"
#include "registration/RegistrarTestSupport.h"
#include "runtime/ReportCapture.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/NonceKeyCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <regex>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

const std::string kStationIP = "10.0.0.9";
const std::string kServerUri = "sip:192.168.1.10:3092";

// One REGISTER as a station sends it; each field is a whole header line or "".
struct RegisterRequest {
    std::string user = "1001";
    std::string requestUri = kServerUri;
    std::vector<std::string> vias = {"Via: SIP/2.0/UDP 10.0.0.9:5062;rport;branch=z9hG4bK-1"};
    std::string fromTag = "from-1";
    std::string to = "To: <sip:1001@192.168.1.10>";
    std::string callID = "reg-1@10.0.0.9";
    int cseq = 1;
    std::string contact = "Contact: <sip:1001@10.0.0.9:5062>";
    std::string expires;
    std::string authorization;
    // Header names as written on the wire: each pair replaces a name at the
    // start of a line ("From:" -> "f:"); an empty replacement drops the line.
    std::vector<std::pair<std::string, std::string>> renames;

    std::string From() const { return "From: \"Hall\" <sip:" + user + "@192.168.1.10>;tag=" + fromTag; }
    std::string Text() const
    {
        std::string text = "REGISTER " + requestUri + " SIP/2.0\r\n";
        for (const std::string& via : vias)
            text += via + "\r\n";
        text += From() + "\r\n" + to + "\r\nCall-ID: " + callID + "\r\nCSeq: " + std::to_string(cseq) +
                " REGISTER\r\nMax-Forwards: 70\r\n";
        for (const std::string* line : {&contact, &expires, &authorization}) {
            if (!line->empty())
                text += *line + "\r\n";
        }
        return Renamed(text + "Content-Length: 0\r\n\r\n");
    }
    std::string Renamed(std::string text) const
    {
        for (const auto& [name, replacement] : renames) {
            const size_t at = text.find("\r\n" + name);
            if (at == std::string::npos)
                continue;
            const size_t start = at + 2;
            if (replacement.empty())
                text.erase(start, text.find("\r\n", start) + 2 - start);
            else
                text.replace(start, name.size(), replacement);
        }
        return text;
    }
};

std::unique_ptr<CallSessionEventData> RequestRecord(const std::string& text, const std::string& key = "")
{
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(SIP_REQUEST_EVENT);
    record->SetRemoteIP(kStationIP);
    record->SetRemotePort(5062);
    record->SetSipMessage(text);
    record->SetKey(key);
    return record;
}

class RegistrarTest : public ::testing::Test {
protected:
    static constexpr int kWorkers = 3;

    RegistrarTest()
    {
        errorInfo.SetSendToDebugOutput(true);
        errorReporter.SetInfo(&errorInfo);
        database.AddStation("1001", "secret1001");
        database.AddStation("1002", "secret1002", false);
        database.AddAtaAccount("1002", "ata1002");
        database.AddAtaAccount("2001", "ata2001");
        SendThrough([this](const std::string& address, const std::string& message, int port) {
            sender.Send(address, message, port);
        });
        pool = MakePool(kWorkers);
    }
    ~RegistrarTest() override { pool.reset(); }

    std::unique_ptr<RegisterSessionPool> MakePool(int workers, int waitingLimit = REGISTER_WAITING_LIMIT,
                                                  int activeLimit = RegisterSessionPool::DefaultActiveLimit())
    {
        return std::make_unique<RegisterSessionPool>(database.Console(), nonceCache, &errorReporter, nullptr,
                                                     [this] { return now; }, workers, waitingLimit, activeLimit);
    }
    void SendThrough(FakeConsoleServices::SendRoutine send) { database.Console().SetUdpSendRoutine(std::move(send)); }

    // Hands one REGISTER to the pool as the dispatcher does and returns its answer.
    RecordingSender::Datagram Exchange(const RegisterRequest& request, const std::string& sourceIP = kStationIP,
                                       int sourcePort = 5062)
    {
        const size_t before = sender.Count();
        EXPECT_TRUE(pool->DispatchRegister(sourceIP, sourcePort, request.Text(), request.callID, request.fromTag,
                                           !request.authorization.empty()));
        EXPECT_TRUE(sender.WaitForCount(before + 1));
        WaitUntilPoolIdle(*pool);
        const auto sent = sender.Sent();
        return sent.size() > before ? sent[before] : RecordingSender::Datagram{};
    }

    // The challenge, then the answer with credentials for the challenge's nonce.
    RecordingSender::Datagram RegisterWith(RegisterRequest request, const std::string& password,
                                           const std::string& sourceIP = kStationIP, int sourcePort = 5062)
    {
        const auto challenge = Exchange(request, sourceIP, sourcePort);
        EXPECT_THAT(challenge.message, ::testing::StartsWith("SIP/2.0 401 Unauthorized\r\n"));
        request.authorization = AuthorizationLine(request.user, password, QuotedParameter(challenge.message, "realm"),
                                                  QuotedParameter(challenge.message, "nonce"), request.requestUri);
        ++request.cseq;
        return Exchange(request, sourceIP, sourcePort);
    }

    // The last answer to a REGISTER: a challenge is answered with credentials.
    RecordingSender::Datagram FinalAnswer(RegisterRequest request, const std::string& password,
                                          const std::string& sourceIP, int sourcePort)
    {
        const auto first = Exchange(request, sourceIP, sourcePort);
        if (!first.message.starts_with("SIP/2.0 401"))
            return first;
        request.authorization = AuthorizationLine(request.user, password, QuotedParameter(first.message, "realm"),
                                                  QuotedParameter(first.message, "nonce"), request.requestUri);
        ++request.cseq;
        return Exchange(request, sourceIP, sourcePort);
    }

    // An idle worker, reserved as the dispatcher does; waits while all are busy.
    int ReserveWorker()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int index = pool->FindIdleHandleForRegister();
        while (index < 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            index = pool->FindIdleHandleForRegister();
        }
        return index;
    }

    std::vector<std::string> RegistrarErrors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : capture.Debug()) {
            if (line.find("fn:CallRegisterSession::") != std::string::npos)
                errors.push_back(line);
        }
        return errors;
    }

    static std::vector<std::string> Lines(const std::string& message)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = message.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(message.substr(start, end - start));
        return lines;
    }

    ReportCapture capture;
    ReportErrorInfo errorInfo;
    ReportErrorThread errorReporter;
    RegistrarTestDatabase database;
    ZoneTimeData clock;
    NonceKeyCache nonceCache{clock, nullptr};
    RecordingSender sender;
    std::chrono::system_clock::time_point now = LocalTime(2026, 12, 12, 16, 30, 0);
    std::unique_ptr<RegisterSessionPool> pool;
};

} // namespace

TEST(CallRegisterSessionTag, DayCountWithFractionThenSessionID)
{
    EXPECT_EQ(SipUaDialogState::MakeLocalTag(LocalTime(2026, 12, 12, 16, 30, 0), 2017), "46368.6875.2017");
    EXPECT_EQ(SipUaDialogState::MakeLocalTag(LocalTime(1899, 12, 30, 0, 0, 0) + std::chrono::hours(24 * 25569),
                                                2000),
              "25569.2000");
}

TEST_F(RegistrarTest, ChallengeLayoutEchoesViasAndAddsTheWorkersTag)
{
    RegisterRequest request;
    request.vias = {"Via: SIP/2.0/UDP 172.16.0.1:5060;branch=z9hG4bK-proxy;rport",
                    "Via: SIP/2.0/UDP 10.0.0.9:5062;rport;branch=z9hG4bK-1"};
    const auto answer = Exchange(request, "10.0.0.77", 40000);

    // The answer goes where the REGISTER came from, whatever Via and Contact say.
    EXPECT_EQ(answer.address, "10.0.0.77");
    EXPECT_EQ(answer.port, 40000);
    const auto lines = Lines(answer.message);
    ASSERT_EQ(lines.size(), 10u) << answer.message;
    EXPECT_EQ(lines[0], "SIP/2.0 401 Unauthorized");
    // The topmost Via asked for the source (rport): it gets address and port.
    EXPECT_EQ(lines[1], "Via: SIP/2.0/UDP 172.16.0.1:5060;received=10.0.0.77;branch=z9hG4bK-proxy;rport=40000");
    EXPECT_EQ(lines[2], "Via: SIP/2.0/UDP 10.0.0.9:5062;rport;branch=z9hG4bK-1");
    EXPECT_EQ(lines[3], request.From());
    EXPECT_EQ(lines[4], "To: <sip:1001@192.168.1.10>;tag=46368.6875.2000");
    EXPECT_EQ(lines[5], "Call-ID: reg-1@10.0.0.9");
    EXPECT_EQ(lines[6], "CSeq: 1 REGISTER");
    EXPECT_TRUE(std::regex_match(
        lines[7],
        std::regex(R"re(WWW-Authenticate: Digest realm="192\.168\.1\.10", nonce="[0-9a-f]{32}", qop="auth", algorithm=MD5)re")))
        << lines[7];
    EXPECT_EQ(lines[8], "Content-Length: 0");
    EXPECT_EQ(lines[9], "");
    // The nonce is in the cache for the sender's address only.
    const std::string nonce = QuotedParameter(answer.message, "nonce");
    EXPECT_EQ(nonceCache.FindPubKey(nonce, "10.0.0.77"), NonceKeyCache::NonceState::Fresh);
    EXPECT_EQ(nonceCache.FindPubKey(nonce, kStationIP), NonceKeyCache::NonceState::Unknown);
}

TEST_F(RegistrarTest, AnswerToTheChallengeIsAcceptedByAnotherWorkerAndRecordsTheContact)
{
    RegisterRequest request;
    request.expires = "Expires: 600";

    const auto answer = RegisterWith(request, "secret1001");

    const auto lines = Lines(answer.message);
    ASSERT_EQ(lines.size(), 10u) << answer.message;
    EXPECT_EQ(lines[0], "SIP/2.0 200 OK");
    EXPECT_EQ(lines[3], "To: <sip:1001@192.168.1.10>;tag=46368.6875.2001"); // the second worker answered
    EXPECT_EQ(lines[5], "CSeq: 2 REGISTER");
    EXPECT_EQ(lines[6], "Expires: 600");
    EXPECT_EQ(lines[7], "Contact: <sip:1001@10.0.0.9:5062>;expires=600");
    EXPECT_EQ(lines[8], "Content-Length: 0");
    EXPECT_EQ(database.ContactColumns("1001"), (std::map<std::string, std::string>{
                                                   {"UserInfo", "1001"},
                                                   {"HostInfo", "10.0.0.9"},
                                                   {"HostPort", "5062"},
                                                   {"RecvPort", "5060"},
                                                   {"RecvAddr", ""},
                                                   {"STime", "2026/12/12 16:30:00"},
                                                   {"ETime", "2026/12/12 16:40:05"},
                                                   {"LocalIP", "192.168.1.10"},
                                                   {"LocalPort", "3092"},
                                               }));
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

// A nonce counts from the address it was issued to, for five minutes: an
// answer that waited in a queue under overload, or was retransmitted, still
// counts. Past its life, correct credentials are told the nonce is stale,
// with a new one, which the station uses without asking anyone; wrong ones,
// or a nonce long forgotten, get a plain challenge.
TEST_F(RegistrarTest, CredentialsCountFromTheChallengedAddressWhileTheNonceLivesAndAreThenToldItIsStale)
{
    RegisterRequest request;
    const auto challenge = Exchange(request);
    const std::string nonce = QuotedParameter(challenge.message, "nonce");
    EXPECT_THAT(challenge.message, Not(HasSubstr("stale")));
    // Each a new REGISTER of the station's (the same one again would be its retransmission).
    int cseq = request.cseq;
    const auto withPassword = [&](const std::string& password, const std::string& withNonce) {
        RegisterRequest answer = request;
        answer.cseq = ++cseq;
        answer.authorization = AuthorizationLine("1001", password, "192.168.1.10", withNonce, kServerUri);
        return answer;
    };
    const std::string kStale = "\", stale=true, algorithm=MD5\r\n";

    EXPECT_THAT(Exchange(withPassword("secret1001", nonce), "10.0.0.10").message,
                AllOf(::testing::StartsWith("SIP/2.0 401"), Not(HasSubstr("stale"))));
    clock.SetElapsedMs(6'000);
    nonceCache.PubKeyTimeOut();
    EXPECT_THAT(Exchange(withPassword("secret1001", nonce)).message, ::testing::StartsWith("SIP/2.0 200 OK"));

    clock.SetElapsedMs(NonceKeyCache::NonceLifeSeconds * 1000);
    nonceCache.PubKeyTimeOut();
    const auto stale = Exchange(withPassword("secret1001", nonce));
    EXPECT_THAT(stale.message, AllOf(::testing::StartsWith("SIP/2.0 401 Unauthorized\r\n"), HasSubstr(kStale)));
    const std::string newNonce = QuotedParameter(stale.message, "nonce");
    EXPECT_NE(newNonce, nonce);
    EXPECT_THAT(Exchange(withPassword("wrong", nonce)).message,
                AllOf(::testing::StartsWith("SIP/2.0 401"), Not(HasSubstr("stale"))));
    EXPECT_THAT(Exchange(withPassword("secret1001", newNonce)).message, ::testing::StartsWith("SIP/2.0 200 OK"));

    clock.SetElapsedMs((NonceKeyCache::NonceLifeSeconds + NonceKeyCache::ExpiredNonceKeptSeconds) * 1000);
    nonceCache.PubKeyTimeOut();
    EXPECT_THAT(Exchange(withPassword("secret1001", nonce)).message,
                AllOf(::testing::StartsWith("SIP/2.0 401"), Not(HasSubstr("stale"))));
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

// A REGISTER copied off the wire and sent again from the station's address,
// from another port and naming another contact, must not move the station's
// row there. Its credentials are right, so it is told its nonce is stale with
// a new one (not 403): the station itself, should it be the sender (a
// retransmission, or a station that keeps its nonce), answers the new nonce
// at once and never sees a failure, while a copier cannot.
TEST_F(RegistrarTest, ReplayedCredentialsAreToldStaleAndLeaveTheRowWhereItWas)
{
    struct Case {
        const char* name;
        std::vector<std::string> genuineCounts; // the station's answers to one nonce ("" without qop)
        std::string replayedCount;              // the copy's nonce count
    };
    const Case cases[] = {
        {"without qop, the same request again", {""}, ""},
        {"with qop, the same count again", {"00000001"}, "00000001"},
        {"with qop, a lower count", {"00000001", "00000002"}, "00000001"},
        {"with qop, a count that is no count", {"00000001"}, "+2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterRequest request;
        request.callID = std::string("reg-") + c.name;
        request.expires = "Expires: 600";
        const std::string nonce = QuotedParameter(Exchange(request).message, "nonce");
        for (const std::string& count : c.genuineCounts) {
            ++request.cseq;
            request.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri, count);
            ASSERT_THAT(Exchange(request).message, ::testing::StartsWith("SIP/2.0 200 OK"));
        }
        const auto row = database.ContactColumns("1001");
        ASSERT_EQ(row.at("HostPort"), "5062");

        RegisterRequest copy = request;
        copy.contact = "Contact: <sip:1001@10.0.0.9:6000>";
        copy.vias = {"Via: SIP/2.0/UDP 10.0.0.9:6000;rport;branch=z9hG4bK-copy"};
        copy.authorization =
            AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri, c.replayedCount);
        const auto refused = Exchange(copy, kStationIP, 6000);
        EXPECT_THAT(refused.message, AllOf(::testing::StartsWith("SIP/2.0 401 Unauthorized\r\n"),
                                           HasSubstr("\", stale=true, algorithm=MD5\r\n")));
        EXPECT_EQ(database.ContactColumns("1001"), row);
        const std::string newNonce = QuotedParameter(refused.message, "nonce");
        EXPECT_NE(newNonce, nonce);

        // The station answers the new nonce, from where it is.
        ++request.cseq;
        request.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10", newNonce, kServerUri);
        EXPECT_THAT(Exchange(request).message, ::testing::StartsWith("SIP/2.0 200 OK"));
        EXPECT_EQ(database.ContactColumns("1001").at("HostPort"), "5062");
    }
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

// A station's own retransmission of its REGISTER with credentials is absorbed:
// dropped while the REGISTER is in hand (here its worker waits for the
// database), and once the 200 went out, answered with that very 200 on the
// receiving thread, without the database (held elsewhere meanwhile) or a worker.
TEST_F(RegistrarTest, AStationsRetransmissionIsDroppedInHandThenAnsweredAgainWithoutTheDatabase)
{
    RegisterRequest request;
    request.expires = "Expires: 600";
    const std::string nonce = QuotedParameter(Exchange(request).message, "nonce");
    ++request.cseq;
    request.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri, "00000001");
    const auto dispatch = [&] {
        return pool->DispatchRegister(kStationIP, 5062, request.Text(), request.callID, request.fromTag, true);
    };
    const size_t before = sender.Count();
    {
        LockHeldElsewhere held(database.Database().DatabaseLock());
        ASSERT_TRUE(dispatch());
        ASSERT_TRUE(dispatch());
        EXPECT_EQ(pool->GetUnreservedCount(), kWorkers - 1);
    }
    ASSERT_TRUE(sender.WaitForCount(before + 1));
    WaitUntilPoolIdle(*pool);
    ASSERT_EQ(sender.Count(), before + 1);
    const RecordingSender::Datagram answer = sender.Sent().back();
    ASSERT_THAT(answer.message, ::testing::StartsWith("SIP/2.0 200 OK\r\n"));

    {
        LockHeldElsewhere held(database.Database().DatabaseLock());
        ASSERT_TRUE(dispatch());
        ASSERT_EQ(sender.Count(), before + 2);
        EXPECT_EQ(sender.Sent().back().message, answer.message);
        EXPECT_EQ(sender.Sent().back().port, 5062);
        EXPECT_EQ(pool->GetUnreservedCount(), kWorkers);
    }
    // The challenge's transaction and this one's.
    EXPECT_EQ(pool->GetTransactionCount(), 2u);
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

// A REGISTER without credentials sent again gets its very challenge again:
// the same nonce and To tag, which the station's transaction expects. A new
// REGISTER (another CSeq and branch) gets a challenge of its own.
TEST_F(RegistrarTest, AChallengedRegisterSentAgainGetsTheSameChallenge)
{
    RegisterRequest request;
    const RecordingSender::Datagram challenge = Exchange(request);
    ASSERT_THAT(challenge.message, ::testing::StartsWith("SIP/2.0 401 Unauthorized\r\n"));
    // A challenge made anew a second later would carry another To tag.
    now += std::chrono::seconds(1);
    EXPECT_EQ(Exchange(request).message, challenge.message);

    RegisterRequest next = request;
    ++next.cseq;
    next.vias = {"Via: SIP/2.0/UDP 10.0.0.9:5062;rport;branch=z9hG4bK-next"};
    const std::string nextChallenge = Exchange(next).message;
    ASSERT_THAT(nextChallenge, ::testing::StartsWith("SIP/2.0 401 Unauthorized\r\n"));
    EXPECT_NE(nextChallenge, challenge.message);
    EXPECT_EQ(pool->GetTransactionCount(), 2u);
}

// A second REGISTER of a dialog that comes while the first is in hand goes to
// the first one's worker, which drops it: its retransmission is then handled,
// not taken for a copy of a REGISTER in hand.
TEST_F(RegistrarTest, ARegisterDroppedByItsWorkerIsHandledWhenItComesAgain)
{
    RegisterRequest request;
    const std::string nonce = QuotedParameter(Exchange(request).message, "nonce");
    const auto withCount = [&](int cseq, const std::string& count) {
        RegisterRequest next = request;
        next.cseq = cseq;
        next.vias = {"Via: SIP/2.0/UDP 10.0.0.9:5062;rport;branch=z9hG4bK-" + std::to_string(cseq)};
        next.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri, count);
        return next;
    };
    const auto dispatch = [&](const RegisterRequest& r) {
        return pool->DispatchRegister(kStationIP, 5062, r.Text(), r.callID, r.fromTag, true);
    };
    const RegisterRequest first = withCount(2, "00000001");
    const RegisterRequest second = withCount(3, "00000002");
    const size_t before = sender.Count();
    {
        LockHeldElsewhere held(database.Database().DatabaseLock());
        ASSERT_TRUE(dispatch(first));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pool->FindIndexByCallIDForRegister(request.callID, request.fromTag) < 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(dispatch(second));
    }
    ASSERT_TRUE(sender.WaitForCount(before + 1));
    WaitUntilPoolIdle(*pool);
    ASSERT_EQ(sender.Count(), before + 1);

    ASSERT_TRUE(dispatch(second));
    ASSERT_TRUE(sender.WaitForCount(before + 2));
    WaitUntilPoolIdle(*pool);
    EXPECT_THAT(sender.Sent().back().message, AllOf(::testing::StartsWith("SIP/2.0 200 OK\r\n"),
                                                    HasSubstr("CSeq: 3 REGISTER\r\n")));
}

// Only the very same REGISTER from the same address and port is the station's
// retransmission; anything else with the station's credentials meets the copy
// rules and leaves the row where the station put it.
TEST_F(RegistrarTest, OnlyTheSameRegisterFromTheSamePortIsARetransmission)
{
    struct Case {
        const char* name;
        std::function<void(RegisterRequest&)> change;
        int sourcePort;
        bool retransmission;
    };
    const Case cases[] = {
        {"the same REGISTER from the same port", [](RegisterRequest&) {}, 5062, true},
        {"the same REGISTER from another port", [](RegisterRequest&) {}, 6000, false},
        {"naming another contact", [](RegisterRequest& r) { r.contact = "Contact: <sip:1001@10.0.0.9:6000>"; }, 5062,
         false},
        {"in a transaction of its own",
         [](RegisterRequest& r) { r.vias = {"Via: SIP/2.0/UDP 10.0.0.9:5062;rport;branch=z9hG4bK-2"}; }, 5062,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterRequest request;
        request.callID = std::string("again-") + c.name;
        const std::string nonce = QuotedParameter(Exchange(request).message, "nonce");
        ++request.cseq;
        request.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri);
        const auto accepted = Exchange(request);
        ASSERT_THAT(accepted.message, ::testing::StartsWith("SIP/2.0 200 OK"));
        const auto row = database.ContactColumns("1001");

        RegisterRequest again = request;
        c.change(again);
        const auto answer = Exchange(again, kStationIP, c.sourcePort);
        if (c.retransmission) {
            EXPECT_EQ(answer.message, accepted.message);
        } else {
            EXPECT_THAT(answer.message, AllOf(::testing::StartsWith("SIP/2.0 401 Unauthorized\r\n"),
                                              HasSubstr("\", stale=true, algorithm=MD5\r\n")));
        }
        EXPECT_EQ(database.ContactColumns("1001"), row);
    }
}

// A Contact that says nowhere (no host, or one that is no address or host
// name) cannot be recorded: such a REGISTER is refused and the row stays where
// it was, unless it removes the registration, which needs no address. A
// REGISTER without Contact asks what is registered.
TEST_F(RegistrarTest, AContactWhoseHostCannotBeReadIsRefusedUnlessItRemovesTheRegistration)
{
    // Host names of 253 and 254 characters, in labels of at most 63.
    const std::string labels = std::string(63, 'h') + "." + std::string(63, 'h') + "." + std::string(63, 'h') + ".";
    const std::string longestName = labels + std::string(61, 'h');
    const std::string tooLongName = labels + std::string(62, 'h');
    struct Case {
        std::string contact;
        std::string expires;
        std::string status;
        // The row afterwards; the station registered from 10.0.0.9:5062 first.
        std::string hostInfo;
        std::string hostPort;
    };
    const Case cases[] = {
        {"Contact: <sip:1001@>", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:>", "Expires: 600", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:1001@>;expires=600", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: sip:2004@[", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:2004@[2001:db8::9>", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:2004@bad_host>", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:2004@desk7..example.com:5070>", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:2004@-desk7.example.com>", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:2004@999.0.0.9:5070>", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:2004@" + tooLongName + ">", "", "SIP/2.0 400 Bad Request", "10.0.0.9", "5062"},
        {"Contact: <sip:1001@>;expires=0", "", "SIP/2.0 200 OK", "", ""},
        {"Contact: <sip:1001@>", "Expires: 0", "SIP/2.0 200 OK", "", ""},
        {"Contact: sip:2004@[", "Expires: 0", "SIP/2.0 200 OK", "", ""},
        {"Contact: *", "Expires: 0", "SIP/2.0 200 OK", "", ""},
        {"", "", "SIP/2.0 200 OK", "10.0.0.9", "5062"},
        {"Contact: <sip:1001@10.0.0.9:5070>", "", "SIP/2.0 200 OK", "10.0.0.9", "5070"},
        {"Contact: <sip:10.0.0.9:5070>", "", "SIP/2.0 200 OK", "10.0.0.9", "5070"},
        {"Contact: <sip:1001@desk7.example.com>", "", "SIP/2.0 200 OK", "desk7.example.com", "5060"},
        {"Contact: <sip:1001@" + longestName + ":5070>", "", "SIP/2.0 200 OK", longestName, "5070"},
        {"Contact: \"Hall\" <sip:1001@10.0.0.9:5070;transport=udp>;q=0.8;expires=600;reg-id=1", "",
         "SIP/2.0 200 OK", "10.0.0.9", "5070"},
        {"Contact: sip:1001@10.0.0.9:5070 ;q=0.8", "", "SIP/2.0 200 OK", "10.0.0.9", "5070"},
        {"Contact: <sip:1001@[2001:db8::9]:5070>", "", "SIP/2.0 200 OK", "[2001:db8::9]", "5070"},
    };
    int callNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.contact + "' '" + c.expires + "'");
        RegisterRequest first;
        first.callID = "first-" + std::to_string(++callNumber);
        ASSERT_THAT(RegisterWith(first, "secret1001").message, ::testing::StartsWith("SIP/2.0 200 OK"));
        ASSERT_EQ(database.ContactColumns("1001").at("HostPort"), "5062");

        RegisterRequest request;
        request.callID = "case-" + std::to_string(callNumber);
        request.contact = c.contact;
        request.expires = c.expires;
        const std::string answer = FinalAnswer(request, "secret1001", kStationIP, 5062).message;

        const auto lines = Lines(answer);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.status) << answer;
        EXPECT_THAT(lines, ::testing::Contains("Call-ID: " + request.callID)) << answer;
        EXPECT_THAT(lines, ::testing::Contains(HasSubstr(" REGISTER"))) << answer;
        EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("Via: SIP/2.0/UDP 10.0.0.9:5062"))) << answer;
        EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("From: "))) << answer;
        EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("To: "))) << answer;
        const auto row = database.ContactColumns("1001");
        EXPECT_EQ(row.at("HostInfo"), c.hostInfo);
        EXPECT_EQ(row.at("HostPort"), c.hostPort);
        // The 200 names the binding recorded, and only that; no refusal names one.
        if (c.status.ends_with("200 OK") && !c.hostInfo.empty() && !c.contact.empty())
            EXPECT_THAT(lines, ::testing::Contains(AllOf(::testing::StartsWith("Contact: "),
                                                         HasSubstr(c.hostInfo))))
                << answer;
        else
            EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::StartsWith("Contact:")))) << answer;
    }
}

// The 200 echoes the Contact, so a long Contact parameter can make it longer
// than the console sends. A 200 of exactly that length goes out and the row
// moves; one byte more and the REGISTER is refused with 513, which leaves the
// Contact out, and the row stays as it was, for the REGISTER and its copy.
TEST_F(RegistrarTest, ARegisterWhoseTwoHundredWouldBeTooLongToSendIsRefusedBeforeTheRowMoves)
{
    int callNumber = 0;
    // A REGISTER whose Contact carries an expiry (it shows in ETime when the
    // row is written) and a parameter of `length` bytes.
    const auto withParameter = [&](int expires, size_t length) {
        RegisterRequest request;
        request.callID = "long-" + std::to_string(++callNumber);
        request.contact = "Contact: <sip:1001@10.0.0.9:5062>;expires=" + std::to_string(expires) + ";p=" +
                          std::string(length - 2, 'a');
        return request;
    };
    const size_t probeLength = 1000;
    const std::string probe = RegisterWith(withParameter(1200, probeLength), "secret1001").message;
    ASSERT_THAT(probe, ::testing::StartsWith("SIP/2.0 200 OK\r\n"));
    ASSERT_LT(probe.size(), ConsoleServices::LongestSipDatagram);
    const size_t longestFitting = probeLength + ConsoleServices::LongestSipDatagram - probe.size();

    const std::string longest = RegisterWith(withParameter(1800, longestFitting), "secret1001").message;
    EXPECT_THAT(longest, ::testing::StartsWith("SIP/2.0 200 OK\r\n"));
    EXPECT_EQ(longest.size(), ConsoleServices::LongestSipDatagram);
    const auto row = database.ContactColumns("1001");
    EXPECT_EQ(row.at("ETime"), "2026/12/12 17:00:05");

    RegisterRequest tooLong = withParameter(2400, longestFitting + 1);
    const std::string nonce = QuotedParameter(Exchange(tooLong).message, "nonce");
    ++tooLong.cseq;
    tooLong.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri);
    const std::string refused = Exchange(tooLong).message;
    EXPECT_EQ(database.ContactColumns("1001"), row);
    const auto lines = Lines(refused);
    ASSERT_EQ(lines.size(), 8u) << refused;
    EXPECT_EQ(lines[0], "SIP/2.0 513 Message Too Large");
    EXPECT_THAT(lines[1], ::testing::StartsWith("Via: SIP/2.0/UDP 10.0.0.9:5062;"));
    EXPECT_EQ(lines[2], tooLong.From());
    EXPECT_THAT(lines[3], ::testing::StartsWith("To: <sip:1001@192.168.1.10>;tag="));
    EXPECT_EQ(lines[4], "Call-ID: " + tooLong.callID);
    EXPECT_EQ(lines[5], "CSeq: 2 REGISTER");
    EXPECT_EQ(lines[6], "Content-Length: 0");
    EXPECT_EQ(Exchange(tooLong).message, refused);
    EXPECT_EQ(database.ContactColumns("1001"), row);
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

// A station that counts its uses of a nonce (qop "auth") refreshes on the one
// nonce for its whole life; one that ignores qop uses each nonce once and is
// told its nonce is stale when it comes back with it, then answers the new
// one. A second station behind the same address answers the nonce it was
// given, whoever used that nonce first.
TEST_F(RegistrarTest, GenuineStationsKeepRegisteringWithAndWithoutQop)
{
    database.AddStation("1003", "secret1003");
    RegisterRequest request;
    const auto challenge = Exchange(request);
    const std::string nonce = QuotedParameter(challenge.message, "nonce");
    EXPECT_THAT(challenge.message, HasSubstr("qop=\"auth\""));
    RegisterRequest other = request;
    other.user = "1003";
    other.callID = "reg-3@10.0.0.9";
    other.contact = "Contact: <sip:1003@10.0.0.9:5064>";
    EXPECT_EQ(QuotedParameter(Exchange(other, kStationIP, 5064).message, "nonce"), nonce);

    // Counting up with one cnonce, then a request with a cnonce of its own
    // (a client may run requests side by side on one nonce).
    const std::pair<const char*, const char*> answers[] = {
        {"00000001", "0a4f113b"}, {"00000002", "0a4f113b"}, {"0000000a", "0a4f113b"}, {"00000001", "77e1c0de"}};
    for (const auto& [count, cnonce] : answers) {
        ++request.cseq;
        request.authorization =
            AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri, count, cnonce);
        EXPECT_THAT(Exchange(request).message, ::testing::StartsWith("SIP/2.0 200 OK")) << count << " " << cnonce;
    }

    ++other.cseq;
    other.authorization = AuthorizationLine("1003", "secret1003", "192.168.1.10", nonce, kServerUri);
    EXPECT_THAT(Exchange(other, kStationIP, 5064).message, ::testing::StartsWith("SIP/2.0 200 OK"));
    ++other.cseq;
    const auto stale = Exchange(other, kStationIP, 5064);
    EXPECT_THAT(stale.message, AllOf(::testing::StartsWith("SIP/2.0 401"), HasSubstr("stale=true")));
    const std::string newNonce = QuotedParameter(stale.message, "nonce");
    EXPECT_NE(newNonce, nonce);
    ++other.cseq;
    other.authorization = AuthorizationLine("1003", "secret1003", "192.168.1.10", newNonce, kServerUri);
    EXPECT_THAT(Exchange(other, kStationIP, 5064).message, ::testing::StartsWith("SIP/2.0 200 OK"));
    EXPECT_EQ(database.ContactColumns("1003").at("HostPort"), "5064");

    // A used nonce is not handed out again: a client starts its count anew with every challenge.
    RegisterRequest fresh;
    fresh.callID = "reg-4@10.0.0.9";
    EXPECT_NE(QuotedParameter(Exchange(fresh).message, "nonce"), nonce);
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

TEST_F(RegistrarTest, VerifyUserPrefersTheStationRowAndFallsBackToAtaList)
{
    database.AddStation("3001", "secret3001");
    database.Database().Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState) VALUES ('3002','',NULL)");
    const std::string nonce = "0123456789abcdef0123456789abcdef";
    const auto response = [&](const std::string& user, const std::string& password) {
        return QuotedParameter(AuthorizationLine(user, password, "pa", nonce, "sip:pa"), "response");
    };
    struct Case {
        std::string user;
        std::string response;
        int expected;
    };
    const Case cases[] = {
        {"1001", response("1001", "secret1001"), VERIFY_STATION_OK},
        {"1001", response("1001", "wrong"), VERIFY_FAILED},
        {"1001", [&] {
             std::string upper = response("1001", "secret1001");
             for (char& c : upper)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }(), VERIFY_FAILED},
        // A disabled station row settles it: the ATA account of the same number is not asked.
        {"1002", response("1002", "ata1002"), VERIFY_FAILED},
        {"1002", response("1002", "secret1002"), VERIFY_FAILED},
        {"2001", response("2001", "ata2001"), VERIFY_ATA_OK},
        {"2001", response("2001", "secret1001"), VERIFY_FAILED},
        {"3002", response("3002", ""), VERIFY_FAILED},
        {"9999", response("9999", ""), VERIFY_FAILED},
        {"x' OR '1'='1", response("x' OR '1'='1", "secret1001"), VERIFY_FAILED},
    };
    auto& worker = pool->GetSession(0);
    for (const Case& c : cases) {
        SipAuthorizationHeader credentials;
        credentials.Parse("Authorization: Digest username=\"" + c.user + "\", realm=\"pa\", nonce=\"" + nonce +
                          "\", uri=\"sip:pa\", response=\"" + c.response + "\", algorithm=MD5");
        EXPECT_EQ(worker.VerifyUser(credentials, "REGISTER"), c.expected) << c.user << " " << c.response;
    }
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

TEST_F(RegistrarTest, AtaAccountIsAnsweredAndNothingIsWritten)
{
    const std::string before = database.AccountTablesText();
    RegisterRequest request;
    request.user = "2001";
    request.to = "To: <sip:2001@192.168.1.10>";
    request.contact = "Contact: <sip:2001@10.0.0.9:5062>";

    EXPECT_THAT(RegisterWith(request, "ata2001").message, ::testing::StartsWith("SIP/2.0 200 OK\r\n"));
    EXPECT_EQ(database.AccountTablesText(), before);
}

TEST_F(RegistrarTest, HostileUserNameIsChallengedAndChangesNoTable)
{
    const std::string before = database.AccountTablesText();
    RegisterRequest request;
    request.user = "x' OR '1'='1";
    request.contact = "Contact: <sip:x' OR '1'='1@10.0.0.9:5062>";

    EXPECT_THAT(RegisterWith(request, "secret1001").message, ::testing::StartsWith("SIP/2.0 401"));
    EXPECT_EQ(database.AccountTablesText(), before);
    EXPECT_THAT(RegistrarErrors(), IsEmpty());
}

TEST_F(RegistrarTest, ExpiresHeaderAndContactParameterDecideAnswerAndRow)
{
    struct Case {
        std::string expires;       // the Expires line
        std::string contactParams; // behind the Contact URI
        std::string expiresLine;   // in the 200, "" for none
        std::string contactLine;   // in the 200, "" for none
        std::string eTime;         // "" when the columns are emptied
    };
    const Case cases[] = {
        {"Expires: 600", "", "Expires: 600", "Contact: <sip:1001@10.0.0.9:5062>;expires=600", "2026/12/12 16:40:05"},
        {"", "", "Expires: 3600", "Contact: <sip:1001@10.0.0.9:5062>;expires=3600", "2026/12/12 17:30:05"},
        {"", ";expires=120", "Expires: 120", "Contact: <sip:1001@10.0.0.9:5062>;expires=120", "2026/12/12 16:32:05"},
        // RFC 3261 10.3: the Contact's parameter wins over the Expires header, whichever is larger.
        {"Expires: 600", ";expires=120", "Expires: 120", "Contact: <sip:1001@10.0.0.9:5062>;expires=120",
         "2026/12/12 16:32:05"},
        {"Expires: 3600", ";expires=0", "", "", ""},
        {"Expires: 0", "", "", "", ""},
        {"", ";expires=0", "", "", ""},
        {"Expires: 0", ";expires=0", "", "", ""},
        {"Expires: 0", ";expires=300", "Expires: 300", "Contact: <sip:1001@10.0.0.9:5062>;expires=300",
         "2026/12/12 16:35:05"},
    };
    int callNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("Expires line '" + c.expires + "', Contact parameters '" + c.contactParams + "'");
        database.Database().Execute("UPDATE DeviceLists SET HostInfo='old',ETime='old' WHERE CustomerNO='1001'");
        RegisterRequest request;
        request.callID = "table-" + std::to_string(++callNumber);
        request.expires = c.expires;
        request.contact = "Contact: <sip:1001@10.0.0.9:5062>" + c.contactParams;

        const std::string answer = RegisterWith(request, "secret1001").message;

        const auto lines = Lines(answer);
        ASSERT_GE(lines.size(), 8u) << answer;
        std::vector<std::string> added(lines.begin() + 6, lines.end() - 2);
        std::vector<std::string> expected;
        for (const std::string* line : {&c.expiresLine, &c.contactLine}) {
            if (!line->empty())
                expected.push_back(*line);
        }
        EXPECT_EQ(added, expected) << answer;
        const auto columns = database.ContactColumns("1001");
        EXPECT_EQ(columns.at("ETime"), c.eTime);
        EXPECT_EQ(columns.at("HostInfo"), c.eTime.empty() ? "" : "10.0.0.9");
        if (c.eTime.empty()) {
            for (const auto& [name, value] : columns)
                EXPECT_EQ(value, "") << name;
        }
    }
}

TEST_F(RegistrarTest, StarContactRemovesTheRegistration)
{
    RegisterRequest request;
    ASSERT_THAT(RegisterWith(request, "secret1001").message, ::testing::StartsWith("SIP/2.0 200"));
    ASSERT_EQ(database.ContactColumns("1001").at("HostInfo"), "10.0.0.9");

    request.callID = "remove-all";
    request.contact = "Contact: *";
    request.expires = "Expires: 0";
    const auto lines = Lines(RegisterWith(request, "secret1001").message);

    EXPECT_THAT(lines, Not(::testing::Contains(HasSubstr("Contact"))));
    EXPECT_EQ(database.ContactColumns("1001").at("HostInfo"), "");
    EXPECT_EQ(database.ContactColumns("1001").at("STime"), "");
}

TEST_F(RegistrarTest, AddressTranslationRecordsTheSourceAddressAndPort)
{
    struct Case {
        std::string contact;
        std::string sourceIP;
        int sourcePort;
        std::string userInfo;
        std::string hostPort;
        std::string recvAddr;
        std::string recvPort;
    };
    const Case cases[] = {
        {"<sip:1001@10.0.0.9:5062>", "10.0.0.9", 5062, "1001", "5062", "", "5060"},
        {"<sip:1001@10.0.0.9>", "10.0.0.9", 40000, "1001", "5060", "", "5060"},
        {"<sip:1001@10.0.0.9:5062>", "10.0.0.9", 40000, "1001", "5062", "10.0.0.9", "40000"},
        {"<sip:1001@192.168.5.5:5062>", "10.0.0.9", 5062, "1001", "5062", "10.0.0.9", "5062"},
        {"<sip:10.0.0.9:5070>", "10.0.0.9", 5070, "10.0.0.9-5070", "5070", "", "5060"},
        {"<sip:10.0.0.9>", "10.0.0.9", 5060, "10.0.0.9-5060", "5060", "", "5060"},
    };
    int callNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contact + " from " + c.sourceIP + ":" + std::to_string(c.sourcePort));
        RegisterRequest request;
        request.callID = "nat-" + std::to_string(++callNumber);
        request.contact = "Contact: " + c.contact;
        ASSERT_THAT(RegisterWith(request, "secret1001", c.sourceIP, c.sourcePort).message,
                    ::testing::StartsWith("SIP/2.0 200"));
        const auto columns = database.ContactColumns("1001");
        EXPECT_EQ(columns.at("UserInfo"), c.userInfo);
        EXPECT_EQ(columns.at("HostPort"), c.hostPort);
        EXPECT_EQ(columns.at("RecvAddr"), c.recvAddr);
        EXPECT_EQ(columns.at("RecvPort"), c.recvPort);
    }
}

TEST_F(RegistrarTest, RequestUriWithoutPortRecordsLocalPortZero)
{
    RegisterRequest request;
    request.requestUri = "sip:pa.example";
    ASSERT_THAT(RegisterWith(request, "secret1001").message, ::testing::StartsWith("SIP/2.0 200"));
    EXPECT_EQ(database.ContactColumns("1001").at("LocalIP"), "pa.example");
    EXPECT_EQ(database.ContactColumns("1001").at("LocalPort"), "0");
}

TEST_F(RegistrarTest, RecordForAnIdleWorkerIsDroppedUnanswered)
{
    auto& worker = pool->GetSession(0);
    // Routed by its Call-ID to a worker that has finished with it: no reservation.
    worker.DispatchNewMem(RequestRecord(RegisterRequest{}.Text(), "reg-1@10.0.0.9"));
    // The worker cannot be reserved before it is done with that record.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!worker.ReserveIfIdle() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    RegisterRequest next;
    next.callID = "next";
    worker.DispatchNewMem(RequestRecord(next.Text(), next.callID));

    ASSERT_TRUE(sender.WaitForCount(1));
    WaitUntilPoolIdle(*pool);
    ASSERT_EQ(sender.Count(), 1u);
    EXPECT_THAT(sender.Sent()[0].message, HasSubstr("Call-ID: next\r\n"));
}

// A malformed REGISTER must never leave its worker reserved: a burst of them
// would otherwise take registration down for good.
TEST_F(RegistrarTest, MalformedRegistersLeaveEveryWorkerIdle)
{
    const std::vector<std::string> malformed = {
        "REGISTER sip:192.168.1.10 SIP/2.0\r\nFrom: no-colon\r\nTo: <sip:1001@x\r\nCSeq: x REGISTER\r\n"
        "Contact: <sip:1001@10.0.0.9:notaport>\r\nExpires: soon\r\nAuthorization: Digest\r\n\r\n",
        "REGISTER\r\n\r\n",
        "",
        "garbage",
        "REGISTER sip:192.168.1.10:99999999999 SIP/2.0\r\nVia: x\r\nv:\r\nCall-ID:\r\n",
    };
    for (int round = 0; round < 10; ++round) {
        for (const std::string& text : malformed) {
            const int index = ReserveWorker();
            ASSERT_GE(index, 0);
            pool->GetSession(index).DispatchNewMem(RequestRecord(text));
        }
        WaitUntilPoolIdle(*pool);
    }
    EXPECT_THAT(RegistrarErrors(), Not(IsEmpty()));

    RegisterRequest request;
    EXPECT_THAT(RegisterWith(request, "secret1001").message, ::testing::StartsWith("SIP/2.0 200"));
}

TEST_F(RegistrarTest, FailingSendStillFreesTheWorker)
{
    pool.reset();
    SendThrough([](const std::string&, const std::string&, int) { throw std::runtime_error("socket gone"); });
    pool = MakePool(1);

    for (int attempt = 0; attempt < 3; ++attempt) {
        RegisterRequest request;
        request.callID = "attempt-" + std::to_string(attempt);
        const int index = ReserveWorker();
        ASSERT_GE(index, 0);
        pool->GetSession(index).DispatchNewMem(RequestRecord(request.Text()));
        WaitUntilPoolIdle(*pool);
    }
    const auto errors = RegistrarErrors();
    EXPECT_EQ(errors.size(), 3u);
    for (const std::string& line : errors)
        EXPECT_THAT(line, HasSubstr("fn:CallRegisterSession::Send401ForCaller LN:676 socket gone"));
}

// A 200 would tell the station it can be paged; without its row it cannot.
TEST_F(RegistrarTest, UnreadableDatabaseMeansAChallengeAndAnUnwritableRowA500)
{
    RegisterRequest request;
    const auto challenge = Exchange(request);
    request.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10",
                                              QuotedParameter(challenge.message, "nonce"), kServerUri);
    ++request.cseq;
    database.Database().Execute("ALTER TABLE DeviceLists RENAME TO DeviceListsAway");

    EXPECT_THAT(Exchange(request).message, ::testing::StartsWith("SIP/2.0 401"));
    EXPECT_THAT(RegistrarErrors(), ElementsAre(HasSubstr("fn:CallRegisterSession::VerifyUser LN:509 get data error: ")));

    database.Database().Execute("ALTER TABLE DeviceListsAway RENAME TO DeviceLists");
    database.Database().Execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON DeviceLists BEGIN SELECT RAISE(ABORT, 'read only'); END");
    // Each try is a new REGISTER of the station's: the same one again would be its retransmission.
    ++request.cseq;
    const auto lines = Lines(Exchange(request).message);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "SIP/2.0 500 Server Internal Error");
    EXPECT_EQ(lines[5], "CSeq: 3 REGISTER");
    EXPECT_EQ(lines[6], "Content-Length: 0");
    EXPECT_THAT(RegistrarErrors().back(),
                HasSubstr("fn:CallRegisterSession::UpdateContactInfo LN:606 write data error: "));

    // The 500 took the nonce's one use: the same credentials again are told
    // the nonce is stale, and the new nonce registers.
    database.Database().Execute("DROP TRIGGER refuse");
    ++request.cseq;
    const auto stale = Exchange(request);
    EXPECT_THAT(stale.message, AllOf(::testing::StartsWith("SIP/2.0 401"), HasSubstr("stale=true")));
    request.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10",
                                              QuotedParameter(stale.message, "nonce"), kServerUri);
    EXPECT_THAT(Exchange(request).message, ::testing::StartsWith("SIP/2.0 200"));
    EXPECT_EQ(database.ContactColumns("1001").at("HostInfo"), "10.0.0.9");
}

TEST_F(RegistrarTest, ReservationAndDialogLookUpAreSafeWhileWorkersAnswer)
{
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            pool->FindIndexByCallIDForRegister("load-7", "from-1");
            for (int index = 0; index < pool->GetCount(); ++index)
                (void)pool->GetSession(index).GetState();
        }
    });
    for (int call = 0; call < 20; ++call) {
        RegisterRequest request;
        request.callID = "load-" + std::to_string(call);
        Exchange(request);
    }
    done = true;
    reader.join();
    EXPECT_EQ(sender.Count(), 20u);
}

// The answer to a 401 can arrive before the worker that sent it is idle again;
// it must then go to another worker, not be routed to this one and dropped.
TEST_F(RegistrarTest, DialogIsReleasedBeforeTheAnswerGoesOut)
{
    pool.reset();
    std::vector<int> ownersWhileSending;
    SendThrough([&](const std::string& address, const std::string& message, int port) {
        ownersWhileSending.push_back(pool->FindIndexByCallIDForRegister("reg-1@10.0.0.9", "from-1"));
        sender.Send(address, message, port);
    });
    pool = MakePool(kWorkers);

    RegisterWith(RegisterRequest{}, "secret1001");

    EXPECT_THAT(ownersWhileSending, ElementsAre(-1, -1));
}

// What arrives on the wire beyond the tidy form: header names in any case and
// compact, headers missing, expiries out of range, a Via asking for its
// source port, a To that has its tag already.
TEST_F(RegistrarTest, WireCasesAreAnsweredAsTheProtocolSays)
{
    struct Case {
        std::string name;
        std::function<void(RegisterRequest&)> change;
        std::vector<std::string> expectedLines; // the status line first, then lines the answer holds
        std::string eTime;                      // of the station's row afterwards; "" for none written
        std::string sourceIP = kStationIP;
        int sourcePort = 5062;
    };
    const std::string registered = "2026/12/12 17:30:05";
    const std::string longest = "2026/12/12 18:30:05";
    const std::vector<Case> cases = {
        {"header names in any letter case",
         [](RegisterRequest& r) {
             r.expires = "Expires: 600";
             r.renames = {{"Via:", "VIA:"},          {"From:", "from:"},     {"To:", "tO:"},
                          {"Call-ID:", "Call-Id:"},  {"CSeq:", "cseq:"},     {"Contact:", "CONTACT:"},
                          {"Expires:", "expires:"}, {"Authorization:", "AUTHORIZATION:"}};
         },
         {"SIP/2.0 200 OK", "Call-ID: reg-1@10.0.0.9", "CSeq: 2 REGISTER", "Expires: 600",
          "Contact: <sip:1001@10.0.0.9:5062>;expires=600"},
         "2026/12/12 16:40:05"},
        {"compact forms",
         [](RegisterRequest& r) {
             r.renames = {{"Via:", "v:"}, {"From:", "f:"}, {"To:", "t:"}, {"Call-ID:", "i:"}, {"Contact:", "m:"}};
         },
         {"SIP/2.0 200 OK", "Call-ID: reg-1@10.0.0.9", "Contact: <sip:1001@10.0.0.9:5062>;expires=3600"},
         registered},
        {"no From", [](RegisterRequest& r) { r.renames = {{"From:", ""}}; }, {"SIP/2.0 400 Bad Request"}, ""},
        {"no To", [](RegisterRequest& r) { r.renames = {{"To:", ""}}; },
         {"SIP/2.0 400 Bad Request", "Call-ID: reg-1@10.0.0.9"}, ""},
        {"no Call-ID", [](RegisterRequest& r) { r.renames = {{"Call-ID:", ""}}; },
         {"SIP/2.0 400 Bad Request", "CSeq: 1 REGISTER"}, ""},
        {"no CSeq", [](RegisterRequest& r) { r.renames = {{"CSeq:", ""}}; }, {"SIP/2.0 400 Bad Request"}, ""},
        {"expiry that overflows with the grace added", [](RegisterRequest& r) { r.expires = "Expires: 2147483647"; },
         {"SIP/2.0 200 OK", "Expires: 7200", "Contact: <sip:1001@10.0.0.9:5062>;expires=7200"}, longest},
        {"expiry beyond 32 bits", [](RegisterRequest& r) { r.expires = "Expires: 99999999999"; },
         {"SIP/2.0 200 OK", "Expires: 7200", "Contact: <sip:1001@10.0.0.9:5062>;expires=7200"}, longest},
        {"long Contact expiry", [](RegisterRequest& r) { r.contact += ";expires=86400"; },
         {"SIP/2.0 200 OK", "Expires: 7200", "Contact: <sip:1001@10.0.0.9:5062>;expires=7200"}, longest},
        {"negative Contact expiry", [](RegisterRequest& r) { r.contact += ";expires=-60"; },
         {"SIP/2.0 400 Bad Request"}, ""},
        {"Contact expiry that is no number", [](RegisterRequest& r) { r.contact += ";expires=soon"; },
         {"SIP/2.0 400 Bad Request"}, ""},
        {"negative Expires", [](RegisterRequest& r) { r.expires = "Expires: -1"; }, {"SIP/2.0 400 Bad Request"}, ""},
        {"Via with its rport filled in",
         [](RegisterRequest& r) { r.vias = {"Via: SIP/2.0/UDP 10.0.0.9:5062;branch=z9hG4bK-1;rport=5062"}; },
         {"SIP/2.0 200 OK", "Via: SIP/2.0/UDP 10.0.0.9:5062;branch=z9hG4bK-1;rport=5062"}, registered},
        {"Via asking for rport behind an address translation", [](RegisterRequest&) {},
         {"SIP/2.0 200 OK", "Via: SIP/2.0/UDP 10.0.0.9:5062;received=192.0.2.7;branch=z9hG4bK-1;rport=40000"},
         registered, "192.0.2.7", 40000},
        {"To with a tag", [](RegisterRequest& r) { r.to = "To: <sip:1001@192.168.1.10>;tag=abc"; },
         {"SIP/2.0 200 OK", "To: <sip:1001@192.168.1.10>;tag=abc"}, registered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database.Database().Execute("UPDATE DeviceLists SET HostInfo='',ETime='' WHERE CustomerNO='1001'");
        RegisterRequest request;
        c.change(request);

        const std::string answer = FinalAnswer(request, "secret1001", c.sourceIP, c.sourcePort).message;

        const auto lines = Lines(answer);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.expectedLines[0]) << answer;
        for (const std::string& expected : c.expectedLines)
            EXPECT_THAT(lines, ::testing::Contains(expected)) << answer;
        // The headers end only where the answer ends.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 1) << answer;
        EXPECT_EQ(lines.back(), "") << answer;
        EXPECT_EQ(database.ContactColumns("1001").at("ETime"), c.eTime);
    }
}

// The registrar keeps its connection open, yet an account changed on a page
// counts from the station's next REGISTER.
TEST_F(RegistrarTest, AccountChangedElsewhereCountsAtTheNextRegister)
{
    // Each registration a new one, not a copy of the last.
    int attempt = 0;
    const auto registerWith = [&](const std::string& password) {
        RegisterRequest request;
        request.callID = "attempt-" + std::to_string(++attempt);
        return RegisterWith(request, password).message;
    };
    ASSERT_THAT(registerWith("secret1001"), ::testing::StartsWith("SIP/2.0 200"));

    database.Database().Execute("UPDATE DeviceLists SET UseState='false' WHERE CustomerNO='1001'");
    EXPECT_THAT(registerWith("secret1001"), ::testing::StartsWith("SIP/2.0 401"));

    database.Database().Execute("UPDATE DeviceLists SET UseState='true',CustomerPwd=? WHERE CustomerNO='1001'",
                                {Base64Encode("changed1001")});
    EXPECT_THAT(registerWith("secret1001"), ::testing::StartsWith("SIP/2.0 401"));
    EXPECT_THAT(registerWith("changed1001"), ::testing::StartsWith("SIP/2.0 200"));
}

// A registrar pinned to a few CPUs lets as many workers answer at once as it
// may use, not one per CPU of the host.
TEST(RegisterSessionPoolLimit, ActiveWorkersFollowTheCpusTheProcessMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cpus.push_back(cpu);
    auto limitOn = [&](size_t count) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < count; ++i)
            CPU_SET(cpus[i], &some);
        EXPECT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        return RegisterSessionPool::DefaultActiveLimit();
    };
    EXPECT_EQ(limitOn(1), 2); // never fewer than two
    if (cpus.size() >= 3)
        EXPECT_EQ(limitOn(3), 3);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(RegisterSessionPool::DefaultActiveLimit(), std::max(2, static_cast<int>(cpus.size())));
}

// Past capacity: with as many workers reserved as may answer at once (here
// held at the database by another thread), a new REGISTER waits for the next
// worker to finish although a third worker is idle. Half the waiting places
// are kept for REGISTERs with credentials: a fresh REGISTER beyond the first
// half, and any REGISTER beyond the limit, is refused at once and nothing is
// sent for it. Once the workers have answered, the waiting ones are answered
// too and REGISTERs are taken again.
TEST_F(RegistrarTest, FullPoolLetsALimitWaitShedsTheRestWithoutTheDatabaseAndRecovers)
{
    pool = MakePool(3, 2, 2);
    auto withCredentials = [this](const std::string& callID, const std::string& nonce) {
        nonceCache.AddPubKey(nonce, kStationIP);
        RegisterRequest request;
        request.callID = callID;
        request.cseq = 2;
        request.authorization = AuthorizationLine("1001", "secret1001", "192.168.1.10", nonce, kServerUri);
        return request;
    };
    auto dispatch = [this](const RegisterRequest& request) {
        return pool->DispatchRegister(kStationIP, 5062, request.Text(), request.callID, request.fromTag,
                                      !request.authorization.empty());
    };
    RegisterRequest waiting;
    waiting.callID = "waiting";
    RegisterRequest fresh;
    fresh.callID = "fresh";
    const std::vector<RegisterRequest> excess = {fresh, withCredentials("late", "nonce-late")};

    LockHeldElsewhere held(database.Database().DatabaseLock());
    for (const std::string& callID : {"first", "second"})
        ASSERT_TRUE(dispatch(withCredentials(callID, "nonce-" + callID)));
    EXPECT_EQ(pool->GetUnreservedCount(), 1);
    EXPECT_TRUE(dispatch(waiting));
    EXPECT_FALSE(dispatch(fresh));
    EXPECT_TRUE(dispatch(withCredentials("answer", "nonce-answer")));
    EXPECT_FALSE(dispatch(excess[1]));
    EXPECT_EQ(pool->GetShedCount(), 2);
    EXPECT_EQ(sender.Count(), 0u);
    held.Release();

    ASSERT_TRUE(sender.WaitForCount(4));
    WaitUntilPoolIdle(*pool);
    EXPECT_EQ(pool->GetUnreservedCount(), 3);
    std::map<std::string, std::string> statusByCallID;
    for (const auto& answer : sender.Sent()) {
        const auto lines = Lines(answer.message);
        for (const std::string& line : lines) {
            if (line.starts_with("Call-ID: "))
                statusByCallID[line.substr(9)] = lines.at(0);
        }
    }
    EXPECT_EQ(statusByCallID, (std::map<std::string, std::string>{{"first", "SIP/2.0 200 OK"},
                                                                   {"second", "SIP/2.0 200 OK"},
                                                                   {"answer", "SIP/2.0 200 OK"},
                                                                   {"waiting", "SIP/2.0 401 Unauthorized"}}));
    EXPECT_THAT(Exchange(excess[0]).message, ::testing::StartsWith("SIP/2.0 401"));
    EXPECT_THAT(Exchange(excess[1]).message, ::testing::StartsWith("SIP/2.0 200"));
}
