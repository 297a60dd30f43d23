/*
 * Checks that SDPPacket reads and writes session descriptions through its public fields, and
 * checks AudioInformation's starting values. Decode parses a body into those fields and returns an
 * SDP_ result code, but it throws SipParseError for numbers it cannot convert. Encode checks the
 * origin address, the connection address and the media port, in that order, then writes the whole
 * body into Text. Clear returns every field, Text included, to its initial value. The helpers
 * build bodies from line lists, so each test varies only the lines it is about.
 */
#include "sipstack/AudioInformation.h"
#include "sipstack/SDPPacket.h"
#include "sipstack/SipParseError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace zelmora;

namespace {

// A line end follows every line, the last one included, so each built body ends with a line end;
// an empty list gives an empty body.
std::string Join(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + lineEnd;
    return text;
}

// The first five entries are the session lines v= through t=, and WithMedia relies on that order.
const std::vector<std::string> kOffer = {
    "v=0",         "o=- 1 1 IN IP4 10.0.0.9",           "s=-",
    "c=IN IP4 10.0.0.9", "t=0 0",                      "m=audio 13050 RTP/AVP 8 101",
    "a=rtpmap:101 telephone-event/8000",               "a=fmtp:101 0-15",
};

// A body with the given lines in place of the offer's m= and a= lines.
std::string WithMedia(const std::vector<std::string>& mediaLines)
{
    // Copies just the five session lines, keeping the c= line, so the caller's lines replace only
    // the m= and a= lines.
    std::vector<std::string> lines(kOffer.begin(), kOffer.begin() + 5);
    lines.insert(lines.end(), mediaLines.begin(), mediaLines.end());
    return Join(lines);
}

// Just what Encode requires.
SDPPacket PacketReadyToEncode()
{
    // Each of these three values is one that Encode refuses to go without; no codec is set, so the
    // m= line lists no payloads.
    SDPPacket packet;
    packet.OriginAddress = "10.0.0.1";
    packet.ConnAddress = "10.0.0.1";
    packet.MediaPort = 4000;
    return packet;
}

} // namespace

TEST(SDPPacket, DecodesTheTypicalOfferWithEitherLineEnd)
{
    // Both values are std::string so the braced list has one element type; the same offer must
    // decode identically with CRLF and with bare LF.
    for (const std::string& lineEnd : {std::string("\r\n"), std::string("\n")}) {
        SDPPacket packet;
        ASSERT_EQ(packet.Decode(Join(kOffer, lineEnd)), SDP_OK);
        EXPECT_EQ(packet.Version, "0");
        EXPECT_EQ(packet.OriginUser, "-");
        EXPECT_EQ(packet.OriginSessionId, "1");
        EXPECT_EQ(packet.OriginSessionVersion, "1");
        EXPECT_EQ(packet.OriginNetType, "IN");
        EXPECT_EQ(packet.OriginAddrType, "IP4");
        EXPECT_EQ(packet.OriginAddress, "10.0.0.9");
        EXPECT_EQ(packet.SessionName, "-");
        EXPECT_EQ(packet.ConnAddress, "10.0.0.9");
        EXPECT_EQ(packet.StartTime, "0");
        EXPECT_EQ(packet.StopTime, "0");
        EXPECT_EQ(packet.MediaPort, 13050);
        // Payload 8 on the m= line turns on PCMA, and the rtpmap for 101 gives the telephone-event
        // flag and payload. With no direction attribute, Direction stays SDP_DIR_NONE.
        EXPECT_EQ(packet.PCMA, 1);
        EXPECT_EQ(packet.PCMU, 0);
        EXPECT_EQ(packet.TelephoneEvent, 1);
        EXPECT_EQ(packet.TelephoneEventPayload, 101);
        EXPECT_EQ(packet.TelephoneEventFmtp, "0-15");
        EXPECT_EQ(packet.Direction, SDP_DIR_NONE);
    }
}

