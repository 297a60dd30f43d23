/*
 * Exercises SipRemotePartyIdValue, which splits a Remote-Party-ID value into display name, quoted
 * flag, URI and user. It also reads the party, screen, id-type and privacy parameters, keeps other
 * parameters in a list and keeps the whole input as raw text. The tests cover accepted shapes, how
 * a second Parse merges with the first, Clear, and the exact messages thrown for unreadable input.
 */
#include "sipstack/SipParseError.h"
#include "sipstack/SipRemotePartyIdValue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmora;

TEST(SipRemotePartyIdValue, Shapes)
{
    struct Case {
        const char* text;
        const char* display;
        bool quoted;
        const char* user;
        const char* uriRaw;
        const char* party;
        std::vector<std::string> params;
    };
    // An unquoted display keeps one of two blanks before the bracket ("Lobby "). A parameter
    // without '=' such as "flag" is left out of the list, while "x = 1" is kept as written.
    // Without angle brackets the parameters stay inside the raw URI, so party is empty.
    const std::vector<Case> cases = {
        {"Remote-Party-ID: \"Lobby\" <sip:2001@gw1>;party=calling;screen=yes;privacy=off", "Lobby", true, "2001",
         "<sip:2001@gw1>", "calling", {}},
        {"Remote-Party-ID: Lobby <sip:2001@gw1>;party=calling", "Lobby", false, "2001", "<sip:2001@gw1>", "calling",
         {}},
        {"Remote-Party-ID: Lobby  <sip:2001@gw1>;party=calling", "Lobby ", false, "2001", "<sip:2001@gw1>",
         "calling", {}},
        {"remote-party-id:<sip:2001@gw1>;party=calling;x-id=7;flag; x = 1", "", false, "2001", "<sip:2001@gw1>",
         "calling", {"x-id=7", "x = 1"}},
        {"Remote-Party-ID: sip:2001@gw1;party=calling", "", false, "2001", "sip:2001@gw1;party=calling", "", {}},
        {"Remote-Party-ID: Lobby sip:2001@gw1", "Lobby", false, "2001", "sip:2001@gw1", "", {}},
        {"Remote-Party-ID: *", "", false, "", "*", "", {}},
        {"<sip:2001@gw1>;PARTY=calling", "", false, "2001", "<sip:2001@gw1>", "calling", {}},
        // A colon inside the quoted display name.
        {"Remote-Party-ID: \"Room: 5\" <sip:2001@gw1>;party=calling\r\n", "Room: 5", true, "2001", "<sip:2001@gw1>",
         "calling", {}},
    };
    for (const Case& c : cases) {
        SipRemotePartyIdValue value;
        value.Parse(c.text);
        EXPECT_EQ(value.GetDisplay(), c.display) << c.text;
        EXPECT_EQ(value.IsQuoted(), c.quoted) << c.text;
        EXPECT_EQ(value.GetUser(), c.user) << c.text;
        EXPECT_EQ(value.GetUri().GetRawText(), c.uriRaw) << c.text;
        EXPECT_EQ(value.GetParty(), c.party) << c.text;
        EXPECT_EQ(value.GetParams(), c.params) << c.text;
        // Raw text is the whole input, including the header name and line ending.
        EXPECT_EQ(value.GetRawText(), c.text);
    }
}

TEST(SipRemotePartyIdValue, AllFourParameters)
{
    SipRemotePartyIdValue value;
    value.Parse("<sip:2001@gw1>;screen=no;party=calling;id-type=subscriber;privacy=full");
    EXPECT_EQ(value.GetScreen(), "no");
    EXPECT_EQ(value.GetIdType(), "subscriber");
    EXPECT_EQ(value.GetPrivacy(), "full");

    // A second bracketed value overrides only the parameters it names.
    value.Parse("<sip:2002@gw1>;party=called");
    EXPECT_EQ(value.GetUser(), "2002");
    EXPECT_EQ(value.GetParty(), "called");
    EXPECT_EQ(value.GetScreen(), "no");

    value.Clear();
    EXPECT_EQ(value.GetUser(), "");
    EXPECT_EQ(value.GetScreen() + value.GetParty() + value.GetIdType() + value.GetPrivacy(), "");
    EXPECT_EQ(value.GetRawText(), "");
}

TEST(SipRemotePartyIdValue, Failures)
{
    // Four inputs share one message: no SIP URI, empty input, an unclosed quote, and a quoted
    // display not followed by a URI. An unclosed angle bracket gets the uri message. A non-digit
    // rport inside the URI is reported with the URL parser's own message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Remote-Party-ID: anonymous", "Unavailable Remote-Party-ID Value."},
        {"", "Unavailable Remote-Party-ID Value."},
        {"Remote-Party-ID: \"Lobby <sip:2001@gw1>", "Unavailable Remote-Party-ID Value."},
        {"Remote-Party-ID: \"Room: 5\" lobby", "Unavailable Remote-Party-ID Value."},
        {"Remote-Party-ID: <sip:2001@gw1;party=calling", "Unavailable Remote-Party-ID uri."},
        {"Remote-Party-ID: <sip:2001@gw1;rport=x>", "rport value is not a digit for URL."},
    };
    for (const auto& [text, message] : cases) {
        SipRemotePartyIdValue value;
        // A Parse that returns counts as a failure. The catch compares the message text exactly.
        try {
            value.Parse(text);
            ADD_FAILURE() << text;
        } catch (const SipParseError& error) {
            EXPECT_EQ(error.what(), message) << text;
        }
    }
}
