/*
 * Encodes each of a leg's descriptions under one fixed session id, raising the version only when
 * the text changes.
 */
#include "sipstack/SdpOrigin.h"

#include "platform/TickCount.h"
#include "sipstack/SDPPacket.h"

namespace zelmora {

std::string SdpOrigin::Encode(SDPPacket& sdp)
{
    if (m_sessionId.empty()) {
        m_sessionId = std::to_string(GetTickCount());
        m_version = 1;
    }
    const auto encodeAt = [&](uint64_t version) {
        sdp.OriginSessionId = m_sessionId;
        sdp.OriginSessionVersion = std::to_string(version);
        return sdp.Encode() == SDP_OK ? sdp.Text : std::string();
    };
    std::string text = encodeAt(m_version);
    if (text.empty() || text == m_lastText)
        return text;
    // The text is first encoded at the current version, so only a real change differs from
    // m_lastText; a text that differs at version 1 is encoded again at 2 and stored.
    if (!m_lastText.empty())
        text = encodeAt(++m_version);
    m_lastText = text;
    return text;
}

void SdpOrigin::Clear()
{
    m_sessionId.clear();
    m_version = 0;
    m_lastText.clear();
}

} // namespace zelmora