TEST(SDPPacket, RefusesEmptyAndOversizedBodiesWithoutTouchingFields)
{
    SDPPacket packet;
    packet.MediaPort = 4000;
    EXPECT_EQ(packet.Decode(""), SDP_ERR_BODY);
    // A body that fits a datagram is read, however many codecs or ICE
    // candidates it lists; the lines the server does not use are passed over.
    std::string body = Join(kOffer);
    // Adds ICE candidate lines until the body holds at least 2600 bytes, more than a typical
    // offer, to show that unused a= lines do not stop decoding.
    for (int candidate = 0; body.size() < 2600; ++candidate)
        body += "a=candidate:" + std::to_string(candidate) + " 1 UDP 2130706431 192.0.2.7 " +
                std::to_string(40000 + candidate) + " typ host\r\n";
    EXPECT_EQ(packet.Decode(body), SDP_OK);
    EXPECT_EQ(packet.MediaPort, 13050);
    // The 14 bytes are the 12 of "a=x-padding:" plus the closing CRLF, so the padded body comes to
    // exactly 65535 bytes, as asserted next.
    body += "a=x-padding:" + std::string(65535 - body.size() - 14, 'p') + "\r\n";
    ASSERT_EQ(body.size(), 65535u);
    EXPECT_EQ(packet.Decode(body), SDP_OK);
    packet.MediaPort = 4000;
    // One byte more, 65536, is refused; the port set just before keeps its value, so an oversized
    // body is refused before any field changes.
    EXPECT_EQ(packet.Decode(body + "x"), SDP_ERR_BODY);
    EXPECT_EQ(packet.MediaPort, 4000);
}

TEST(SDPPacket, DecodeResultCodes)
{
    struct Case {
        std::vector<std::string> lines;
        int32_t expected;
    };
    const std::string o = "o=- 1 1 IN IP4 10.0.0.9";
    const std::string c = "c=IN IP4 10.0.0.9";
    // Each case removes or cuts short one part, and the expected code names that part. The o=
    // tokens are checked in order: user, session id, version, net type, address type, address. A
    // trailing space leaves an empty token. The connection address must be one plain IPv4 address:
    // the broadcast address, a host name, a trailing token and IP6 are all refused. An uppercase
    // V= still counts as the version line, and a c= line after m= still satisfies the connection
    // check.
    const std::vector<Case> cases = {
        {{"s=-", o, c, "t=0 0"}, SDP_ERR_NO_VERSION},
        {{"v=", o, "s=-", c, "t=0 0"}, SDP_ERR_NO_VERSION},
        {{"v=0", "s=-", c, "t=0 0"}, SDP_ERR_NO_ORIGIN},
        {{"v=0", "o=alice", "s=-", c, "t=0 0"}, SDP_ERR_ORIGIN_USER},
        {{"v=0", "o=- 1", "s=-", c, "t=0 0"}, SDP_ERR_ORIGIN_SESSION_ID},
        {{"v=0", "o=- 1 1", "s=-", c, "t=0 0"}, SDP_ERR_ORIGIN_SESSION_VERSION},
        {{"v=0", "o=- 1 1 IN", "s=-", c, "t=0 0"}, SDP_ERR_ORIGIN_NETTYPE},
        {{"v=0", "o=- 1 1 IN IP4", "s=-", c, "t=0 0"}, SDP_ERR_ORIGIN_ADDRTYPE},
        {{"v=0", "o=- 1 1 IN IP4 ", "s=-", c, "t=0 0"}, SDP_ERR_ORIGIN_ADDRESS},
        {{"v=0", o, c, "t=0 0"}, SDP_ERR_NO_SESSION_NAME},
        {{"v=0", o, "s=-", "t=0 0"}, SDP_ERR_NO_CONNECTION},
        {{"v=0", o, "s=-", "c=IN", "t=0 0"}, SDP_ERR_CONN_NETTYPE},
        {{"v=0", o, "s=-", "c=IN IP4", "t=0 0"}, SDP_ERR_CONN_ADDRTYPE},
        {{"v=0", o, "s=-", "c=IN IP4 ", "t=0 0"}, SDP_ERR_CONN_ADDRESS},
        {{"v=0", o, "s=-", "c=IN IP4 255.255.255.255", "t=0 0"}, SDP_ERR_CONN_ADDRESS},
        {{"v=0", o, "s=-", "c=IN IP4 pbx.example.com", "t=0 0"}, SDP_ERR_CONN_ADDRESS},
        {{"v=0", o, "s=-", "c=IN IP4 10.0.0.9 junk", "t=0 0"}, SDP_ERR_CONN_ADDRESS},
        {{"v=0", o, "s=-", "c=IN IP6 ::1", "t=0 0"}, SDP_ERR_CONN_ADDRESS},
        {{"v=0", o, "s=-", c}, SDP_ERR_NO_TIME},
        {{"v=0", o, "s=-", c, "t=0"}, SDP_ERR_TIME_START},
        {{"v=0", o, "s=-", c, "t=0 "}, SDP_ERR_TIME_STOP},
        {{"V=0", o, "s=-", c, "t=0 0"}, SDP_OK},
        {{"v=0", o, "s=-", "t=0 0", "m=audio 4000 RTP/AVP 8", c}, SDP_OK},
    };
    for (const Case& testCase : cases) {
        SDPPacket packet;
        // Streaming the joined body names the failing case in the test output.
        EXPECT_EQ(packet.Decode(Join(testCase.lines)), testCase.expected) << Join(testCase.lines);
    }
}

