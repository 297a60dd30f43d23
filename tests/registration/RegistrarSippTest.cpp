#include "registration/RegistrarHarness.h"
#include "registration/RegistrarTestDatabase.h"
#include "registration/SippRun.h"
#include "registration/StormStation.h"

#include "platform/DateTimeText.h"
#include "runtime/ReportIpMsgInfo.h"
#include "runtime/ReportIpMsgThread.h"
#include "support/SippFixtures.h"
#include "support/TextFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// A real SIP peer against the registrar on loopback: SIPp computes the
// digest from the challenge itself.
class RegistrarSippTest : public ::testing::Test {
protected:
    RegistrarSippTest()
    {
        database.AddStation("1001", "secret1001");
        m_ipInfo.SetLogFolder(m_ipLogs.Path() + "/");
        m_ipMsg.SetInfo(&m_ipInfo);
    }

    // One call of the scenario with the station file and registration time given; SIPp's exit status.
    int RunScenario(const std::string& scenario, const std::string& users, int expires)
    {
        const std::string log = m_logs.File("sipp-" + std::to_string(++m_runs) + ".log");
        const int status = RunSipp({"127.0.0.1:" + std::to_string(harness.Port()), "-sf", kSippFixtures + scenario,
                                    "-inf", kSippFixtures + users, "-key", "expires", std::to_string(expires), "-i",
                                    "127.0.0.1", "-p", "0", "-m", "1", "-timeout", "15s", "-timeout_error",
                                    "-nostdin"},
                                   log);
        // SIPp ends on the last answer; the worker writes the row after it.
        harness.WaitUntilIdle();
        if (status != 0) {
            std::ifstream output(log);
            std::stringstream text;
            text << output.rdbuf();
            ADD_FAILURE() << scenario << " ended with " << status << ":\n" << text.str();
        }
        return status;
    }

    TempFolder m_logs;
    int m_runs = 0;
    RegistrarTestDatabase database;
    // The IP-message log, with logging off until a test turns it on.
    TempFolder m_ipLogs;
    ReportIpMsgInfo m_ipInfo;
    ReportIpMsgThread m_ipMsg;
    RegistrarHarness harness{database.Console(), nullptr, &m_ipMsg};
};

} // namespace

TEST_F(RegistrarSippTest, StationRegistersIsRefusedWithAWrongPasswordAndUnregisters)
{
    const std::string before = FormatDateTime("yyyy/mm/dd hh:nn:ss", std::chrono::system_clock::now());
    ASSERT_EQ(RunScenario("register.xml", "station.csv", 600), 0);
    auto columns = database.ContactColumns("1001");
    EXPECT_EQ(columns.at("UserInfo"), "1001");
    EXPECT_EQ(columns.at("HostInfo"), "127.0.0.1");
    EXPECT_NE(columns.at("HostPort"), "");
    EXPECT_EQ(columns.at("LocalIP"), "127.0.0.1");
    EXPECT_EQ(columns.at("LocalPort"), std::to_string(harness.Port()));
    // The same text format compares as time: the registration runs into the future.
    EXPECT_GT(columns.at("ETime"), before);
    EXPECT_GE(columns.at("STime"), before);

    EXPECT_EQ(RunScenario("register-refused.xml", "station-wrong-password.csv", 600), 0);
    EXPECT_EQ(database.ContactColumns("1001"), columns);

    ASSERT_EQ(RunScenario("register.xml", "station.csv", 0), 0);
    for (const auto& [name, value] : database.ContactColumns("1001"))
        EXPECT_EQ(value, "") << name;
    EXPECT_EQ(harness.Overloads(), 0);
}

