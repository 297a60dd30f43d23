#include "sipstack/SipAuthorizationHeader.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipProxyAuthorizationHeader.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelmora;

namespace {

const std::string kCredentials = "Digest username=\"1001\", realm=\"zelmora\", nonce=\"0123abcd\", "
                                 "uri=\"sip:10.0.0.1:3092\", response=\"9f86d081884c7d659a2feaa0c55ad015\", "
                                 "algorithm=MD5";

template <typename Header>
void ExpectFullCredentials(const Header& header)
{
    EXPECT_EQ(header.GetUsername(), "1001");
    EXPECT_EQ(header.GetRealm(), "zelmora");
    EXPECT_EQ(header.GetNonce(), "0123abcd");
    EXPECT_EQ(header.GetUri(), "sip:10.0.0.1:3092");
    EXPECT_EQ(header.GetResponse(), "9f86d081884c7d659a2feaa0c55ad015");
    EXPECT_EQ(header.GetAlgorithm(), "MD5");
}

template <typename Header>
void ExpectNoMechanism(const std::string& line, const std::string& message)
{
    Header header;
    header.Parse("Digest username=\"kept\"");
    try {
        header.Parse(line);
        ADD_FAILURE() << "no exception for '" << line << "'";
    } catch (const SipParseError& error) {
        EXPECT_EQ(error.what(), message) << line;
    }
    EXPECT_EQ(header.GetUsername(), "kept");
}

} // namespace

TEST(SipCredentialsHeader, FullLinesAndBareValues)
{
    for (const std::string& line : {"Authorization: " + kCredentials + "\r\n", "authorization:" + kCredentials,
                                    kCredentials}) {
        SipAuthorizationHeader header;
        header.Parse(line);
        ExpectFullCredentials(header);
    }
    SipProxyAuthorizationHeader proxy;
    proxy.Parse("Proxy-Authorization: " + kCredentials + "\n");
    ExpectFullCredentials(proxy);
}

TEST(SipCredentialsHeader, NamesInAnyCaseValuesKeepTheirs)
{
    SipAuthorizationHeader header;
    header.Parse("Authorization: Digest USERNAME=\"Ab\", Realm=\"ReAlm\" , nonce = \"x\",cnonce=\"c\",qop=auth,"
                 "nc=00000001,opaque=\"o\",stale=false,response=\",uri");
    EXPECT_EQ(header.GetUsername(), "Ab");
    EXPECT_EQ(header.GetRealm(), "ReAlm");
    EXPECT_EQ(header.GetNonce(), "x");
    EXPECT_EQ(header.GetResponse(), ""); // a lone double quote is stored empty
    EXPECT_EQ(header.GetUri(), "");      // "uri" without "=" is ignored
}

TEST(SipCredentialsHeader, QuotedCommaCutsTheValue)
{
    SipAuthorizationHeader header;
    header.Parse("Authorization: Digest uri=\"sip:a,realm=cut\", nonce=\"n\"");
    EXPECT_EQ(header.GetUri(), "sip:a");
    EXPECT_EQ(header.GetRealm(), "cut");
    EXPECT_EQ(header.GetNonce(), "n");
}

TEST(SipCredentialsHeader, SecondLineOverridesOnlyWhatItNames)
{
    SipAuthorizationHeader header;
    header.Parse("Authorization: " + kCredentials);
    header.Parse("Authorization: Digest username=\"1002\", nonce=\"ffff\"");
    EXPECT_EQ(header.GetUsername(), "1002");
    EXPECT_EQ(header.GetNonce(), "ffff");
    EXPECT_EQ(header.GetRealm(), "zelmora");
    header.Clear();
    EXPECT_EQ(header.GetRealm(), "");
    EXPECT_EQ(header.GetResponse(), "");
}

TEST(SipCredentialsHeader, ValueWithoutBlankRaisesTheClassMessage)
{
    for (const std::string& line : {"Authorization: Digest", "Authorization:", "Authorization:   \r\n", "Digest"})
        ExpectNoMechanism<SipAuthorizationHeader>(line, "No Authentication Mechanisms for Authorization.");
    for (const std::string& line : {"Proxy-Authorization: Digest", "Proxy-Authorization:"})
        ExpectNoMechanism<SipProxyAuthorizationHeader>(line, "No Authentication Mechanisms for Proxy-Authorization.");
}