TEST(SDPPacket, FailedDecodeKeepsWhatWasReadBefore)
{
    SDPPacket packet;
    packet.MediaPort = 4000;
    // The body has no c= line. The origin and session name read before the failure remain, but the
    // port set to 4000 beforehand reads 0. Unlike the oversized case, fields are reset once the
    // body passes its size check.
    ASSERT_EQ(packet.Decode(Join({"v=0", "o=- 7 8 IN IP4 10.0.0.9", "s=-", "t=0 0"})), SDP_ERR_NO_CONNECTION);
    EXPECT_EQ(packet.OriginSessionVersion, "8");
    EXPECT_EQ(packet.SessionName, "-");
    EXPECT_EQ(packet.MediaPort, 0);
}

TEST(SDPPacket, NulEndsTheBody)
{
    SDPPacket packet;
    std::string body = Join(kOffer);
    // Everything after the NUL is ignored: the m= line with port 4000 and payload 0 changes
    // neither the port nor PCMU.
    body += std::string(1, '\0') + "m=audio 4000 RTP/AVP 0\r\n";
    ASSERT_EQ(packet.Decode(body), SDP_OK);
    EXPECT_EQ(packet.MediaPort, 13050);
    EXPECT_EQ(packet.PCMU, 0);
}

TEST(SDPPacket, FirstConnectionLineWins)
{
    SDPPacket packet;
    ASSERT_EQ(packet.Decode(Join({"v=0", "o=- 1 1 IN IP4 10.0.0.9", "s=-", "c=IN IP4 10.0.0.1", "t=0 0",
                                  "m=audio 4000 RTP/AVP 8", "c=IN IP4 10.0.0.2"})),
              SDP_OK);
    // The c= line after m= is read but does not replace the address taken from the first one.
    EXPECT_EQ(packet.ConnAddress, "10.0.0.1");
}

TEST(SDPPacket, MediaAndAttributeLines)
{
    SDPPacket packet;
    // The rtpmap for 97 comes before any m= line and still counts. The payload list 0 3 4 9 18
    // turns on five codecs but not PCMA. The video m= line does not replace the audio port 4000.
    ASSERT_EQ(packet.Decode(WithMedia({"a=rtpmap:97 G726-16/8000", "A=sendonly", "m=audio 4000 RTP/AVP 0 3 4 9 18",
                                       "a=rtpmap:98 iLBC/8000", "a=rtpmap:99 speex/8000", "a=ptime:20",
                                       "m=video 5000 RTP/AVP 96", "a=recvonly"})),
              SDP_OK);
    EXPECT_EQ(packet.MediaPort, 4000);
    EXPECT_EQ(packet.PCMU, 1);
    EXPECT_EQ(packet.GSM, 1);
    EXPECT_EQ(packet.G723, 1);
    EXPECT_EQ(packet.G722, 1);
    EXPECT_EQ(packet.G729, 1);
    EXPECT_EQ(packet.PCMA, 0);
    EXPECT_EQ(packet.G726_16, 1);
    EXPECT_EQ(packet.G726_16Payload, 97);
    EXPECT_EQ(packet.iLBCPayload, 98);
    EXPECT_EQ(packet.SpeexPayload, 99);
    // "A=sendonly" is no a= line; the later a=recvonly decides.
    EXPECT_EQ(packet.Direction, SDP_RECVONLY);
}