// With logging on, a station's REGISTER that the registrar accepts is in the
// IP-message log in full, credentials and length as received, followed by the
// 200 that answers it; a REGISTER with a wrong password stays a stranger's,
// logged by its first line at most. With logging off nothing is written.
TEST_F(RegistrarSippTest, AStationsAcceptedRegisterIsLoggedInFullAndAWrongPasswordsIsNot)
{
    ASSERT_EQ(RunScenario("register.xml", "station.csv", 600), 0);
    EXPECT_EQ(ReadFolderText(m_ipLogs.Path()), "");

    m_ipInfo.SetWriteToFile(true);
    ASSERT_EQ(RunScenario("register.xml", "station.csv", 600), 0);
    const std::string registered = ReadFolderText(m_ipLogs.Path());
    const std::string inFull = "Data:\r\nREGISTER sip:127.0.0.1:" + std::to_string(harness.Port()) + " SIP/2.0\r\n";
    ASSERT_EQ(CountOf(registered, inFull), 1) << registered;
    const size_t data = registered.find(inFull);
    const size_t headStart = registered.rfind(" Recv From:127.0.0.1:", data);
    ASSERT_NE(headStart, std::string::npos) << registered;
    const std::string head = registered.substr(headStart, data - headStart);
    const size_t textStart = data + std::string("Data:\r\n").size();
    const std::string text = registered.substr(textStart, std::stoul(head.substr(head.find(" Len:") + 5)));
    EXPECT_THAT(text, ::testing::HasSubstr("\r\nAuthorization: Digest username=\"1001\"")) << registered;
    EXPECT_THAT(text, ::testing::EndsWith("\r\nContent-Length: 0\r\n\r\n")) << registered;
    const size_t answer = registered.find(" Data:\r\nSIP/2.0 200 OK\r\n");
    EXPECT_NE(answer, std::string::npos) << registered;
    EXPECT_GT(answer, data) << registered;

    EXPECT_EQ(RunScenario("register-refused.xml", "station-wrong-password.csv", 600), 0);
    const std::string refused = ReadFolderText(m_ipLogs.Path());
    EXPECT_EQ(CountOf(refused, "Data:\r\nREGISTER "), 1) << refused;
    EXPECT_EQ(CountOf(refused, "Authorization:"), 1) << refused;
}

// RFC 3261 10.3: ";expires=0" on the Contact removes the registration even
// though the Expires header asks for an hour.
TEST_F(RegistrarSippTest, AStationUnregistersByItsContactsExpiresParameter)
{
    ASSERT_EQ(RunScenario("register.xml", "station.csv", 600), 0);
    ASSERT_EQ(database.ContactColumns("1001").at("HostInfo"), "127.0.0.1");

    ASSERT_EQ(RunScenario("unregister-by-contact.xml", "station.csv", 600), 0);
    for (const auto& [name, value] : database.ContactColumns("1001"))
        EXPECT_EQ(value, "") << name;
}

// SIPp answers the challenge's qop="auth" and keeps the nonce, counting nc up
// with each refresh: every refresh is accepted on the one nonce, none is told
// it is stale, and the server has handed out no other nonce.
TEST_F(RegistrarSippTest, StationCountingItsNonceUsesRefreshesOnOneNonce)
{
    const std::string log = m_logs.File("sipp-refreshes.log");
    const int status = RunSipp({"127.0.0.1:" + std::to_string(harness.Port()), "-sf",
                                kSippFixtures + "register-refreshes.xml", "-inf", kSippFixtures + "station.csv",
                                "-key", "refreshes", "4", "-d", "100", "-i", "127.0.0.1", "-p", "0", "-m", "1",
                                "-timeout", "15s", "-timeout_error", "-nostdin"},
                               log);
    harness.WaitUntilIdle();
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(harness.Nonces().GetCount(), 1u);
    EXPECT_EQ(database.ContactColumns("1001").at("HostInfo"), "127.0.0.1");
    EXPECT_EQ(harness.Overloads(), 0);
}

// The issue seen from outside: SIPp registers station 1001 (answering the
// challenge with qop), and its REGISTER's Authorization line, copied from the
// wire, is sent again from the same address, another port, naming that port as
// the contact. The copy is challenged and the station's row stays where SIPp
// registered it.
TEST_F(RegistrarSippTest, ACapturedAuthorizationSentFromAnotherPortLeavesTheRowAlone)
{
    const std::string messages = m_logs.File("register-messages.log");
    ASSERT_EQ(RunSipp({"127.0.0.1:" + std::to_string(harness.Port()), "-sf", kSippFixtures + "register.xml", "-inf",
                       kSippFixtures + "station.csv", "-key", "expires", "600", "-i", "127.0.0.1", "-p", "0", "-m",
                       "1", "-timeout", "15s", "-timeout_error", "-nostdin", "-trace_msg", "-message_file",
                       messages},
                      m_logs.File("sipp-capture.log")),
              0);
    harness.WaitUntilIdle();
    std::ifstream capture(messages);
    std::string line;
    std::string authorization;
    while (std::getline(capture, line)) {
        if (line.starts_with("Authorization: "))
            authorization = line.substr(0, line.find_last_not_of("\r") + 1);
    }
    ASSERT_NE(authorization.find("nc=00000001"), std::string::npos) << authorization;
    const auto row = database.ContactColumns("1001");
    ASSERT_NE(row.at("HostPort"), "");

    StormStation copier(harness.Port());
    copier.SendRegister("copy-1", authorization);
    EXPECT_EQ(copier.Answers(1000)["copy-1"], "SIP/2.0 401 Unauthorized");
    harness.WaitUntilIdle();
    EXPECT_EQ(database.ContactColumns("1001"), row);
}

