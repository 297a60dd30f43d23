#pragma once

// Everything one SIP leg keeps between two messages: the dialog identity,
// the party values and targets, the route and Via sets, the branch of the
// current client transaction, the peer's and the own signalling address and
// the leg's media state. It parses and sends nothing itself.
//
// Besides the owner's thread, the leg's RTP receive thread, the media threads
// that send RTP, the SIP receive thread (dialog look-up), the window thread
// and the RTP-loss detector read or write some fields. So every number and
// flag is an atomic (each stands alone: no ordering between fields is
// promised), the RTP peer's address and port are one atomic value so that
// readers never see half of an update, and the texts sit behind a small lock
// with getters that return copies.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora {

class SipUaDialogState {
public:
    // The peer's RTP address (host byte order) and port as one value;
    // `hasAddress` is false while no address is known.
    struct RtpPeer {
        bool hasAddress = false;
        uint32_t address = 0;
        uint16_t port = 0;
    };

    SipUaDialogState() = default;
    SipUaDialogState(const SipUaDialogState&) = delete;
    SipUaDialogState& operator=(const SipUaDialogState&) = delete;

    // Every field back to its initial value; the owner calls it when a leg ends.
    void Clear();
    // Makes a fresh Via branch for the next request on the leg ("z9hG4bK" and
    // 16 hexadecimal digits). Call it after IncLocalCSeq.
    void NewBranch();
    // A local tag: the day count of `when` (days and fraction since 1899/12/30)
    // and the number of the seat or worker that owns the dialog.
    static std::string MakeLocalTag(std::chrono::system_clock::time_point when, int owner);
    // The branch for the given inputs; NewBranch feeds it the CSeq, the tags,
    // the current date and time, the tick count and random bytes.
    static std::string MakeBranch(int32_t localCSeq, const std::string& localTag, const std::string& remoteTag,
                                  const std::string& dateTimeText, int32_t tickCount,
                                  const std::string& randomBytes);

    std::string GetCallID() const;
    void SetCallID(const std::string& value);
    std::string GetLocalTag() const;
    void SetLocalTag(const std::string& value);
    std::string GetRemoteTag() const;
    void SetRemoteTag(const std::string& value);

