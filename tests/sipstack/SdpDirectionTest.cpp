// The direction of an answer mirrors its offer (RFC 3264 section 6.1).

#include "sipstack/SDPPacket.h"
#include "sipstack/SdpDirection.h"

#include <gtest/gtest.h>

using namespace zelmora;

// Each case decodes an offer with one audio line and an optional direction attribute, then checks
// the answer's direction and whether the answerer sends media under it.
TEST(SdpDirectionTest, TheAnswerMirrorsTheOffer)
{
    struct Case {
        const char* attribute;
        const char* address;
        uint8_t answer;
        bool answererSends;
    };
    const Case cases[] = {
        {"", "10.2.0.5", SDP_DIR_NONE, true},
        {"a=sendrecv\r\n", "10.2.0.5", SDP_SENDRECV, true},
        {"a=sendonly\r\n", "10.2.0.5", SDP_RECVONLY, false},
        {"a=recvonly\r\n", "10.2.0.5", SDP_SENDONLY, true},
        {"a=inactive\r\n", "10.2.0.5", SDP_INACTIVE, false},
        {"", "0.0.0.0", SDP_RECVONLY, false},
        {"a=sendrecv\r\n", "0.0.0.0", SDP_RECVONLY, false},
        {"a=recvonly\r\n", "0.0.0.0", SDP_INACTIVE, false},
    };
    for (const Case& c : cases) {
        // Labels any failure with the attribute and address of its case.
        SCOPED_TRACE(std::string(c.attribute) + c.address);
        SDPPacket offer;
        ASSERT_EQ(SDP_OK, offer.Decode("v=0\r\no=- 1 1 IN IP4 10.2.0.5\r\ns=-\r\nc=IN IP4 " + std::string(c.address) +
                                       "\r\nt=0 0\r\nm=audio 4000 RTP/AVP 8\r\n" + c.attribute));
        EXPECT_EQ(c.answer, AnswerDirection(offer));
        EXPECT_EQ(c.answererSends, SendsMedia(AnswerDirection(offer)));
    }
}

TEST(SdpDirectionTest, InactiveIsWrittenAsItIsRead)
{
    SDPPacket sdp;
    sdp.OriginAddress = "10.0.0.1";
    sdp.ConnAddress = "10.0.0.1";
    sdp.MediaPort = 4000;
    sdp.Direction = SDP_INACTIVE;
    ASSERT_EQ(SDP_OK, sdp.Encode());
    // The inactive attribute is written as the last line of the body.
    EXPECT_TRUE(sdp.Text.ends_with("a=inactive\r\n")) << sdp.Text;
    SDPPacket read;
    ASSERT_EQ(SDP_OK, read.Decode(sdp.Text));
    // Decoding the encoded text returns the same direction, so inactive round-trips.
    EXPECT_EQ(SDP_INACTIVE, read.Direction);
}
