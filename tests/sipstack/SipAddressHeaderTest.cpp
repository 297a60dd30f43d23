/*
 * Parsing and rebuilding of From and To header values. Each check parses one line that may use a
 * compact or any-case name, a quoted or bare display name, and a bracketed or bare URI, then reads
 * back the display name, URI, tag, other parameters and stored raw text. SetTag followed by
 * BuildValue replaces the tag, and parsing that output again shows the tag stays a header
 * parameter. Parse failures raise SipParseError, whose message is compared exactly, and Clear
 * resets the raw text, tag and user between parses.
 */
#include "sipstack/SipFromHeader.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipToHeader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmora;

namespace {

// Parses the line with a fresh header and returns the SipParseError message. An empty result means
// the line was accepted; exceptions of any other type escape and fail the test.
template <typename Header>
std::string ParseError(const std::string& line)
{
    Header header;
    try {
        header.Parse(line);
    } catch (const SipParseError& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(SipFromHeader, BracketedAddress)
{
    SipFromHeader from;
    from.Parse("From: <sip:1001@gw1:5060>;tag=abc");
    EXPECT_FALSE(from.IsCompact());
    EXPECT_EQ(from.GetUser(), "1001");
    EXPECT_EQ(from.GetUri().GetHost(), "gw1");
    EXPECT_EQ(from.GetUri().GetPort(), 5060);
    EXPECT_EQ(from.GetTag(), "abc");
    EXPECT_TRUE(from.GetParams().empty());
    // The value is everything after the header name's colon, leading blank included.
    EXPECT_EQ(from.GetValue(), " <sip:1001@gw1:5060>;tag=abc");
}

// The forms of a From or To value, with the tag and parameters each one yields.
TEST(SipToHeader, ValueForms)
{
    struct Case {
        const char* line;
        bool compact;
        const char* displayName;
        bool quoted;
        const char* user;
        const char* uriRaw;
        const char* tag;
        std::vector<std::string> params;
    };
    // The third case shows the name matched in any case, a display name that keeps one of its two
    // trailing blanks, and an upper-case TAG read as the tag. The first case's valueless lr is
    // absent from the expected parameters, while foo=bar is kept.
    const std::vector<Case> cases = {
        {"To: \"Desk 7\" <sip:200@gw1>;tag=x;foo=bar;lr", false, "Desk 7", true, "200", "<sip:200@gw1>", "x",
         {"foo=bar"}},
        {"To: Desk <sip:200@gw1>", false, "Desk", false, "200", "<sip:200@gw1>", "", {}},
        {"TO:Desk  <sip:200@gw1> ; TAG=Q ; x = 1", false, "Desk ", false, "200", "<sip:200@gw1>", "Q", {"x = 1"}},
        {"<sip:200@gw1>;tag=q", false, "", false, "200", "<sip:200@gw1>", "q", {}},
        {"t: <sip:200@gw1>;tag=q\r\n", true, "", false, "200", "<sip:200@gw1>", "q", {}},
        // A colon inside the quoted display name.
        {"To: \"Room: 5\" <sip:200@gw1>;tag=r", false, "Room: 5", true, "200", "<sip:200@gw1>", "r", {}},
        // Without angle brackets the parameters still belong to the header.
        {"t:sip:1001@gw1;tag=abc", true, "", false, "1001", "sip:1001@gw1", "abc", {}},
        {"To: sip:1001@gw1:5060;transport=udp;tag=abc", false, "", false, "1001", "sip:1001@gw1:5060", "abc",
         {"transport=udp"}},
        {"To: Desk sip:200@gw1;tag=d", false, "Desk", false, "200", "sip:200@gw1", "d", {}},
        {"To: \"Desk\" sip:200@gw1;tag=d", false, "Desk", true, "200", "sip:200@gw1", "d", {}},
    };
    for (const Case& c : cases) {
        SipToHeader to;
        to.Parse(c.line);
        EXPECT_EQ(to.IsCompact(), c.compact) << c.line;
        EXPECT_EQ(to.GetDisplayName(), c.displayName) << c.line;
        EXPECT_EQ(to.IsQuoted(), c.quoted) << c.line;
        EXPECT_EQ(to.GetUri().GetUser(), c.user) << c.line;
        EXPECT_EQ(to.GetUri().GetRawText(), c.uriRaw) << c.line;
        EXPECT_EQ(to.GetTag(), c.tag) << c.line;
        EXPECT_EQ(to.GetParams(), c.params) << c.line;
        // The raw text is the whole input line, line end included.
        EXPECT_EQ(to.GetRawText(), c.line);
    }
}

TEST(SipToHeader, BuildValueWithOwnTag)
{
    SipToHeader to;
    to.Parse("To: \"Desk 7\" <sip:200@gw1>;tag=x;foo=bar;lr");
    to.SetTag("y");
    // The new tag replaces the old one in place and foo=bar follows it; lr is not written back.
    EXPECT_EQ(to.BuildValue(), "To: \"Desk 7\" <sip:200@gw1>;tag=y;foo=bar");

    SipToHeader plain;
    plain.Parse("To: Desk <sip:200@gw1>");
    EXPECT_EQ(plain.BuildValue(), "To: Desk <sip:200@gw1>");

    // A bare address gets its new tag once, as a header parameter.
    SipToHeader bare;
    bare.Parse("t: sip:1001@gw1;tag=abc");
    bare.SetTag("y");
    EXPECT_EQ(bare.BuildValue(), "t: sip:1001@gw1;tag=y");
    SipToHeader again;
    again.Parse(bare.BuildValue());
    EXPECT_EQ(again.GetTag(), "y");
    // Read back, the tag belongs to the header and the URI carries none, so the tag was not
    // written twice.
    EXPECT_EQ(again.GetUri().GetTag(), "");
}

TEST(SipFromHeader, Failures)
{
    // "From: :" is accepted, an empty port fails integer conversion, and a non-digit rport is
    // rejected with its own message.
    const std::vector<std::pair<std::string, std::string>> fromCases = {
        {"From: sip", "Unavailable From Value."},
        {"From: <sip:1001@gw1", "Unavailable From uri."},
        {"From: \"Desk <sip:1001@gw1>", "Unavailable From Value."},
        {"From: \"Room: 5\" gw1", "Unavailable From Value."},
        {"From:", "Unavailable From Value."},
        {"From: :", ""},
        {"From: <sip:1001@gw1:>", "'' is not a valid integer value"},
        {"From: <sip:1001@gw1;rport=x>", "rport value is not a digit for URL."},
    };
    for (const auto& [line, message] : fromCases)
        EXPECT_EQ(ParseError<SipFromHeader>(line), message) << line;

    EXPECT_EQ(ParseError<SipToHeader>("To: sip"), "Unavailable To Value.");
    EXPECT_EQ(ParseError<SipToHeader>("t: Desk <sip:200@gw1"), "Unavailable To uri.");
}

TEST(SipFromHeader, LineEndsAndValue)
{
    SipFromHeader from;
    // CRLF, LF-only and CR-only line ends are all accepted; the tag never includes the line end,
    // but the raw text and GetValue keep it.
    from.Parse("f: sip:1001@gw1;tag=abc\r\n");
    EXPECT_EQ(from.GetRawText(), "f: sip:1001@gw1;tag=abc\r\n");
    EXPECT_EQ(from.GetTag(), "abc");
    EXPECT_EQ(from.GetValue(), " sip:1001@gw1;tag=abc\r\n");

    from.Clear();
    from.Parse("From: <sip:1001@gw1>;tag=lf\n");
    EXPECT_EQ(from.GetTag(), "lf");
    from.Clear();
    from.Parse("<sip:1001@gw1>;tag=cr\r");
    EXPECT_EQ(from.GetTag(), "cr");
    EXPECT_EQ(from.GetValue(), "<sip:1001@gw1>;tag=cr\r");

    // Clear empties the raw text, the tag and the user.
    from.Clear();
    EXPECT_EQ(from.GetRawText(), "");
    EXPECT_EQ(from.GetTag(), "");
    EXPECT_EQ(from.GetUser(), "");
    EXPECT_EQ(from.GetUri().GetRawText(), "<sip:1001@gw1>");
}
