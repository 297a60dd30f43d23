/*
 * Tests SipViaValue, which parses a Via value into protocol, sent-by host and port, the known
 * parameters, a list of other parameters and a trailing comment. BulidValue writes them back in a
 * fixed order. The rebuild table shows how SetReceived and SetRport depend on whether the parsed
 * value carried rport. RewriteTopVia applies the same rules to produce a response header line.
 */
#include "sipstack/SipParseError.h"
#include "sipstack/SipViaValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelmora;

namespace {

// One row of the rebuild table: the input, optional overrides applied before BulidValue, and the
// exact expected output.
struct Rebuild {
    std::string value;
    std::string received; // "" leaves received as parsed
    int32_t rport;        // 0 leaves rport as parsed
    std::string built;
};

} // namespace

TEST(SipViaValue, ParsesTheParts)
{
    SipViaValue via;
    via.ParseValue("SIP/2.0/UDP 192.168.1.20:5060;branch=z9hG4bK77;rport");
    EXPECT_EQ(via.GetProtocol(), "SIP/2.0/UDP");
    EXPECT_EQ(via.GetHost(), "192.168.1.20");
    EXPECT_EQ(via.GetPort(), 5060);
    EXPECT_EQ(via.GetSentBy(), "192.168.1.20:5060");
    EXPECT_EQ(via.GetBranch(), "z9hG4bK77");
    // A bare rport reads as 0. Branch and rport do not count toward GetParamCount.
    EXPECT_EQ(via.GetRport(), 0);
    EXPECT_EQ(via.GetParamCount(), 0);

    SipViaValue other;
    other.ParseValue("  SIP/2.0/UDP h:5060;x=1;y;z = 2;TTL=4;MADDR=m;comp=sigcomp (my box)");
    EXPECT_EQ(other.GetTtl(), "4");
    EXPECT_EQ(other.GetMaddr(), "m");
    EXPECT_EQ(other.GetComp(), "sigcomp");
    EXPECT_EQ(other.GetComment(), "my box");
    ASSERT_EQ(other.GetParamCount(), 3);
    EXPECT_EQ(other.GetParam(0), "x=1");
    EXPECT_EQ(other.GetParam(1), "y");
    // Blanks around '=' are removed from other parameters, so "z = 2" comes back as "z=2". TTL and
    // MADDR match their known names in any case.
    EXPECT_EQ(other.GetParam(2), "z=2");
    EXPECT_EQ(other.GetParam(3), "");
}

TEST(SipViaValue, RebuildTable)
{
    // Received and rport are written only when the input had an rport parameter; received goes
    // before branch and rport after it. A bare rport with no value set is dropped, port 0 is left
    // out of sent-by, and an empty parameter between two others is kept. Text inside a comment,
    // nested parentheses included, is not read as parameters.
    const std::vector<Rebuild> table = {
        {"SIP/2.0/UDP 192.168.1.20:5060;branch=z9hG4bK77;rport", "10.0.0.9", 5062,
         "SIP/2.0/UDP 192.168.1.20:5060;received=10.0.0.9;branch=z9hG4bK77;rport=5062"},
        // Without an rport parameter neither received nor rport is written.
        {"SIP/2.0/UDP 192.168.1.20:5060;branch=z9hG4bK77", "10.0.0.9", 5062,
         "SIP/2.0/UDP 192.168.1.20:5060;branch=z9hG4bK77"},
        {"SIP/2.0/UDP host;rport=5070;received=1.2.3.4", "", 0, "SIP/2.0/UDP host;received=1.2.3.4;rport=5070"},
        {"SIP/2.0/UDP h:5060;x=1;y;z = 2 (my box)", "", 0, "SIP/2.0/UDP h:5060;x=1;y;z=2 (my box)"},
        {"SIP/2.0/UDP h;a;;b", "", 0, "SIP/2.0/UDP h;a;;b"},
        {"SIP/2.0/UDP h;branch=z9hG4bK1; rport", "", 0, "SIP/2.0/UDP h;branch=z9hG4bK1"},
        {"SIP/2.0/UDP h; rport ;branch=z9hG4bK1", "", 0, "SIP/2.0/UDP h;branch=z9hG4bK1"},
        {"SIP/2.0/UDP h:0;branch=b;", "", 0, "SIP/2.0/UDP h;branch=b"},
        {"SIP/2.0/UDP h;comp=sigcomp;branch=b;maddr=m;ttl=1;x", "", 0, "SIP/2.0/UDP h;ttl=1;maddr=m;branch=b;comp=sigcomp;x"},
        {"SIP/2.0/UDP h;rport;branch=b", "", 65535, "SIP/2.0/UDP h;branch=b"},
        {"SIP/2.0/UDP h;rport=5070", "", 65535, "SIP/2.0/UDP h;rport=5070"},
        {"SIP/2.0/UDP h (a (nested) comment;rport)", "", 0, "SIP/2.0/UDP h (a (nested) comment;rport)"},
    };
    for (const Rebuild& row : table) {
        SipViaValue via;
        via.ParseValue(row.value);
        if (!row.received.empty())
            via.SetReceived(row.received);
        if (row.rport != 0)
            via.SetRport(row.rport);
        EXPECT_EQ(via.BulidValue(), row.built) << row.value;
    }
}

