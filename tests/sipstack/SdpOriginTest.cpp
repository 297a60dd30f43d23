// A leg's descriptions keep one o= session id; the version rises by one
// exactly when the description changes (RFC 3264 section 8).

#include "sipstack/SDPPacket.h"
#include "sipstack/SdpOrigin.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zelmora;

namespace {

// Every call gives the same description apart from direction, so two calls with the same direction
// have equal content.
SDPPacket LegDescription(uint8_t direction)
{
    SDPPacket sdp;
    sdp.OriginAddress = "10.0.0.1";
    sdp.ConnAddress = "10.0.0.1";
    sdp.MediaPort = 13850;
    sdp.PCMA = 1;
    sdp.Direction = direction;
    return sdp;
}

// The session id and version of a body's o= line.
std::pair<std::string, std::string> OriginOf(const std::string& body)
{
    std::smatch match;
    // An empty pair means the body has no matching o= line, which the caller detects through an
    // empty id.
    if (!std::regex_search(body, match, std::regex("o=- ([0-9]+) ([0-9]+) IN IP4 10.0.0.1\r\n")))
        return {};
    return {match[1], match[2]};
}

} // namespace

TEST(SdpOriginTest, TheVersionRisesOnlyWhenTheDescriptionChanges)
{
    SdpOrigin origin;
    SDPPacket sdp = LegDescription(SDP_DIR_NONE);
    // The first Encode fixes the session id and the starting version the later bodies are compared
    // with.
    const std::string first = origin.Encode(sdp);
    const auto [id, version] = OriginOf(first);
    ASSERT_FALSE(id.empty()) << first;

    sdp = LegDescription(SDP_DIR_NONE);
    // Encoding equal content again returns byte-identical text, so the version does not rise.
    EXPECT_EQ(first, origin.Encode(sdp)) << "an unchanged description is sent as it was";
    sdp = LegDescription(SDP_RECVONLY);
    // Changing the direction raises the version by exactly one and keeps the id; for example,
    // version 5 becomes 6.
    EXPECT_EQ(std::make_pair(id, std::to_string(std::stoull(version) + 1)), OriginOf(origin.Encode(sdp)));
    sdp = LegDescription(SDP_RECVONLY);
    // Repeating the recvonly content is no change, so the version stays at the first value plus
    // one.
    EXPECT_EQ(std::make_pair(id, std::to_string(std::stoull(version) + 1)), OriginOf(origin.Encode(sdp)));
    sdp = LegDescription(SDP_DIR_NONE);
    const std::string back = origin.Encode(sdp);
    // The new content is compared with the last body sent, not with earlier ones, so returning to
    // the first content raises the version again, to the first value plus two.
    EXPECT_EQ(std::make_pair(id, std::to_string(std::stoull(version) + 2)), OriginOf(back));
    EXPECT_NE(first, back) << "going back to an earlier description is still a change";
}

TEST(SdpOriginTest, ADescriptionThatCannotBeEncodedChangesNothing)
{
    SdpOrigin origin;
    SDPPacket sdp = LegDescription(SDP_DIR_NONE);
    const std::string first = origin.Encode(sdp);
    SDPPacket broken = LegDescription(SDP_DIR_NONE);
    broken.MediaPort = 0;
    // A zero media port makes Encode fail and return empty text.
    EXPECT_EQ("", origin.Encode(broken));
    sdp = LegDescription(SDP_DIR_NONE);
    // The next body equals the first, so the failed call moved neither the version nor the stored
    // content.
    EXPECT_EQ(first, origin.Encode(sdp));
}

TEST(SdpOriginTest, AClearedOriginStartsANewSession)
{
    SdpOrigin origin;
    SDPPacket sdp = LegDescription(SDP_DIR_NONE);
    origin.Encode(sdp);
    sdp = LegDescription(SDP_RECVONLY);
    origin.Encode(sdp);
    origin.Clear();
    sdp = LegDescription(SDP_DIR_NONE);
    // After Clear the next body starts a new session, and its version is expected to be "1".
    EXPECT_EQ("1", OriginOf(origin.Encode(sdp)).second);
}
