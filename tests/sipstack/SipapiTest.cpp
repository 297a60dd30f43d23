/*
 * Tests the free SIP helpers of Sipapi: method lookup, start-line decoding, SIP URL decode and
 * encode, Contact, CSeq and challenge decoding, line classifiers and clear functions. Decoders
 * write fields as they go. When one throws partway, fields written before the failure keep their
 * new values and the rest keep their old ones. ErrorOf turns a thrown SipParseError into its
 * message so tests can compare it inline.
 */
#include "sipstack/SipParseError.h"
#include "sipstack/Sipapi.h"

#include "platform/DebugTrace.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmora;

namespace {

// The tail of the StrToInt message, for checks that search for it inside a longer text.
const char* const kConversionMessage = "is not a valid integer value";

template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const SipParseError& error) {
        return error.what();
    }
    // An empty result means the call returned normally; exceptions other than SipParseError still
    // propagate.
    return "";
}

} // namespace

TEST(Sipapi, MethodTable)
{
    EXPECT_EQ(SipMethodFromText("INVITE"), SIP_METHOD_INVITE);
    // The method constants are plain numbers, BYE 9 and UPDATE 14, and matching is case-sensitive.
    EXPECT_EQ(SipMethodFromText("BYE"), 9);
    EXPECT_EQ(SipMethodFromText("UPDATE"), 14);
    EXPECT_EQ(SipMethodFromText("invite"), SIP_METHOD_NONE);
    EXPECT_EQ(SipMethodFromText(""), SIP_METHOD_NONE);
}

TEST(Sipapi, RequestLine)
{
    Sip_Start_URL start;
    DecodeSipH_StartLine("INVITE sip:1001@gw1:5060;transport=udp;lr SIP/2.0\r\n", start);
    EXPECT_EQ(start.Kind, SIP_START_REQUEST);
    EXPECT_EQ(start.Method, SIP_METHOD_INVITE);
    EXPECT_EQ(start.Version, "SIP/2.0");
    EXPECT_EQ(start.RequestURI.User, "1001");
    EXPECT_EQ(start.RequestURI.Host, "gw1");
    EXPECT_EQ(start.RequestURI.Port, 5060);
    EXPECT_EQ(start.RequestURI.Transport, "udp");
    // URL parameters other than transport collect in Other, here the flag lr.
    EXPECT_EQ(start.RequestURI.Other, "lr");
}

TEST(Sipapi, UnknownMethodLeavesMethodAndUriUntouched)
{
    Sip_Start_URL start;
    start.RequestURI.Host = "kept";
    // Kind and Version are set even though the method is unknown. The URI is not decoded, so the
    // preset host survives.
    DecodeSipH_StartLine("FOO sip:1001@gw1 SIP/2.0", start);
    EXPECT_EQ(start.Kind, SIP_START_REQUEST);
    EXPECT_EQ(start.Version, "SIP/2.0");
    EXPECT_EQ(start.Method, SIP_METHOD_NONE);
    EXPECT_EQ(start.RequestURI.Host, "kept");
}

TEST(Sipapi, StatusLine)
{
    Sip_Start_URL start;
    DecodeSipH_StartLine("SIP/2.0 180 Ringing", start);
    EXPECT_EQ(start.Kind, SIP_START_RESPONSE);
    EXPECT_EQ(start.StatusCode, 180);

    Sip_Start_URL bare;
    // A status line without a reason phrase sets Version but neither Kind nor StatusCode.
    DecodeSipH_StartLine("SIP/2.0 200", bare);
    EXPECT_EQ(bare.Version, "SIP/2.0");
    EXPECT_EQ(bare.Kind, SIP_START_NONE);
    EXPECT_EQ(bare.StatusCode, 0);

    Sip_Start_URL other;
    DecodeSipH_StartLine("hello world", other);
    EXPECT_EQ(other.Version, "");

    // A bad status code throws after Version but before Kind is set.
    Sip_Start_URL broken;
    EXPECT_NE(ErrorOf([&] { DecodeSipH_StartLine("SIP/2.0 OK fine", broken); }).find(kConversionMessage),
              std::string::npos);
    EXPECT_EQ(broken.Version, "SIP/2.0");
    EXPECT_EQ(broken.Kind, SIP_START_NONE);
}