// A station's own retransmission, seen from the network: its REGISTER with
// credentials sent again at once or 1 ms after it, and once more 100 ms after
// its 200, is answered with that 200 every time and never challenged.
TEST_F(RegistrarSippTest, AStationsRetransmittedRegisterIsAnsweredWithItsTwoHundredNeverAChallenge)
{
    for (const int gapMilliseconds : {0, 1}) {
        SCOPED_TRACE(gapMilliseconds);
        StormStation station(harness.Port());
        const std::string callID = "own-" + std::to_string(gapMilliseconds);
        station.Send(station.RegisterText(callID, 1, ""));
        const auto challenge = station.Received(1000);
        ASSERT_EQ(challenge.size(), 1u);
        const std::string request = station.RegisterText(
            callID, 2,
            AuthorizationLine("1001", "secret1001", QuotedParameter(challenge[0], "realm"),
                              QuotedParameter(challenge[0], "nonce"), station.ServerUri(), "00000001"));

        station.Send(request);
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMilliseconds));
        station.Send(request);
        const auto answers = station.Received(500);
        ASSERT_FALSE(answers.empty());
        EXPECT_LE(answers.size(), 2u);
        for (const std::string& answer : answers)
            EXPECT_EQ(answer, answers[0]);
        EXPECT_THAT(answers[0], ::testing::StartsWith("SIP/2.0 200 OK\r\n"));

        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        station.Send(request);
        EXPECT_EQ(station.Received(500), std::vector<std::string>{answers[0]});
        harness.WaitUntilIdle();
        EXPECT_EQ(database.ContactColumns("1001").at("HostPort"), std::to_string(station.Port()));
    }
}

// The 200 echoes the Contact, and the console sends no datagram longer than
// 2,048 bytes. A station whose Contact carries a parameter of 1,700 bytes gets
// its 200; one of 1,900 or 2,000 bytes would make the 200 too long, so the
// REGISTER is refused with a 513 that leaves the Contact out, and the row stays
// as it was: the station is never registered without being told.
TEST_F(RegistrarSippTest, AContactTooLongToEchoIsRefusedOnTheWireAndLeavesTheRow)
{
    StormStation station(harness.Port());
    int cseq = 0;
    // Station 1001's REGISTER, its challenge answered; the answers to the second one.
    const auto registerWith = [&](const std::string& callID, const std::string& contactParameters) {
        station.Send(station.RegisterText(callID, ++cseq, "", contactParameters));
        EXPECT_TRUE(station.WaitForDatagram(5000));
        const auto challenge = station.Received(100);
        EXPECT_EQ(challenge.size(), 1u);
        const std::string challengeText = challenge.empty() ? "" : challenge[0];
        station.Send(station.RegisterText(callID, ++cseq,
                                          AuthorizationLine("1001", "secret1001",
                                                            QuotedParameter(challengeText, "realm"),
                                                            QuotedParameter(challengeText, "nonce"),
                                                            station.ServerUri()),
                                          contactParameters));
        EXPECT_TRUE(station.WaitForDatagram(5000));
        const auto answers = station.Received(100);
        harness.WaitUntilIdle();
        return answers;
    };
    // A parameter of `length` bytes, name and value, after an expiry that shows
    // in the row's ETime when the row is written for it.
    const auto parameterOf = [](size_t length, int expires) {
        return ";expires=" + std::to_string(expires) + ";p=" + std::string(length - 2, 'a');
    };

    ASSERT_THAT(registerWith("plain", ""), ::testing::ElementsAre(::testing::StartsWith("SIP/2.0 200 OK\r\n")));
    const auto plainRow = database.ContactColumns("1001");

    const auto accepted = registerWith("long-1700", parameterOf(1700, 1200));
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_THAT(accepted[0], ::testing::StartsWith("SIP/2.0 200 OK\r\n"));
    EXPECT_THAT(accepted[0], ::testing::HasSubstr(parameterOf(1700, 1200) + "\r\n"));
    const auto before = database.ContactColumns("1001");
    EXPECT_NE(before.at("ETime"), plainRow.at("ETime"));

    for (const size_t length : {1900u, 2000u}) {
        SCOPED_TRACE(length);
        const auto refused = registerWith("long-" + std::to_string(length), parameterOf(length, 1800));
        EXPECT_EQ(database.ContactColumns("1001"), before);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_THAT(refused[0], ::testing::StartsWith("SIP/2.0 513 Message Too Large\r\n"));
        EXPECT_THAT(refused[0], ::testing::HasSubstr("Call-ID: long-" + std::to_string(length) + "\r\n"));
        EXPECT_THAT(refused[0], ::testing::Not(::testing::HasSubstr("Contact:")));
    }
}

