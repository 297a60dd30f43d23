#pragma once

// The o= session id and version of the descriptions one leg sends during its
// dialog. RFC 3264 section 8 wants every later description of a session to
// keep the o= line of the first, its version raised by one exactly when the
// description changed: a peer that sees a new session id or version may
// restart its audio. One thread uses an instance.

#include <cstdint>
#include <string>

namespace zelmora {

class SDPPacket;

class SdpOrigin {
public:
    // Encodes the packet under the leg's origin and returns its text ("" when
    // it cannot be encoded). The first description fixes the session id and
    // version; a later one keeps them while its text stays the same and
    // raises the version by one when it differs.
    std::string Encode(SDPPacket& sdp);
    // Forgets the origin: the leg's next description starts a new session.
    void Clear();

private:
    std::string m_sessionId;
    uint64_t m_version = 0;
    std::string m_lastText;
};

} // namespace zelmora