TEST(Sipapi, SipUrlPortAndPartialFill)
{
    Sip_URL url;
    url.User = "old";
    url.Port = 7;
    // With no user and no port in the text, User and Port keep their old values. PortWritten stays
    // false, which is how a missing port is told apart from port 0.
    DecodeSipURL("sip:gw1", url);
    EXPECT_EQ(url.Host, "gw1");
    EXPECT_EQ(url.User, "old");
    EXPECT_EQ(url.Port, 7);
    EXPECT_FALSE(url.PortWritten);

    // A port of 0 is written all the same, unlike none.
    Sip_URL zero;
    DecodeSipURL("sip:gw1:0", zero);
    EXPECT_EQ(zero.Port, 0);
    EXPECT_TRUE(zero.PortWritten);

    for (const char* bad : {"sip:gw1:", "sip:gw1:abc", "sip:u@gw1:99999999999"}) {
        Sip_URL partial;
        // The expected message quotes whatever follows the last colon: nothing, "abc", or
        // "99999999999", which overflows 32 bits. Host was already written before the port failed.
        EXPECT_EQ(ErrorOf([&] { DecodeSipURL(bad, partial); }),
                  "'" + std::string(bad).substr(std::string(bad).rfind(':') + 1) + "' is not a valid integer value")
            << bad;
        EXPECT_EQ(partial.Host, "gw1") << bad;
    }

    Sip_URL other;
    DecodeSipURL("SIP:1001@gw1", other);
    // Scheme matching is case-sensitive and only sip: is read, so both calls leave Host empty.
    DecodeSipURL("tel:1001", other);
    EXPECT_EQ(other.Host, "");
}

// The colons of an IPv6 reference are its own; the port follows the bracket.
// Blanks around the host, as before a Contact's parameters, are no part of it.
TEST(Sipapi, SipUrlHostAndPort)
{
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* encoded; // written back without the parameters
    };
    // A host starting with '[' runs to the closing bracket, so its colons are not port separators,
    // and a lone '[' or '[]' is still taken as the host. A blank ends the host before the
    // parameters.
    const Case cases[] = {
        {"sip:2004@[2001:db8::1]:5062", "[2001:db8::1]", 5062, "sip:2004@[2001:db8::1]:5062"},
        {"sip:2004@[::1];transport=udp", "[::1]", 0, "sip:2004@[::1]"},
        {"sip:2004@[::ffff:10.0.0.9]:5060", "[::ffff:10.0.0.9]", 5060, "sip:2004@[::ffff:10.0.0.9]:5060"},
        {"sip:2004@[", "[", 0, "sip:2004@["},
        {"sip:2004@[]:7", "[]", 7, "sip:2004@[]:7"},
        {"sip:2004@10.0.0.9 ;expires=60", "10.0.0.9", 0, "sip:2004@10.0.0.9"},
        {"sip:2004@10.0.0.9:5062 ;expires=60", "10.0.0.9", 5062, "sip:2004@10.0.0.9:5062"},
        {"sip:2004@desk7.example.com:5070", "desk7.example.com", 5070, "sip:2004@desk7.example.com:5070"},
    };
    for (const Case& c : cases) {
        Sip_URL url;
        DecodeSipURL(c.text, url);
        EXPECT_EQ(url.User, "2004") << c.text;
        EXPECT_EQ(url.Host, c.host) << c.text;
        EXPECT_EQ(url.Port, c.port) << c.text;
        url.Transport.clear();
        url.Other.clear();
        // Transport and Other are cleared so the encoded text covers only user, host and port.
        // Port 0 is left out.
        EXPECT_EQ(EncodeSipURL(url), c.encoded) << c.text;
    }
    // An unclosed reference is read as before: its first colon starts a port that is none.
    Sip_URL unclosed;
    EXPECT_NE(ErrorOf([&] { DecodeSipURL("sip:2004@[::1", unclosed); }).find(kConversionMessage), std::string::npos);
    EXPECT_EQ(unclosed.Host, "[");
}

