#pragma once

#include <cstdint>

namespace zelmora {

class SDPPacket;

// The direction an answer gives its stream (RFC 3264 section 6.1): a
// sendonly offer is answered recvonly, a recvonly one sendonly, inactive
// and sendrecv alike, and an offer without a direction attribute (sendrecv
// by default, RFC 4566) without one. An offer whose connection address is
// 0.0.0.0 (the hold of RFC 2543) wants nothing sent to it.
uint8_t AnswerDirection(const SDPPacket& offer);

// Whether the side that gives this direction sends its audio.
bool SendsMedia(uint8_t direction);

} // namespace zelmora
