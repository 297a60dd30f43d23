// Real messages captured from sipsak and SIPp on 127.0.0.1 (see
// fixtures/sip/capture.py), read line by line the way the sessions read them.
#include "sipstack/SipFromHeader.h"
#include "sipstack/SipRemotePartyIdValue.h"
#include "sipstack/SipToHeader.h"
#include "sipstack/Sipapi.h"

#include "runtime/TextHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

using namespace zelmora;

namespace {

// One expected row per captured datagram. A request has SIP_RESPONSE_NONE as its status, and a
// response has "" for the method and request URI parts.
struct CapturedMessage {
    const char* file;
    const char* requestMethod; // "" for a response
    int statusCode;            // SIP_RESPONSE_NONE for a request
    const char* requestUser;
    const char* requestHost;
    const char* callId;
    const char* fromTag;
    const char* fromUser;
    const char* fromHost;
    const char* toUser;
    const char* toTag;
    int cseqNumber;
    SipMethod cseqMethod;
    const char* contactHost;
};

// Rows of one dialog share a Call-ID and From tag. The To tag is empty until the first response
// supplies it, and CSeq is 1 for INVITE and its ACK and 2 for BYE and its 200. The two REGISTER
// rows differ only in CSeq number.
const std::vector<CapturedMessage> kCorpus = {
    {"sipsak-options", "OPTIONS", SIP_RESPONSE_NONE, "1001", "127.0.0.1", "482837363@127.0.0.1", "1cc78373",
     "sipsak", "127.0.0.1", "1001", "", 1, SIP_METHOD_OPTIONS, "127.0.0.1"},
    {"sipsak-register-1", "REGISTER", SIP_RESPONSE_NONE, "", "127.0.0.1", "1729078558@127.0.0.1", "670fa51e",
     "1001", "127.0.0.1", "1001", "", 1, SIP_METHOD_REGISTER, "127.0.0.1"},
    {"sipsak-register-2", "REGISTER", SIP_RESPONSE_NONE, "", "127.0.0.1", "1729078558@127.0.0.1", "670fa51e",
     "1001", "127.0.0.1", "1001", "", 2, SIP_METHOD_REGISTER, "127.0.0.1"},
    {"sipp-01-invite", "INVITE", SIP_RESPONSE_NONE, "1001", "127.0.0.1", "1-12128@127.0.0.1", "12128SIPpTag001",
     "sipp", "127.0.0.1", "1001", "", 1, SIP_METHOD_INVITE, "127.0.0.1"},
    {"sipp-02-180", "", 180, "", "", "1-12128@127.0.0.1", "12128SIPpTag001", "sipp", "127.0.0.1", "1001",
     "12127SIPpTag011", 1, SIP_METHOD_INVITE, "127.0.0.1"},
    {"sipp-03-200", "", 200, "", "", "1-12128@127.0.0.1", "12128SIPpTag001", "sipp", "127.0.0.1", "1001",
     "12127SIPpTag011", 1, SIP_METHOD_INVITE, "127.0.0.1"},
    {"sipp-04-ack", "ACK", SIP_RESPONSE_NONE, "1001", "127.0.0.1", "1-12128@127.0.0.1", "12128SIPpTag001", "sipp",
     "127.0.0.1", "1001", "12127SIPpTag011", 1, SIP_METHOD_ACK, "127.0.0.1"},
    {"sipp-05-bye", "BYE", SIP_RESPONSE_NONE, "1001", "127.0.0.1", "1-12128@127.0.0.1", "12128SIPpTag001", "sipp",
     "127.0.0.1", "1001", "12127SIPpTag011", 2, SIP_METHOD_BYE, "127.0.0.1"},
    {"sipp-06-200", "", 200, "", "", "1-12128@127.0.0.1", "12128SIPpTag001", "sipp", "127.0.0.1", "1001",
     "12127SIPpTag011", 2, SIP_METHOD_BYE, "127.0.0.1"},
    {"sipp-rpid-invite", "INVITE", SIP_RESPONSE_NONE, "1001", "127.0.0.1", "1-12260@127.0.0.1", "12260SIPpTag001",
     "2001", "127.0.0.1", "1001", "", 7, SIP_METHOD_INVITE, "127.0.0.1"},
};

// gtest finds this printer by argument-dependent lookup and uses it for failure messages, so a
// parameter prints as just its file name.
void PrintTo(const CapturedMessage& message, std::ostream* out)
{
    *out << message.file;
}

// The header lines of a datagram, without their line ends.
std::vector<std::string> ReadHeaderLines(const std::string& name)
{
    std::ifstream file(std::string(ZELMORA_FIXTURES) + "/sip/" + name + ".txt", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    std::vector<std::string> lines;
    // Splits on CRLF and stops at the first empty line, the blank line that ends the headers, so
    // no body line is returned; text after the last CRLF is dropped too. For example,
    // "A\r\nB\r\n\r\nv=0" yields {"A", "B"}.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos || end == at)
            break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool StartsWith(const std::string& line, const char* prefix)
{
    // rfind starting at position 0 can match only at the start, so this is a case-sensitive prefix
    // test.
    return line.rfind(prefix, 0) == 0;
}

// gtest parameter names may hold only letters, digits and underscores, so "sipp-01-invite" becomes
// "sipp_01_invite".
std::string PrintName(const testing::TestParamInfo<CapturedMessage>& info)
{
    std::string name = info.param.file;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

class SipCorpus : public testing::TestWithParam<CapturedMessage> {};

} // namespace

TEST_P(SipCorpus, StartLineAndClassifiers)
{
    const CapturedMessage& expected = GetParam();
    const std::vector<std::string> lines = ReadHeaderLines(expected.file);
    // Requiring more than five lines catches a missing or empty fixture before front() is used.
    ASSERT_GT(lines.size(), 5u);
    const std::string& first = lines.front();

    const bool request = expected.statusCode == SIP_RESPONSE_NONE;
    EXPECT_EQ(IsSipRequestLine(first), request);
    // The line end is restored because the method reader is given lines as they arrive; a response
    // is expected to yield "".
    EXPECT_EQ(GetSipRequestMethod(first + "\r\n"), expected.requestMethod);
    // A request line is expected to give SIP_RESPONSE_NONE here.
    EXPECT_EQ(GetSipResponseCode(first), expected.statusCode);

    Sip_Start_URL start;
    DecodeSipH_StartLine(first, start);
    EXPECT_EQ(start.Version, "SIP/2.0");
    EXPECT_EQ(start.Kind, request ? SIP_START_REQUEST : SIP_START_RESPONSE);
    if (request) {
        EXPECT_EQ(start.Method, SipMethodFromText(expected.requestMethod));
        EXPECT_EQ(start.RequestURI.User, expected.requestUser);
        EXPECT_EQ(start.RequestURI.Host, expected.requestHost);
        // A port is expected even when the request URI names none.
        EXPECT_GT(start.RequestURI.Port, 0);
    } else {
        EXPECT_EQ(start.StatusCode, expected.statusCode);
    }
}

TEST_P(SipCorpus, HeaderLines)
{
    const CapturedMessage& expected = GetParam();
    std::string callId;
    SipFromHeader from;
    SipToHeader to;
    Sip_CSeq cseq;
    Sip_Contact_URL contact;
    Sip_Proxy_Authenticate challenge;
    // Every line goes to every decoder, so each decoder is expected to leave its target alone for
    // lines that are not its header.
    for (const std::string& line : ReadHeaderLines(expected.file)) {
        if (StartsWith(line, "Call-ID:") || StartsWith(line, "i:"))
            callId = TrimText(line.substr(line.find(':') + 1));
        if (StartsWith(line, "From:") || StartsWith(line, "f:"))
            from.Parse(line);
        if (StartsWith(line, "To:") || StartsWith(line, "t:"))
            to.Parse(line);
        DecodeSipH_CSeq(line, cseq);
        DecodeSipH_Contact(line, contact);
        DecodeSipH_ProxyAuthenticate(line, challenge);
        DecodeSipH_WWWAuthenticate(line, challenge);
    }
    EXPECT_EQ(callId, expected.callId);
    EXPECT_EQ(from.GetTag(), expected.fromTag);
    EXPECT_EQ(from.GetUser(), expected.fromUser);
    EXPECT_EQ(from.GetUri().GetHost(), expected.fromHost);
    EXPECT_EQ(to.GetUri().GetUser(), expected.toUser);
    EXPECT_EQ(to.GetTag(), expected.toTag);
    EXPECT_EQ(cseq.Number, expected.cseqNumber);
    EXPECT_EQ(cseq.Method, expected.cseqMethod);
    EXPECT_EQ(contact.URL.Host, expected.contactHost);
    // No capture carries a challenge, so after both challenge decoders have seen every line the
    // scheme is still empty.
    EXPECT_EQ(challenge.Scheme, "");

    // Answering with our own tag gives a To line that reads back the same.
    to.SetTag("zelmora");
    SipToHeader answered;
    // Replacing the tag and parsing the rebuilt line must keep the user and every other parameter.
    answered.Parse(to.BuildValue());
    EXPECT_EQ(answered.GetTag(), "zelmora");
    EXPECT_EQ(answered.GetUri().GetUser(), expected.toUser);
    EXPECT_EQ(answered.GetParams(), to.GetParams());
}

// The identity parser reads a name-addr like the From header does.
TEST_P(SipCorpus, RemotePartyIdOfFromValue)
{
    const CapturedMessage& expected = GetParam();
    for (const std::string& line : ReadHeaderLines(expected.file)) {
        // Only full-name From lines are used; compact f: lines are skipped.
        if (!StartsWith(line, "From:"))
            continue;
        SipFromHeader from;
        from.Parse(line);
        SipRemotePartyIdValue identity;
        // Only the value after the colon is given, so the identity parser reads a bare name-addr.
        identity.Parse(from.GetValue());
        EXPECT_EQ(identity.GetUser(), expected.fromUser);
        EXPECT_EQ(identity.GetUri().GetHost(), expected.fromHost);
    }
}

// Runs each parameterized test once per corpus row, named by PrintName.
INSTANTIATE_TEST_SUITE_P(Captured, SipCorpus, testing::ValuesIn(kCorpus), PrintName);

TEST(SipCorpusRemotePartyId, CallingPartyOfSippInvite)
{
    int seen = 0;
    for (const std::string& line : ReadHeaderLines("sipp-rpid-invite")) {
        // Only the calling-party identity line is checked; other Remote-Party-ID lines are
        // skipped.
        if (!StartsWith(line, "Remote-Party-ID:") || line.find("party=calling") == std::string::npos)
            continue;
        SipRemotePartyIdValue identity;
        identity.Parse(line);
        EXPECT_EQ(identity.GetUser(), "2001");
        EXPECT_EQ(identity.GetUri().GetHost(), "127.0.0.1");
        EXPECT_EQ(identity.GetDisplay(), "Lobby");
        EXPECT_EQ(identity.GetScreen(), "yes");
        EXPECT_EQ(identity.GetPrivacy(), "off");
        ++seen;
    }
    // Exactly one matching line must exist, so the checks above cannot pass by never running.
    EXPECT_EQ(seen, 1);
}
