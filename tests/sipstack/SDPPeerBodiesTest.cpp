// SDP bodies captured from real peers on 127.0.0.1 (see tests/fixtures/sdp/README.md).

#include "sipstack/SDPPacket.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace zelmora;

namespace {

// Reads a fixture under the ZELMORA_FIXTURES directory and decodes it. A failed decode is only a
// non-fatal expectation tagged with the file name, so the packet is still returned and each field
// check in the calling test reports its own mismatch.
SDPPacket DecodeFixture(const std::string& name)
{
    // Binary mode hands the captured bytes, CRLF line ends included, to Decode unchanged.
    std::ifstream file(std::string(ZELMORA_FIXTURES) + "/sdp/" + name, std::ios::binary);
    std::ostringstream body;
    // Copies the whole file in one step; a missing file leaves the body empty.
    body << file.rdbuf();
    SDPPacket packet;
    EXPECT_EQ(packet.Decode(body.str()), SDP_OK) << name;
    return packet;
}

} // namespace

TEST(SDPPeerBodies, SippUacOffersPcmuOnly)
{
    const SDPPacket packet = DecodeFixture("sipp-uac.sdp");
    EXPECT_EQ(packet.ConnAddress, "127.0.0.1");
    EXPECT_EQ(packet.MediaPort, 6000);
    // An offer with one codec sets only the PCMU flag; the other codec flags and the
    // telephone-event flag stay 0.
    EXPECT_EQ(packet.PCMU, 1);
    EXPECT_EQ(packet.PCMA, 0);
    EXPECT_EQ(packet.TelephoneEvent, 0);
}

TEST(SDPPeerBodies, SippPcmaVariantOffersPcmaAndTelephoneEvents)
{
    const SDPPacket packet = DecodeFixture("sipp-uac-pcma.sdp");
    EXPECT_EQ(packet.MediaPort, 6000);
    EXPECT_EQ(packet.PCMA, 1);
    EXPECT_EQ(packet.PCMU, 0);
    EXPECT_EQ(packet.TelephoneEvent, 1);
    EXPECT_EQ(packet.TelephoneEventPayload, 101);
    // The telephone-event payload number and its fmtp range are expected exactly as the body
    // states them, and the fmtp text is kept verbatim.
    EXPECT_EQ(packet.TelephoneEventFmtp, "0-11,16");
}

TEST(SDPPeerBodies, BaresipOfferWithManyCodecs)
{
    const SDPPacket packet = DecodeFixture("baresip.sdp");
    // A "-" origin user is kept as literal text.
    EXPECT_EQ(packet.OriginUser, "-");
    EXPECT_EQ(packet.ConnAddress, "192.0.2.2");
    EXPECT_EQ(packet.MediaPort, 45020);
    EXPECT_EQ(packet.G722, 1);
    EXPECT_EQ(packet.PCMU, 1);
    EXPECT_EQ(packet.PCMA, 1);
    // G.729 is absent from this body, so its flag stays 0 while three other codecs are set.
    EXPECT_EQ(packet.G729, 0);
    EXPECT_EQ(packet.TelephoneEvent, 1);
    EXPECT_EQ(packet.TelephoneEventPayload, 101);
    EXPECT_EQ(packet.TelephoneEventFmtp, "0-15");
    EXPECT_EQ(packet.Direction, SDP_SENDRECV);
}