TEST(SipViaValue, RportParameterValues)
{
    struct Case {
        std::string parameter;
        int32_t rport;
    };
    // A numeric value is read with blanks around it and the name in any case. 65535, a negative
    // number, text and a missing value all read as 0.
    for (const Case& c : std::vector<Case>{{"RPORT=7000", 7000}, {"rport= 7001 ", 7001}, {"rport=0", 0},
                                           {"rport=65535", 0}, {"rport=abc", 0}, {"rport=-5", 0}, {"rport", 0}}) {
        SipViaValue via;
        via.ParseValue("SIP/2.0/UDP h;branch=b;" + c.parameter);
        EXPECT_EQ(via.GetRport(), c.rport) << c.parameter;
        via.SetRport(4000); // the flag is set in every case: a filled rport is written
        EXPECT_EQ(via.BulidValue(), "SIP/2.0/UDP h;branch=b;rport=4000") << c.parameter;
    }
    SipViaValue via;
    via.ParseValue("SIP/2.0/UDP h;rport=6000");
    // SetRport ignores both 0 and 65535, so the parsed 6000 survives.
    via.SetRport(0);
    via.SetRport(65535);
    EXPECT_EQ(via.GetRport(), 6000);
}

TEST(SipViaValue, Failures)
{
    // The protocol must be upper case. Empty, blank and too-short values fail with the same
    // message.
    for (const std::string& value : {"sip/2.0/udp host", "", "   ", "SI"}) {
        SipViaValue via;
        try {
            via.ParseValue(value);
            ADD_FAILURE() << "no exception for '" << value << "'";
        } catch (const SipParseError& error) {
            EXPECT_STREQ(error.what(), "The protocol name is invalid.");
        }
    }
    // An empty or non-numeric port throws. So does an rport too big for 32 bits, unlike the
    // out-of-range rport values above, which read as 0.
    for (const std::string& value : {"SIP/2.0/UDP h:", "SIP/2.0/UDP h:abc", "SIP/2.0/UDP h;rport=99999999999"}) {
        SipViaValue via;
        EXPECT_THROW(via.ParseValue(value), SipParseError) << value;
    }
    SipViaValue empty;
    try {
        (void)empty.BulidValue();
        ADD_FAILURE();
    } catch (const SipParseError& error) {
        EXPECT_STREQ(error.what(), "No protocol for Via header value on SipViaValue::BulidValue");
    }
    SipViaValue noHost;
    // A port with no host still parses, leaving sent-by empty; BulidValue is what rejects it.
    noHost.ParseValue("SIP/2.0/UDP :5060");
    EXPECT_EQ(noHost.GetSentBy(), "");
    try {
        (void)noHost.BulidValue();
        ADD_FAILURE();
    } catch (const SipParseError& error) {
        EXPECT_STREQ(error.what(), "No sent-by for Via header value on SipViaValue::BulidValue");
    }
}

// RewriteTopVia takes the value without its protocol and returns a whole header line, with "Via:
// SIP/2.0/UDP " in front and CRLF at the end.
TEST(SipViaValue, RewriteTopViaForAResponse)
{
    // No "rport" anywhere: written back as it stands.
    EXPECT_EQ(SipViaValue::RewriteTopVia("10.0.0.5:5060;branch=z9hG4bKa", "192.0.2.7", 40000),
              "Via: SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bKa\r\n");
    // Behind a NAT: both the address and the port differ.
    EXPECT_EQ(SipViaValue::RewriteTopVia("10.0.0.5:5060;rport;branch=z9hG4bKa", "192.0.2.7", 40000),
              "Via: SIP/2.0/UDP 10.0.0.5:5060;received=192.0.2.7;branch=z9hG4bKa;rport=40000\r\n");
    // Same address and port: nothing to add, the bare rport is dropped.
    EXPECT_EQ(SipViaValue::RewriteTopVia("10.0.0.5:5060;rport;branch=z9hG4bKa", "10.0.0.5", 5060),
              "Via: SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bKa\r\n");
}