TEST(SDPPacket, MediaLinesThatArePassedOver)
{
    SDPPacket packet;
    // An m= line with no payload, and one with a profile other than RTP/AVP, are both skipped, so
    // neither the port nor PCMA is set.
    ASSERT_EQ(packet.Decode(WithMedia({"m=audio 4000 RTP/AVP", "m=audio 4002 RTP/SAVP 8", "m=audio 4004 RTP/AVPF 8"})),
              SDP_OK);
    EXPECT_EQ(packet.MediaPort, 0);
    EXPECT_EQ(packet.PCMA, 0);
}

TEST(SDPPacket, UnreadableNumbersRaiseTheConversionError)
{
    // A double space leaves an empty payload token, x is no number, 70000 is above the largest
    // 16-bit port, and x is no rtpmap payload. Each case throws rather than returning a code.
    for (const std::string& media : {"m=audio 4000 RTP/AVP 8  101", "m=audio x RTP/AVP 8", "m=audio 70000 RTP/AVP 8",
                                     "a=rtpmap:x telephone-event/8000"}) {
        SDPPacket packet;
        EXPECT_THROW(packet.Decode(WithMedia({media})), SipParseError) << media;
    }
}

TEST(SDPPacket, TelephoneEventFormatParametersFollowTheirRtpmap)
{
    SDPPacket packet;
    ASSERT_EQ(packet.Decode(WithMedia({"m=audio 4000 RTP/AVP 8 101", "a=fmtp:101 0-16",
                                       "a=rtpmap:101 telephone-event/8000"})),
              SDP_OK);
    EXPECT_EQ(packet.TelephoneEventPayload, 101);
    // The fmtp line comes before the rtpmap that names 101 as telephone-event, so its value is
    // dropped; only a later fmtp is kept.
    EXPECT_EQ(packet.TelephoneEventFmtp, "");
}

TEST(SDPPacket, TypicalOfferIsEncodedByteForByte)
{
    SDPPacket packet;
    packet.OriginSessionId = "1234";
    packet.OriginSessionVersion = "1235";
    packet.OriginAddress = "192.168.1.5";
    packet.ConnAddress = "192.168.1.5";
    packet.MediaPort = 13050;
    packet.PCMA = 1;
    packet.TelephoneEvent = 1;
    packet.TelephoneEventPayload = 101;
    ASSERT_EQ(packet.Encode(), SDP_OK);
    // Encode supplies the "-" user and session name and the "t=0 0" line itself. Telephone events
    // get a "/1" suffix on their rtpmap, and an empty TelephoneEventFmtp is written as 0-15.
    EXPECT_EQ(packet.Text, "v=0\r\n"
                           "o=- 1234 1235 IN IP4 192.168.1.5\r\n"
                           "s=-\r\n"
                           "c=IN IP4 192.168.1.5\r\n"
                           "t=0 0\r\n"
                           "m=audio 13050 RTP/AVP 8 101\r\n"
                           "a=rtpmap:8 PCMA/8000\r\n"
                           "a=rtpmap:101 telephone-event/8000/1\r\n"
                           "a=fmtp:101 0-15\r\n");
}