    int32_t GetLocalCSeq() const { return m_localCSeq.load(std::memory_order_relaxed); }
    void SetLocalCSeq(int32_t value) { m_localCSeq.store(value, std::memory_order_relaxed); }
    void IncLocalCSeq() { m_localCSeq.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRemoteCSeq() const { return m_remoteCSeq.load(std::memory_order_relaxed); }
    void SetRemoteCSeq(int32_t value) { m_remoteCSeq.store(value, std::memory_order_relaxed); }

    std::string GetLocalUri() const;
    void SetLocalUri(const std::string& value);
    std::string GetLocalContact() const;
    void SetLocalContact(const std::string& value);
    std::string GetRemoteUri() const;
    void SetRemoteUri(const std::string& value);
    std::string GetRemoteTarget() const;
    void SetRemoteTarget(const std::string& value);
    std::string GetBranch() const;

    // The route set, one URI a line of the text (CR LF, CR or LF).
    void SetRouteSet(const std::string& text);
    int GetRouteCount() const;
    // "" for an index outside the route set.
    std::string GetRoute(int index) const;
    // The Via set of the peer's request, one value a line.
    void SetViaSet(const std::string& text);
    // Every line followed by CR LF.
    std::string GetViaSet() const;

    void SetSpareText5(const std::string& value);

    // The RTP peer. The address text is dotted IPv4; a text that is no IPv4
    // address clears the address.
    std::string GetRemoteRtpAddress() const;
    void SetRemoteRtpAddress(const std::string& value);
    uint16_t GetRemoteRtpPort() const;
    void SetRemoteRtpPort(uint16_t value);
    RtpPeer GetRemoteRtpPeer() const;
    void SetRemoteRtpPeer(const RtpPeer& peer);
    // Where the peer's last SDP put its media. The RTP peer starts there but
    // may move on (to the first packet's source, or to a NAT's public side),
    // so this keeps what was signalled: the RTP receive thread takes packets
    // from it, and a repeated offer is told from one that moves the media.
    RtpPeer GetSdpRtpPeer() const;
    void SetSdpRtpPeer(const RtpPeer& peer);

    uint8_t GetPayloadType() const { return m_payloadType.load(std::memory_order_relaxed); }
    void SetPayloadType(uint8_t value) { m_payloadType.store(value, std::memory_order_relaxed); }
    uint8_t GetTelephoneEvent() const { return m_telephoneEvent.load(std::memory_order_relaxed); }
    void SetTelephoneEvent(uint8_t value) { m_telephoneEvent.store(value, std::memory_order_relaxed); }
    uint8_t GetTelephoneEventPayload() const { return m_telephoneEventPayload.load(std::memory_order_relaxed); }
    void SetTelephoneEventPayload(uint8_t value) { m_telephoneEventPayload.store(value, std::memory_order_relaxed); }
    void SetPCMA(uint8_t value) { m_pcma.store(value, std::memory_order_relaxed); }
    void SetPCMU(uint8_t value) { m_pcmu.store(value, std::memory_order_relaxed); }
    void SetG729(uint8_t value) { m_g729.store(value, std::memory_order_relaxed); }
    void SetG723(uint8_t value) { m_g723.store(value, std::memory_order_relaxed); }
    uint8_t GetPCMA() const { return m_pcma.load(std::memory_order_relaxed); }
    uint8_t GetPCMU() const { return m_pcmu.load(std::memory_order_relaxed); }
    uint8_t GetG729() const { return m_g729.load(std::memory_order_relaxed); }
    uint8_t GetG723() const { return m_g723.load(std::memory_order_relaxed); }
    void SetSpareValue1(int32_t value) { m_spareValue1.store(value, std::memory_order_relaxed); }
    void SetSpareValue2(int32_t value) { m_spareValue2.store(value, std::memory_order_relaxed); }

    uint32_t GetToneTimestamp() const { return m_toneTimestamp.load(std::memory_order_relaxed); }
    void SetToneTimestamp(uint32_t value) { m_toneTimestamp.store(value, std::memory_order_relaxed); }
    int32_t GetSentPackets() const { return m_sentPackets.load(std::memory_order_relaxed); }
    void SetSentPackets(int32_t value) { m_sentPackets.store(value, std::memory_order_relaxed); }
    void IncSentPackets() { m_sentPackets.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetReceivedPackets() const { return m_receivedPackets.load(std::memory_order_relaxed); }
    void IncReceivedPackets() { m_receivedPackets.fetch_add(1, std::memory_order_relaxed); }
    int64_t GetFirstToneTime() const { return m_firstToneTime.load(std::memory_order_relaxed); }
    void SetFirstToneTime(int64_t value) { m_firstToneTime.store(value, std::memory_order_relaxed); }
    int64_t GetLastRtpTime() const { return m_lastRtpTime.load(std::memory_order_relaxed); }
    void SetLastRtpTime(int64_t value) { m_lastRtpTime.store(value, std::memory_order_relaxed); }
    int32_t GetLastRtpSendTick() const { return m_lastRtpSendTick.load(std::memory_order_relaxed); }
    void SetLastRtpSendTick(int32_t value) { m_lastRtpSendTick.store(value, std::memory_order_relaxed); }
    uint8_t GetRtpResume() const { return m_rtpResume.load(std::memory_order_relaxed); }
    void SetRtpResume(uint8_t value) { m_rtpResume.store(value, std::memory_order_relaxed); }

    std::string GetRemoteAddress() const;
    void SetRemoteAddress(const std::string& value);
    uint16_t GetRemotePort() const { return m_remotePort.load(std::memory_order_relaxed); }
    void SetRemotePort(uint16_t value) { m_remotePort.store(value, std::memory_order_relaxed); }
    std::string GetLocalAddress() const;
    void SetLocalAddress(const std::string& value);
    uint16_t GetLocalPort() const { return m_localPort.load(std::memory_order_relaxed); }
    void SetLocalPort(uint16_t value) { m_localPort.store(value, std::memory_order_relaxed); }
    uint8_t GetMonitor() const { return m_monitor.load(std::memory_order_relaxed); }
    void SetMonitor(uint8_t value) { m_monitor.store(value, std::memory_order_relaxed); }
    std::string GetCustomerNO() const;
    void SetCustomerNO(const std::string& value);

private:
    // The texts, under m_textLock.
    struct Texts {
        std::string CallID;
        std::string LocalTag;
        std::string RemoteTag;
        std::string LocalUri;
        std::string LocalContact;
        std::string RemoteUri;
        std::string RemoteTarget;
        std::string Branch;
        std::vector<std::string> RouteSet;
        std::vector<std::string> ViaSet;
        std::string SpareText5;
        std::string RemoteAddress;
        std::string LocalAddress;
        std::string CustomerNO;
    };

    std::string CopyText(std::string Texts::*field) const;
    void StoreText(std::string Texts::*field, const std::string& value);

    mutable std::mutex m_textLock;
    Texts m_texts;

    std::atomic<int32_t> m_localCSeq{0};
    std::atomic<int32_t> m_remoteCSeq{0};
    // Bit 48 set when an address is known, bits 16..47 the address, bits 0..15 the port.
    std::atomic<uint64_t> m_remoteRtp{0};
    std::atomic<uint64_t> m_sdpRtp{0}; // packed like m_remoteRtp
    std::atomic<uint8_t> m_payloadType{255}; // 255: none negotiated
    std::atomic<uint8_t> m_telephoneEvent{0};
    std::atomic<uint8_t> m_telephoneEventPayload{0};
    std::atomic<uint8_t> m_pcma{0};
    std::atomic<uint8_t> m_pcmu{0};
    std::atomic<uint8_t> m_g729{0};
    std::atomic<uint8_t> m_g723{0};
    std::atomic<int32_t> m_spareValue1{0};
    std::atomic<int32_t> m_spareValue2{-1};
    std::atomic<uint32_t> m_toneTimestamp{0};
    std::atomic<int32_t> m_sentPackets{0};
    std::atomic<int32_t> m_receivedPackets{0};
    std::atomic<int64_t> m_firstToneTime{0};
    std::atomic<int64_t> m_lastRtpTime{0};
    std::atomic<int32_t> m_lastRtpSendTick{0};
    std::atomic<uint8_t> m_rtpResume{0};
    std::atomic<uint16_t> m_remotePort{0};
    std::atomic<uint16_t> m_localPort{0};
    std::atomic<uint8_t> m_monitor{0};
};

} // namespace zelmora
