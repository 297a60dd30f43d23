/*
 * Checks how UniformResourceLocators::Parse splits a SIP address into bracket flag, scheme, user,
 * host, port and parameters, which SipParseError messages it raises, and what Clear resets. Each
 * case parses into a fresh or cleared object and reads the result only through getters. Parse
 * never alters the input, so GetRawText echoes it exactly.
 */
#include "sipstack/SipParseError.h"
#include "sipstack/UniformResourceLocators.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmora;

TEST(UniformResourceLocators, SplitsAddress)
{
    struct Case {
        const char* text;
        bool bracketed;
        const char* scheme;
        const char* user;
        const char* host;
        int port;
    };
    // Spaces are dropped everywhere, even inside names and the port ("50 60" gives 5060). A port
    // of letters reads as 0 without error, unlike the empty port in Failures. A password stays
    // inside the user part, and "*" is taken as the host.
    const std::vector<Case> cases = {
        {"<sip:alice@gw1:5062;transport=udp>", true, "sip", "alice", "gw1", 5062},
        {"sip:gw1", false, "sip", "", "gw1", 0},
        {"alice@gw1", false, "", "alice", "gw1", 0},
        {"sip:gw1:abc", false, "sip", "", "gw1", 0},
        {"sip:alice:secret@gw1", false, "sip", "alice:secret", "gw1", 0},
        {"  < sip : al ice @ gw 1 : 50 60 >  ", true, "sip", "alice", "gw1", 5060},
        {"*", false, "", "", "*", 0},
        {"", false, "", "", "", 0},
    };
    for (const Case& c : cases) {
        UniformResourceLocators uri;
        uri.Parse(c.text);
        EXPECT_EQ(uri.IsBracketed(), c.bracketed) << c.text;
        EXPECT_EQ(uri.GetScheme(), c.scheme) << c.text;
        EXPECT_EQ(uri.GetUser(), c.user) << c.text;
        EXPECT_EQ(uri.GetHost(), c.host) << c.text;
        EXPECT_EQ(uri.GetPort(), c.port) << c.text;
        EXPECT_EQ(uri.GetRawText(), c.text);
    }
}

TEST(UniformResourceLocators, Parameters)
{
    UniformResourceLocators uri;
    // Unknown parameters keep their order, and empty entries stay too: ";;" gives "".
    uri.Parse("sip:a@b;lr;foo=bar;;x");
    EXPECT_EQ(uri.GetParams(), (std::vector<std::string>{"lr", "foo=bar", "", "x"}));

    uri.Clear();
    // Known names match in any case and leave GetParams, while "rport2" is not "rport" and stays.
    // The rport value is read past its spaces, so " 5060 " gives 5060.
    uri.Parse("sip:a@b;TRANSPORT=udp;user=phone;method=INVITE;ttl=1;maddr=m;Tag=t;branch=z9;received=1.2.3.4;"
              "comp=sigcomp;RPORT= 5060 ;rport2=x");
    EXPECT_EQ(uri.GetTransport(), "udp");
    EXPECT_EQ(uri.GetUserParam(), "phone");
    EXPECT_EQ(uri.GetMethod(), "INVITE");
    EXPECT_EQ(uri.GetTtl(), "1");
    EXPECT_EQ(uri.GetMaddr(), "m");
    EXPECT_EQ(uri.GetTag(), "t");
    EXPECT_EQ(uri.GetBranch(), "z9");
    EXPECT_EQ(uri.GetReceived(), "1.2.3.4");
    EXPECT_EQ(uri.GetComp(), "sigcomp");
    EXPECT_EQ(uri.GetRport(), 5060);
    EXPECT_EQ(uri.GetParams(), std::vector<std::string>{"rport2=x"});

    uri.Clear();
    // A bare rport reads as 0 and is still kept among the unknown parameters.
    uri.Parse("sip:a@b;rport");
    EXPECT_EQ(uri.GetRport(), 0);
    EXPECT_EQ(uri.GetParams(), std::vector<std::string>{"rport"});
}

TEST(UniformResourceLocators, Failures)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // An empty or too large number fails the integer read (2147483648 is one past the largest
    // int). A rport holding a non-digit, a minus sign included, gets its own message instead.
    const std::vector<Case> cases = {
        {"sip:gw1:", "'' is not a valid integer value"},
        {"sip:gw1:2147483648", "'2147483648' is not a valid integer value"},
        {"sip:gw1;rport=50a0", "rport value is not a digit for URL."},
        {"sip:gw1;rport=", "'' is not a valid integer value"},
        {"sip:gw1;rport=-1", "rport value is not a digit for URL."},
        {"sip:gw1;rport=99999999999", "'99999999999' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        UniformResourceLocators uri;
        try {
            uri.Parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const SipParseError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
        // The host parsed before the failing part stays set after the throw.
        EXPECT_EQ(uri.GetHost(), "gw1") << c.text;
    }
}

TEST(UniformResourceLocators, ClearKeepsRawText)
{
    UniformResourceLocators uri;
    uri.Parse("<sip:alice@gw1:5062;transport=udp;x>");
    // Clear resets every part but the raw text.
    uri.Clear();
    EXPECT_EQ(uri.GetRawText(), "<sip:alice@gw1:5062;transport=udp;x>");
    EXPECT_EQ(uri.GetUser(), "");
    EXPECT_EQ(uri.GetHost(), "");
    EXPECT_EQ(uri.GetPort(), 0);
    EXPECT_FALSE(uri.IsBracketed());
    EXPECT_EQ(uri.GetTransport(), "");
    EXPECT_TRUE(uri.GetParams().empty());
}