TEST(Sipapi, SipUrlParameterList)
{
    struct Case {
        const char* text;
        const char* transport;
        const char* other;
    };
    // A parameter with an empty name is dropped and empty entries are skipped. Transport without a
    // value goes to Other, a later transport wins, and blanks around '=' are removed.
    const std::vector<Case> cases = {
        {"sip:gw1;transport", "", "transport"},
        {"sip:gw1;transport=", "", "transport"},
        {"sip:gw1;;lr", "", "lr"},
        {"sip:gw1;a;;b", "", "a;b"},
        {"sip:gw1;=x;lr", "", "lr"},
        {"sip:gw1;transport=udp;transport=tcp", "tcp", ""},
        {"sip:gw1; x = 1 ;maddr", "", "x=1;maddr"},
    };
    for (const Case& c : cases) {
        Sip_URL url;
        DecodeSipURL(c.text, url);
        EXPECT_EQ(url.Transport, c.transport) << c.text;
        EXPECT_EQ(url.Other, c.other) << c.text;
    }
}

TEST(Sipapi, EncodeSipUrl)
{
    Sip_URL url;
    url.Host = "gw1";
    EXPECT_EQ(EncodeSipURL(url), "sip:gw1");
    url.User = "1001";
    url.Port = 5060;
    url.Transport = "udp";
    url.UserParam = "phone";
    url.Method = "INVITE";
    url.Ttl = "1";
    url.Maddr = "10.0.0.1";
    url.Other = "lr";
    // Known parameters follow host and port in a fixed order: transport, user, method, ttl, maddr,
    // then Other.
    EXPECT_EQ(EncodeSipURL(url), "sip:1001@gw1:5060;transport=udp;user=phone;method=INVITE;ttl=1;maddr=10.0.0.1;lr");

    Sip_URL decoded;
    // Encoding, decoding and encoding again gives the same text, so each field set above survives
    // the round trip.
    DecodeSipURL(EncodeSipURL(url), decoded);
    EXPECT_EQ(EncodeSipURL(decoded), EncodeSipURL(url));
}

TEST(Sipapi, Contact)
{
    Sip_Contact_URL contact;
    DecodeSipH_Contact("Contact: \"Desk\" <sip:200@desk7:5062>;expires=3600;+sip.instance=x\r\n", contact);
    // DisplayName keeps its quotes. Expires takes the expires parameter and Other takes the rest.
    EXPECT_EQ(contact.DisplayName, "\"Desk\"");
    EXPECT_EQ(contact.URL.User, "200");
    EXPECT_EQ(contact.URL.Host, "desk7");
    EXPECT_EQ(contact.URL.Port, 5062);
    EXPECT_EQ(contact.Expires, "3600");
    EXPECT_EQ(contact.Other, "+sip.instance=x");

    Sip_Contact_URL bare;
    bare.Expires = "kept";
    // Without angle brackets the parameters belong to the URL, so expires lands in URL.Other and
    // Expires keeps its old value. The compact name m is accepted.
    DecodeSipH_Contact("m: sip:200@desk7;expires=60", bare);
    EXPECT_EQ(bare.DisplayName, "");
    EXPECT_EQ(bare.URL.Other, "expires=60");
    EXPECT_EQ(bare.Expires, "kept");

    Sip_Contact_URL ignored;
    // A lower-case "contact" name is not read, so the structure stays untouched.
    DecodeSipH_Contact("contact: <sip:200@desk7>", ignored);
    EXPECT_EQ(ignored.URL.Host, "");
}