// A station's Contact port, written or not. One outside 1-65535 names no
// place a page can reach (0 among them, which the row would take for "none"
// and page at 5060), so the REGISTER is refused with 400 before its
// credentials are asked for, and the row stays where the station last put it.
// A Contact without a port is paged at 5060; 1, 5060 and 65535 are taken.
TEST_F(RegistrarSippTest, AContactPortOutsideOneTo65535IsRefusedAndLeavesTheRow)
{
    struct Case {
        const char* port; // as written after the Contact's host
        const char* status;
        const char* hostPort; // the row's afterwards; "" when it must not have moved
    };
    const Case cases[] = {
        {":0", "SIP/2.0 400 Bad Request", ""},   {":-1", "SIP/2.0 400 Bad Request", ""},
        {":65536", "SIP/2.0 400 Bad Request", ""}, {":99999", "SIP/2.0 400 Bad Request", ""},
        {"", "SIP/2.0 200 OK", "5060"},          {":1", "SIP/2.0 200 OK", "1"},
        {":5060", "SIP/2.0 200 OK", "5060"},     {":65535", "SIP/2.0 200 OK", "65535"},
    };
    StormStation station(harness.Port());
    int cseq = 0;
    // The answers to a REGISTER of station 1001 once its challenge, if it gets one, is answered.
    const auto finalAnswers = [&](const std::string& callID) {
        station.Send(station.RegisterText(callID, ++cseq, ""));
        EXPECT_TRUE(station.WaitForDatagram(5000));
        std::vector<std::string> answers = station.Received(100);
        if (answers.size() == 1 && answers[0].starts_with("SIP/2.0 401 Unauthorized\r\n")) {
            station.Send(station.RegisterText(callID, ++cseq,
                                              AuthorizationLine("1001", "secret1001",
                                                                QuotedParameter(answers[0], "realm"),
                                                                QuotedParameter(answers[0], "nonce"),
                                                                station.ServerUri())));
            EXPECT_TRUE(station.WaitForDatagram(5000));
            answers = station.Received(100);
        }
        harness.WaitUntilIdle();
        return answers;
    };

    int callNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("port '") + c.port + "'");
        station.SetContactAddress("");
        ASSERT_THAT(finalAnswers("own-" + std::to_string(++callNumber)),
                    ::testing::ElementsAre(::testing::StartsWith("SIP/2.0 200 OK\r\n")));
        const auto before = database.ContactColumns("1001");
        ASSERT_EQ(before.at("HostPort"), std::to_string(station.Port()));

        station.SetContactAddress(std::string("127.0.0.1") + c.port);
        const std::string callID = "port-" + std::to_string(callNumber);
        const auto answers = finalAnswers(callID);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_THAT(answers[0], ::testing::StartsWith(std::string(c.status) + "\r\n"));
        EXPECT_THAT(answers[0], ::testing::HasSubstr("Call-ID: " + callID + "\r\n"));
        const auto after = database.ContactColumns("1001");
        if (std::string(c.hostPort).empty()) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(after.at("HostInfo"), "127.0.0.1");
            EXPECT_EQ(after.at("HostPort"), c.hostPort);
        }
    }
}