TEST(SDPPacket, EncodeFillsEmptyOriginNumbersFromTheTickCount)
{
    SDPPacket packet = PacketReadyToEncode();
    ASSERT_EQ(packet.Encode(), SDP_OK);
    SDPPacket decoded;
    ASSERT_EQ(decoded.Decode(packet.Text), SDP_OK);
    // The decoded text carries an all-digit session id, while the packet's own field stays empty,
    // so the filled-in value exists only in Text.
    EXPECT_FALSE(decoded.OriginSessionId.empty());
    EXPECT_EQ(decoded.OriginSessionId.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(packet.OriginSessionId, "");
    // With no codec set, the m= line ends after the profile and no a= line is written at all.
    EXPECT_TRUE(packet.Text.ends_with("\r\nm=audio 4000 RTP/AVP\r\n")) << packet.Text;
    EXPECT_EQ(packet.Text.find("a="), std::string::npos);
}

TEST(SDPPacket, EncodeRefusesMissingAddressesAndPort)
{
    SDPPacket packet;
    EXPECT_EQ(packet.Encode(), SDP_ERR_NO_ORIGIN_ADDRESS);
    EXPECT_EQ(packet.Text, "");
    packet.OriginAddress = "10.0.0.1";
    EXPECT_EQ(packet.Encode(), SDP_ERR_NO_CONNECTION_ADDRESS);
    packet.ConnAddress = "10.0.0.1";
    EXPECT_EQ(packet.Encode(), SDP_ERR_NO_MEDIA_PORT);
    EXPECT_EQ(packet.Text, "");
    packet.MediaPort = 4000;
    EXPECT_EQ(packet.Encode(), SDP_OK);
    packet.ConnAddress.clear();
    // A failed Encode empties Text even after an earlier success, so a stale body is never left
    // behind.
    EXPECT_EQ(packet.Encode(), SDP_ERR_NO_CONNECTION_ADDRESS);
    EXPECT_EQ(packet.Text, "");
}

TEST(SDPPacket, EncodeOrdersCodecsAndTheirFormatLines)
{
    SDPPacket packet = PacketReadyToEncode();
    packet.OriginSessionId = "1";
    packet.OriginSessionVersion = "1";
    packet.PCMU = 1;
    packet.G729 = 1;
    packet.Red = 1;
    packet.RedPayload = 96;
    packet.NSE = 1; // no payload type: not present
    packet.TelephoneEvent = 1;
    packet.TelephoneEventPayload = 0;
    packet.Direction = SDP_SENDRECV;
    ASSERT_EQ(packet.Encode(), SDP_OK);
    // G729 (18) is listed before PCMU (0), then red at 96, with the annexb fmtp for 18. NSE has no
    // payload type and is left out. A telephone-event payload of 0 also leaves telephone events
    // out. The direction line comes last.
    EXPECT_TRUE(packet.Text.ends_with("m=audio 4000 RTP/AVP 18 0 96\r\n"
                                      "a=fmtp:18 annexb=no\r\n"
                                      "a=rtpmap:96 red/8000\r\n"
                                      "a=sendrecv\r\n"))
        << packet.Text;
}

TEST(SDPPacket, TelephoneEventFormatParametersRoundTrip)
{
    SDPPacket packet = PacketReadyToEncode();
    packet.PCMA = 1;
    packet.TelephoneEvent = 1;
    packet.TelephoneEventPayload = 101;
    packet.TelephoneEventFmtp = "0-16";
    ASSERT_EQ(packet.Encode(), SDP_OK);
    // A non-default fmtp value is written in place of 0-15 and reads back unchanged, together with
    // the codec.
    EXPECT_NE(packet.Text.find("\r\na=fmtp:101 0-16\r\n"), std::string::npos);
    SDPPacket decoded;
    ASSERT_EQ(decoded.Decode(packet.Text), SDP_OK);
    EXPECT_EQ(decoded.TelephoneEventFmtp, "0-16");
    EXPECT_EQ(decoded.PCMA, 1);
}

TEST(SDPPacket, ClearRestoresInitialValues)
{
    SDPPacket packet;
    ASSERT_EQ(packet.Decode(Join(kOffer)), SDP_OK);
    packet.Text = "x";
    packet.Clear();
    EXPECT_EQ(packet.ConnAddress, "");
    EXPECT_EQ(packet.MediaPort, 0);
    EXPECT_EQ(packet.PCMA, 0);
    EXPECT_EQ(packet.TelephoneEventPayload, 0);
    // Clear empties Text as well as the decoded fields.
    EXPECT_EQ(packet.Text, "");
}

TEST(AudioInformation, StartsWithEverythingOffAndPayloadType101)
{
    AudioInformation info;
    EXPECT_EQ(info.GetPCMA(), 0);
    EXPECT_EQ(info.GetPCMU(), 0);
    EXPECT_EQ(info.GetG729(), 0);
    EXPECT_EQ(info.GetG723(), 0);
    EXPECT_EQ(info.GetTelephoneEvent(), 0);
    // Every codec flag starts at 0, while the telephone-event payload starts at 101 rather than 0.
    EXPECT_EQ(info.GetTelephoneEventPayload(), 101);
}