TEST(Sipapi, EncodeContact)
{
    Sip_Contact_URL contact;
    contact.URL.User = "200";
    contact.URL.Host = "desk7";
    contact.Expires = "60";
    // Angle brackets are written even without a display name, and q comes before expires and
    // Other.
    EXPECT_EQ(EncodeSipH_Contact(contact), "Contact: <sip:200@desk7>;expires=60\r\n");
    contact.DisplayName = "\"Desk\"";
    contact.Q = "0.5";
    contact.Other = "x=1";
    EXPECT_EQ(EncodeSipH_Contact(contact), "Contact: \"Desk\" <sip:200@desk7>;q=0.5;expires=60;x=1\r\n");
}

TEST(Sipapi, CSeq)
{
    Sip_CSeq cseq;
    DecodeSipH_CSeq("CSeq: 12 BYE\r\n", cseq);
    EXPECT_EQ(cseq.Number, 12);
    EXPECT_EQ(cseq.Method, SIP_METHOD_BYE);

    DecodeSipH_CSeq("CSeq: 13 FOO", cseq);
    EXPECT_EQ(cseq.Number, 13);
    EXPECT_EQ(cseq.Method, SIP_METHOD_NONE);

    std::vector<std::string> trace;
    // The sink is swapped in only around the one call and then restored, so output from other
    // calls is not captured.
    const DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { trace.push_back(text); });
    Sip_CSeq untouched;
    untouched.Number = 5;
    // Without a blank between number and method, the line is reported through the debug trace
    // instead of an exception, and Number stays 5.
    DecodeSipH_CSeq("CSeq:12", untouched);
    SetDebugOutputSink(previous);
    EXPECT_EQ(trace, std::vector<std::string>{"DecodeSipH_CSeq a Bad format"});
    EXPECT_EQ(untouched.Number, 5);

    // A non-numeric sequence number throws before Number or Method is written.
    EXPECT_EQ(ErrorOf([&] { DecodeSipH_CSeq("CSeq: x BYE", untouched); }), "'x' is not a valid integer value");
    EXPECT_EQ(untouched.Number, 5);
    EXPECT_EQ(untouched.Method, SIP_METHOD_NONE);
}

TEST(Sipapi, DigestChallenge)
{
    Sip_Proxy_Authenticate challenge;
    DecodeSipH_ProxyAuthenticate(
        "Proxy-Authenticate: digest realm=\"pbx\", nonce=\"abc\", qop=\"auth\", algorithm=MD5, Realm=x\r\n",
        challenge);
    // The scheme comes back as "Digest" whatever its case in the text. Parameter names must match
    // exactly, so Realm=x goes to Other.
    EXPECT_EQ(challenge.Scheme, "Digest");
    EXPECT_EQ(challenge.Realm, "pbx");
    EXPECT_EQ(challenge.Nonce, "abc");
    EXPECT_EQ(challenge.Qop, "auth");
    EXPECT_EQ(challenge.Algorithm, "MD5");
    EXPECT_EQ(challenge.Other, "Realm=x");

    Sip_Proxy_Authenticate basic;
    DecodeSipH_WWWAuthenticate("WWW-Authenticate: Basic realm=\"pbx\"", basic);
    EXPECT_EQ(basic.Scheme, "Basic");
    // A Basic challenge records its scheme but none of its parameters.
    EXPECT_EQ(basic.Realm, "");

    Sip_Proxy_Authenticate wrongHeader;
    // Each decoder takes only its own header name, and NTLM is not read, so Scheme stays empty.
    DecodeSipH_ProxyAuthenticate("WWW-Authenticate: Digest realm=\"pbx\"", wrongHeader);
    DecodeSipH_WWWAuthenticate("WWW-Authenticate: NTLM realm=\"pbx\"", wrongHeader);
    EXPECT_EQ(wrongHeader.Scheme, "");
}

