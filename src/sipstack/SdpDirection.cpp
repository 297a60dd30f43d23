/*
 * Picks an answer's stream direction from an offer, and tells whether a direction sends audio.
 */
#include "sipstack/SdpDirection.h"

#include "sipstack/SDPPacket.h"

namespace zelmora {

uint8_t AnswerDirection(const SDPPacket& offer)
{
    uint8_t offered = offer.Direction;
    if (offer.ConnAddress == "0.0.0.0")
        offered = offered == SDP_RECVONLY || offered == SDP_INACTIVE ? SDP_INACTIVE : SDP_SENDONLY;
    switch (offered) {
    case SDP_SENDONLY:
        return SDP_RECVONLY;
    case SDP_RECVONLY:
        return SDP_SENDONLY;
    default:
        return offered;
    }
}

bool SendsMedia(uint8_t direction)
{
    return direction != SDP_RECVONLY && direction != SDP_INACTIVE;
}

} // namespace zelmora
