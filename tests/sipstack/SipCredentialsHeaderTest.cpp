/*
 * Parsing of Authorization and Proxy-Authorization credentials, and digest checks against a
 * password. Parse takes a whole header line with any name case, or the bare value, and fills the
 * username, realm, nonce, uri, response and algorithm. A later Parse overwrites only the fields it
 * names, and Clear empties them. A value with no blank after its mechanism raises a SipParseError
 * message specific to each class and leaves earlier fields as they were. ProvesPassword recomputes
 * the digest from a password and a method, and DigestCalc builds a matching response for the form
 * without qop.
 */
#include "sipstack/DigestCalc.h"
#include "sipstack/SipAuthorizationHeader.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipProxyAuthorizationHeader.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelmora;

namespace {

// The response here is only compared as text; no password is checked against it.
const std::string kCredentials = "Digest username=\"1001\", realm=\"zelmora\", nonce=\"0123abcd\", "
                                 "uri=\"sip:10.0.0.1:3092\", response=\"9f86d081884c7d659a2feaa0c55ad015\", "
                                 "algorithm=MD5";

// Both header classes expose the same getters, so one template checks either.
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
    // Seeds a username so the final check shows that a rejected line changes nothing already
    // parsed.
    header.Parse("Digest username=\"kept\"");
    try {
        header.Parse(line);
        // Reached only when Parse accepted a line that should have been rejected.
        ADD_FAILURE() << "no exception for '" << line << "'";
    } catch (const SipParseError& error) {
        EXPECT_EQ(error.what(), message) << line;
    }
    EXPECT_EQ(header.GetUsername(), "kept");
}

} // namespace

TEST(SipCredentialsHeader, FullLinesAndBareValues)
{
    // A full line with CRLF, a lower-case name with no blank, and the bare value must parse alike.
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
    // Parameter names match in any case and blanks around '=' and ',' are allowed. The response's
    // opening quote is never closed, so the response takes ",uri" and uri is never set.
    header.Parse("Authorization: Digest USERNAME=\"Ab\", Realm=\"ReAlm\" , nonce = \"x\",cnonce=\"c\",qop=auth,"
                 "nc=00000001,opaque=\"o\",stale=false,response=\",uri");
    EXPECT_EQ(header.GetUsername(), "Ab");
    EXPECT_EQ(header.GetRealm(), "ReAlm");
    EXPECT_EQ(header.GetNonce(), "x");
    EXPECT_EQ(header.GetResponse(), ",uri"); // an unclosed quote runs to the end of the line
    EXPECT_EQ(header.GetUri(), "");
}

TEST(SipCredentialsHeader, CommaInsideQuotesStaysInTheValue)
{
    SipAuthorizationHeader header;
    // Commas inside quotes do not split parameters, so "realm=cut" stays inside uri and realm
    // remains empty.
    header.Parse("Authorization: Digest uri=\"sip:a,realm=cut\", nonce=\"n,m\"");
    EXPECT_EQ(header.GetUri(), "sip:a,realm=cut");
    EXPECT_EQ(header.GetRealm(), "");
    EXPECT_EQ(header.GetNonce(), "n,m");
}

TEST(SipCredentialsHeader, SecondLineOverridesOnlyWhatItNames)
{
    SipAuthorizationHeader header;
    header.Parse("Authorization: " + kCredentials);
    // Username and nonce are replaced, while realm keeps its value from the first line.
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
    // A lone "Digest", an empty value, blanks only, and a bare "Digest" all lack the blank that
    // must follow the mechanism.
    for (const std::string& line : {"Authorization: Digest", "Authorization:", "Authorization:   \r\n", "Digest"})
        ExpectNoMechanism<SipAuthorizationHeader>(line, "No Authentication Mechanisms for Authorization.");
    for (const std::string& line : {"Proxy-Authorization: Digest", "Proxy-Authorization:"})
        ExpectNoMechanism<SipProxyAuthorizationHeader>(line, "No Authentication Mechanisms for Proxy-Authorization.");
}

// RFC 2617 section 3.5's example (password "Circle Of Life", method GET) with
// its neighbours: qop "auth" in any case proves the password; a changed
// count or cnonce, another qop, or "auth" without its count prove nothing;
// without qop the RFC 2069 digest does.
TEST(SipCredentialsHeader, ProvesThePasswordWithQopAuthOrWithoutQop)
{
    const std::string rfcExample =
        "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", qop=%QOP%, nc=%NC%, "
        "cnonce=\"%CNONCE%\", response=\"6629fae49393a05397450978507c4ef1\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
    struct Case {
        std::string qop;
        std::string nc;
        std::string cnonce;
        bool proves;
    };
    // A quoted "auth" counts the same as the token. A changed nc or cnonce alters the expected
    // digest, auth-int is not accepted, and an empty nc or cnonce fails.
    const Case cases[] = {
        {"auth", "00000001", "0a4f113b", true},    {"\"auth\"", "00000001", "0a4f113b", true},
        {"auth", "00000002", "0a4f113b", false},   {"auth", "00000001", "0a4f113c", false},
        {"auth-int", "00000001", "0a4f113b", false}, {"auth", "", "0a4f113b", false},
        {"auth", "00000001", "", false},
    };
    for (const Case& c : cases) {
        std::string line = rfcExample;
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"%QOP%", c.qop}, {"%NC%", c.nc},
                                          {"%CNONCE%", c.cnonce}})
            line.replace(line.find(name), name.size(), value);
        SipAuthorizationHeader header;
        header.Parse(line);
        EXPECT_EQ(header.ProvesPassword("Circle Of Life", "GET"), c.proves) << line;
        // The password is compared with its case, so changing one letter's case fails.
        EXPECT_FALSE(header.ProvesPassword("Circle of Life", "GET")) << line;
    }

    SipProxyAuthorizationHeader withoutQop;
    // Builds the response with empty qop, nc and cnonce, the form without qop. The method and uri
    // enter the digest, so the same response must fail for REGISTER.
    const std::string ha1 = DigestCalcHA1("MD5", "1001", "zelmora", "secret", "0123abcd", "");
    withoutQop.Parse("Proxy-Authorization: Digest username=\"1001\", realm=\"zelmora\", nonce=\"0123abcd\", "
                     "uri=\"sip:10.0.0.1\", response=\"" +
                     DigestCalcResponse(ha1, "0123abcd", "", "", "", "INVITE", "sip:10.0.0.1", "") + "\"");
    EXPECT_TRUE(withoutQop.ProvesPassword("secret", "INVITE"));
    EXPECT_FALSE(withoutQop.ProvesPassword("secret", "REGISTER"));
    // A password one character short must fail.
    EXPECT_FALSE(withoutQop.ProvesPassword("secre", "INVITE"));
}