// Commas inside double quotes do not split a challenge parameter.
TEST(Sipapi, ChallengeKeepsQuotedCommas)
{
    Sip_Proxy_Authenticate challenge;
    DecodeSipH_WWWAuthenticate("WWW-Authenticate: Digest realm=\"a, b\",qop=\"auth,auth-int\", nonce=\"n\", "
                               "opaque=\"\", stale=\", domain=\"sip:x\"",
                               challenge);
    EXPECT_EQ(challenge.Realm, "a, b");
    EXPECT_EQ(challenge.Qop, "auth,auth-int");
    EXPECT_EQ(challenge.Nonce, "n");
    // An empty quoted value gives an empty Opaque.
    EXPECT_EQ(challenge.Opaque, "");
    // A stray quote swallows the rest of the list into one value.
    EXPECT_EQ(challenge.Stale, ", domain=\"sip:x");
    EXPECT_EQ(challenge.Other, "");
}

TEST(Sipapi, Classifiers)
{
    EXPECT_TRUE(IsSipRequestLine("INVITE sip:gw1 SIP/2.0"));
    // IsSipRequestLine needs the line without its CRLF, while GetSipRequestMethod accepts the
    // CRLF. GetSipRequestMethod returns empty for an unknown method or a status line.
    EXPECT_FALSE(IsSipRequestLine("INVITE sip:gw1 SIP/2.0\r\n"));
    EXPECT_FALSE(IsSipRequestLine(" SIP/2.0"));
    EXPECT_EQ(GetSipRequestMethod("INVITE sip:gw1 SIP/2.0\r\n"), "INVITE");
    EXPECT_EQ(GetSipRequestMethod("X SIP/2.0"), "");
    EXPECT_EQ(GetSipRequestMethod("SIP/2.0 200 OK"), "");

    EXPECT_EQ(GetSipResponseCode("SIP/2.0 486 Busy Here"), 486);
    // A status line without a reason phrase gives SIP_RESPONSE_NONE, whereas a non-numeric code
    // throws.
    EXPECT_EQ(GetSipResponseCode("SIP/2.0 200"), SIP_RESPONSE_NONE);
    EXPECT_EQ(GetSipResponseCode("INVITE sip:gw1 SIP/2.0"), SIP_RESPONSE_NONE);
    EXPECT_EQ(ErrorOf([] { GetSipResponseCode("SIP/2.0 OK fine"); }), "'OK' is not a valid integer value");
}

TEST(Sipapi, TextHelpers)
{
    // The empty string counts as all digits.
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits("12 "));
    EXPECT_EQ(RemoveBlanks("\t 36 00 \t"), "3600");
    // RemoveBlanks drops spaces and tabs only; CR and LF stay.
    EXPECT_EQ(RemoveBlanks("a\r\nb"), "a\r\nb");
}

TEST(Sipapi, ClearFunctionsResetEveryField)
{
    Sip_Start_URL start;
    DecodeSipH_StartLine("INVITE sip:1001@gw1:5060;lr SIP/2.0", start);
    ClearSipStartURL(start);
    EXPECT_EQ(start.Kind, SIP_START_NONE);
    EXPECT_EQ(start.RequestURI.Port, 0);
    EXPECT_EQ(start.RequestURI.Other, "");

    Sip_Contact_URL contact;
    DecodeSipH_Contact("Contact: <sip:200@desk7>;expires=60;x=1", contact);
    ClearSipContactURL(contact);
    // A cleared contact still encodes with the scheme and brackets, and nothing else appears, so
    // every field was emptied.
    EXPECT_EQ(EncodeSipH_Contact(contact), "Contact: <sip:>\r\n");

    Sip_Proxy_Authenticate challenge;
    DecodeSipH_WWWAuthenticate("WWW-Authenticate: Digest realm=\"r\", x=1", challenge);
    ClearSipWWWAuthenticate(challenge);
    EXPECT_EQ(challenge.Scheme + challenge.Realm + challenge.Other, "");
}
