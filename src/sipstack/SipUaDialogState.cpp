/*
 * Implements the per-leg state store. The texts live in one Texts struct behind m_textLock and are
 * read and written through CopyText and StoreText, while each number is its own relaxed atomic.
 * Pack and Unpack fit the RTP peer's flag, IPv4 address and port into one 64-bit atomic, so a
 * whole peer is stored in one step and the address or the port alone changes through a
 * compare-and-swap loop. NewBranch gathers the CSeq, the tags, the time, the tick count and random
 * bytes, and MakeBranch hashes them with MD5.
 */
#include "sipstack/SipUaDialogState.h"

#include "platform/DateTimeText.h"
#include "platform/RandomBytes.h"
#include "platform/TickCount.h"
#include "runtime/TextHelpers.h"
#include "sipstack/Md5Digest.h"
#include "sipstack/SipLineText.h"

#include <arpa/inet.h>

namespace zelmora {
namespace {

constexpr uint64_t kHasAddress = uint64_t{1} << 48;

uint64_t Pack(const SipUaDialogState::RtpPeer& peer)
{
    return (peer.hasAddress ? kHasAddress : 0) | (uint64_t{peer.address} << 16) | peer.port;
}

SipUaDialogState::RtpPeer Unpack(uint64_t packed)
{
    // The casts drop the other fields: uint32_t keeps bits 16..47 after the shift, and uint16_t
    // keeps bits 0..15.
    return {(packed & kHasAddress) != 0, static_cast<uint32_t>(packed >> 16), static_cast<uint16_t>(packed)};
}

} // namespace

void SipUaDialogState::Clear()
{
    {
        // The texts are reset under the lock and the numbers afterwards, one at a time, so a
        // reader running alongside can see cleared texts next to old numbers.
        const std::lock_guard<std::mutex> guard(m_textLock);
        m_texts = Texts{};
    }
    m_localCSeq = 0;
    m_remoteCSeq = 0;
    m_remoteRtp = 0;
    m_sdpRtp = 0;
    // 255 here and -1 for m_spareValue2 match the class's initial values, not zero.
    m_payloadType = 255;
    m_telephoneEvent = 0;
    m_telephoneEventPayload = 0;
    m_pcma = 0;
    m_pcmu = 0;
    m_g729 = 0;
    m_g723 = 0;
    m_spareValue1 = 0;
    m_spareValue2 = -1;
    m_toneTimestamp = 0;
    m_sentPackets = 0;
    m_receivedPackets = 0;
    m_firstToneTime = 0;
    m_lastRtpTime = 0;
    m_lastRtpSendTick = 0;
    m_rtpResume = 0;
    m_remotePort = 0;
    m_localPort = 0;
    m_monitor = 0;
}

std::string SipUaDialogState::MakeBranch(int32_t localCSeq, const std::string& localTag,
                                         const std::string& remoteTag, const std::string& dateTimeText,
                                         int32_t tickCount, const std::string& randomBytes)
{
    // All six inputs go into one MD5. The first 8 bytes become 16 hex digits after "z9hG4bK", the
    // cookie that RFC 3261 branches begin with.
    const Md5Hash hash = Md5Digest({std::to_string(localCSeq), localTag, remoteTag, dateTimeText,
                                    std::to_string(tickCount), randomBytes});
    return "z9hG4bK" + BinToHex(hash.data(), 8);
}

// The random bytes keep branches unique (RFC 3261 section 8.1.1.7) where
// the CSeq, the tags, the second and the millisecond all agree.
std::string SipUaDialogState::MakeLocalTag(std::chrono::system_clock::time_point when, int owner)
{
    // Example: owner 3 gives the day-count text, a dot and "3".
    return DayCountText(when) + "." + std::to_string(owner);
}

void SipUaDialogState::NewBranch()
{
    // Each getter takes the lock on its own, so the inputs are not read as one snapshot. The CSeq
    // read here is why NewBranch must follow IncLocalCSeq, and the tick count is cut to 32 bits.
    const std::string branch = MakeBranch(GetLocalCSeq(), GetLocalTag(), GetRemoteTag(), ReportTimeText(),
                                          static_cast<int32_t>(GetTickCount()), RandomBytes(8));
    StoreText(&Texts::Branch, branch);
}

std::string SipUaDialogState::CopyText(std::string Texts::*field) const
{
    // The copy is made under the lock, so no caller holds a reference into the shared strings. The
    // member pointer picks the field, which lets every text getter and setter share this one
    // routine.
    const std::lock_guard<std::mutex> guard(m_textLock);
    return m_texts.*field;
}

void SipUaDialogState::StoreText(std::string Texts::*field, const std::string& value)
{
    const std::lock_guard<std::mutex> guard(m_textLock);
    m_texts.*field = value;
}

std::string SipUaDialogState::GetCallID() const { return CopyText(&Texts::CallID); }
void SipUaDialogState::SetCallID(const std::string& value) { StoreText(&Texts::CallID, value); }
std::string SipUaDialogState::GetLocalTag() const { return CopyText(&Texts::LocalTag); }
void SipUaDialogState::SetLocalTag(const std::string& value) { StoreText(&Texts::LocalTag, value); }
std::string SipUaDialogState::GetRemoteTag() const { return CopyText(&Texts::RemoteTag); }
void SipUaDialogState::SetRemoteTag(const std::string& value) { StoreText(&Texts::RemoteTag, value); }
std::string SipUaDialogState::GetLocalUri() const { return CopyText(&Texts::LocalUri); }
void SipUaDialogState::SetLocalUri(const std::string& value) { StoreText(&Texts::LocalUri, value); }
std::string SipUaDialogState::GetLocalContact() const { return CopyText(&Texts::LocalContact); }
void SipUaDialogState::SetLocalContact(const std::string& value) { StoreText(&Texts::LocalContact, value); }
std::string SipUaDialogState::GetRemoteUri() const { return CopyText(&Texts::RemoteUri); }
void SipUaDialogState::SetRemoteUri(const std::string& value) { StoreText(&Texts::RemoteUri, value); }
std::string SipUaDialogState::GetRemoteTarget() const { return CopyText(&Texts::RemoteTarget); }
void SipUaDialogState::SetRemoteTarget(const std::string& value) { StoreText(&Texts::RemoteTarget, value); }
std::string SipUaDialogState::GetBranch() const { return CopyText(&Texts::Branch); }
void SipUaDialogState::SetSpareText5(const std::string& value) { StoreText(&Texts::SpareText5, value); }
std::string SipUaDialogState::GetRemoteAddress() const { return CopyText(&Texts::RemoteAddress); }
void SipUaDialogState::SetRemoteAddress(const std::string& value) { StoreText(&Texts::RemoteAddress, value); }
std::string SipUaDialogState::GetLocalAddress() const { return CopyText(&Texts::LocalAddress); }
void SipUaDialogState::SetLocalAddress(const std::string& value) { StoreText(&Texts::LocalAddress, value); }
std::string SipUaDialogState::GetCustomerNO() const { return CopyText(&Texts::CustomerNO); }
void SipUaDialogState::SetCustomerNO(const std::string& value) { StoreText(&Texts::CustomerNO, value); }

void SipUaDialogState::SetRouteSet(const std::string& text)
{
    // The text is split before the lock is taken, so the lock is held only for the move.
    std::vector<std::string> lines = SplitLines(text);
    const std::lock_guard<std::mutex> guard(m_textLock);
    m_texts.RouteSet = std::move(lines);
}

int SipUaDialogState::GetRouteCount() const
{
    const std::lock_guard<std::mutex> guard(m_textLock);
    return static_cast<int>(m_texts.RouteSet.size());
}

std::string SipUaDialogState::GetRoute(int index) const
{
    const std::lock_guard<std::mutex> guard(m_textLock);
    // Any index out of range, negative ones included, gives an empty text instead of throwing.
    if (index < 0 || static_cast<size_t>(index) >= m_texts.RouteSet.size())
        return "";
    return m_texts.RouteSet[static_cast<size_t>(index)];
}

void SipUaDialogState::SetViaSet(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    const std::lock_guard<std::mutex> guard(m_textLock);
    m_texts.ViaSet = std::move(lines);
}

std::string SipUaDialogState::GetViaSet() const
{
    const std::lock_guard<std::mutex> guard(m_textLock);
    std::string text;
    // An empty set gives "".
    for (const std::string& line : m_texts.ViaSet)
        text += line + "\r\n";
    return text;
}

SipUaDialogState::RtpPeer SipUaDialogState::GetRemoteRtpPeer() const
{
    return Unpack(m_remoteRtp.load(std::memory_order_relaxed));
}

void SipUaDialogState::SetRemoteRtpPeer(const RtpPeer& peer)
{
    m_remoteRtp.store(Pack(peer), std::memory_order_relaxed);
}

SipUaDialogState::RtpPeer SipUaDialogState::GetSdpRtpPeer() const
{
    return Unpack(m_sdpRtp.load(std::memory_order_relaxed));
}

void SipUaDialogState::SetSdpRtpPeer(const RtpPeer& peer)
{
    m_sdpRtp.store(Pack(peer), std::memory_order_relaxed);
}

std::string SipUaDialogState::GetRemoteRtpAddress() const
{
    const RtpPeer peer = GetRemoteRtpPeer();
    if (!peer.hasAddress)
        return "";
    // The address is kept in host order, so it is turned back to network order for inet_ntop.
    in_addr address{htonl(peer.address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

void SipUaDialogState::SetRemoteRtpAddress(const std::string& value)
{
    in_addr address{};
    const bool valid = inet_pton(AF_INET, value.c_str(), &address) == 1;
    // This compare-and-swap loop replaces only the address part and keeps the port. On failure
    // compare_exchange_weak reloads packed, so a port written meanwhile by another thread is not
    // lost. A text that is not IPv4 sets hasAddress false and the address to 0.
    uint64_t packed = m_remoteRtp.load(std::memory_order_relaxed);
    RtpPeer peer;
    do {
        peer = Unpack(packed);
        peer.hasAddress = valid;
        peer.address = valid ? ntohl(address.s_addr) : 0;
    } while (!m_remoteRtp.compare_exchange_weak(packed, Pack(peer), std::memory_order_relaxed));
}

uint16_t SipUaDialogState::GetRemoteRtpPort() const
{
    return GetRemoteRtpPeer().port;
}

void SipUaDialogState::SetRemoteRtpPort(uint16_t value)
{
    // Works like the loop in SetRemoteRtpAddress, keeping the address and its flag while only the
    // port changes.
    uint64_t packed = m_remoteRtp.load(std::memory_order_relaxed);
    RtpPeer peer;
    do {
        peer = Unpack(packed);
        peer.port = value;
    } while (!m_remoteRtp.compare_exchange_weak(packed, Pack(peer), std::memory_order_relaxed));
}

} // namespace zelmora
