#include "session/CallSession.h"

#include "media/G711Codec.h"
#include "media/RFC2833Packet.h"
#include "media/RTPPacket.h"
#include "media/UDPSource.h"
#include "media/WaveDeviceWriter.h"
#include "platform/TickCount.h"
#include "platform/UdpSocket.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/SipUaDialogState.h"

#include <arpa/inet.h>

#include <span>

namespace zelmora {
namespace {

constexpr int kToneEventLength = 4;
constexpr int kMonitorPcmBytes = 1440;
constexpr uint32_t kSamplesPerMs = 8;

// The sender's IPv4 address in host order; false for anything else.
bool SourceAddress(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

bool IsAudioPayload(uint8_t payloadType)
{
    return payloadType == RTP_PAYLOAD_PCMU || payloadType == RTP_PAYLOAD_G723 || payloadType == RTP_PAYLOAD_PCMA ||
           payloadType == RTP_PAYLOAD_CN || payloadType == RTP_PAYLOAD_G729;
}

// A later RTP timestamp by serial-number arithmetic (RFC 1982), so that the
// digits of a call go on being taken after the 32-bit clock wraps. 0 stands
// for "no event yet".
bool IsLaterToneTimestamp(uint32_t timestamp, uint32_t last)
{
    return last == 0 || static_cast<int32_t>(timestamp - last) > 0;
}

long SendToPeer(int socket, const SipUaDialogState::RtpPeer& peer, const uint8_t* data, int length)
{
    return SendDatagram(socket, htonl(peer.address), peer.port, data, static_cast<size_t>(length));
}

} // namespace

// RTP is taken only from the address that the leg's SDP named, from the
// address its SIP came from (a station or caller behind NAT names its private
// address in SDP but sends from its public one) or from where the leg's RTP
// goes; the port may change on the way. The first packet accepted fixes
// where the leg's audio goes. Anything else is dropped and counted, so a
// stranger can neither play on the console nor redirect the leg; the event
// log names the first such source of the leg, since a caller whose client
// sends from another address than it names is then heard by no one and its
// keys are lost.
bool CallSession::AcceptRtpSource(int leg, const std::string& remoteAddress, int remotePort)
{
    SipUaDialogState& dialog = *UaDialog[static_cast<size_t>(leg)];
    SipUaDialogState::RtpPeer peer = dialog.GetRemoteRtpPeer();
    uint32_t source = 0;
    bool accepted = SourceAddress(remoteAddress, source) && remotePort > 0 && remotePort <= 65535;
    if (accepted && !(peer.hasAddress && peer.address == source)) {
        const SipUaDialogState::RtpPeer sdp = dialog.GetSdpRtpPeer();
        uint32_t signalled = 0;
        accepted = (sdp.hasAddress && sdp.address == source) ||
                   (SourceAddress(dialog.GetRemoteAddress(), signalled) && signalled == source);
    }
    if (!accepted) {
        if (ForeignRtpCount[static_cast<size_t>(leg)].fetch_add(1, std::memory_order_relaxed) == 0)
            SayForeignRtpStarted(leg, remoteAddress, remotePort);
        return false;
    }
    peer = {true, source, static_cast<uint16_t>(remotePort)};
    dialog.SetRemoteRtpPeer(peer);
    return true;
}

// The RTP thread may read the leg states and the flow, which are atomic, but
// not the station's name, which the session thread writes: a station leg is
// named by its number here.
void CallSession::SayForeignRtpStarted(int leg, const std::string& remoteAddress, int remotePort)
{
    const std::string legName = leg == CALLER_INDEX ? "Caller" : "Called[" + std::to_string(leg) + "]";
    SendEvent(remoteAddress, legName + " RTP dropped from " + remoteAddress + ":" + std::to_string(remotePort) +
                                 ": not an address of the leg.");
}

void CallSession::SayForeignRtpCount(int leg)
{
    const int count = ForeignRtpCount.at(static_cast<size_t>(leg)).exchange(0);
    if (count == 0)
        return;
    const std::string message = "RTP dropped from other addresses: " + std::to_string(count) + " packets.";
    if (leg == CALLER_INDEX)
        SendEvent("Caller " + message);
    else
        SendEvent(message, leg);
}

// The leg's SDP names where its media is: the leg's audio goes there (a
// station behind NAT: see StationRtpAddress) until a packet from the leg
// latches it elsewhere. An SDP that names the place the last one named
// changes nothing, so a session refresh never undoes a latch. False when
// nothing changed.
bool CallSession::TakeSdpMedia(int leg, const std::string& address, uint16_t port)
{
    SipUaDialogState& dialog = *UaDialog[static_cast<size_t>(leg)];
    SipUaDialogState::RtpPeer sdp{false, 0, port};
    sdp.hasAddress = SourceAddress(address, sdp.address);
    const SipUaDialogState::RtpPeer last = dialog.GetSdpRtpPeer();
    if (last.hasAddress == sdp.hasAddress && last.address == sdp.address && last.port == sdp.port)
        return false;
    dialog.SetSdpRtpPeer(sdp);
    SipUaDialogState::RtpPeer target = sdp;
    if (leg != CALLER_INDEX && sdp.hasAddress)
        SourceAddress(StationRtpAddress(leg, address), target.address);
    dialog.SetRemoteRtpPeer(target);
    if (leg != CALLER_INDEX)
        LegReach[static_cast<size_t>(leg)].Clear();
    return true;
}

// A station behind NAT registers from its public address and names its
// private one, its Contact host, in Contact and SDP: nothing sent there
// arrives. When its answer came from the address it registered from, not
// through a proxy that stays in the path (Record-Route), its audio goes to
// that address at the SDP port, where a NAT that keeps the port lets it in,
// until the station's first packet shows the port really used.
std::string CallSession::StationRtpAddress(int leg, const std::string& sdpAddress) const
{
    const zelmora::UaInfo& info = UaInfo.at(static_cast<size_t>(leg));
    const std::string registeredFrom = UaDialog[static_cast<size_t>(leg)]->GetRemoteAddress();
    const bool namesPrivateSide = !info.HostAddr.empty() && sdpAddress == info.HostAddr && sdpAddress != registeredFrom;
    if (namesPrivateSide && RecvSourceAddress == registeredFrom && RecvRouteList.empty())
        return registeredFrom;
    return sdpAddress;
}

void CallSession::UdpReadDataFromCalled(int leg, const std::string& remoteAddress, int remotePort,
                                        const uint8_t* data, int length)
{
    try {
        if (leg < 0 || leg >= MAX_CALLED_LEGS || !AcceptRtpSource(leg, remoteAddress, remotePort))
            return;
        SipUaDialogState& dialog = *UaDialog[static_cast<size_t>(leg)];
        dialog.SetLastRtpTime(m_wiring.ZoneTime->GetSeconds());
        dialog.IncReceivedPackets();
        if (dialog.GetMonitor() == 0)
            return;
        RTPPacket& packet = *RtpPacket[static_cast<size_t>(leg)];
        if (packet.DecodeRTPPacket(data, length) != RTP_DECODE_OK)
            return;
        G711Codec& codec = *Codec[static_cast<size_t>(leg)];
        if (packet.GetPayloadType() == RTP_PAYLOAD_PCMU)
            codec.Law = G711_ULAW;
        else if (packet.GetPayloadType() == RTP_PAYLOAD_PCMA)
            codec.Law = G711_ALAW;
        else
            return;
        int16_t pcm[kMonitorPcmBytes / 2];
        int pcmLength = kMonitorPcmBytes;
        if (codec.Decode(packet.GetPayload(), packet.GetPayloadLength(), pcm, pcmLength) == 0 && pcmLength > 0 &&
            MonitorWriter)
            MonitorWriter->AddQueue(pcm, pcmLength, false);
    } catch (const std::exception& error) {
        ReportError("CallSession::UdpReadDataFromCalled", __LINE__, error.what());
    }
}

// An error that came back for a send to a station (ICMP port or host
// unreachable). It counts against the leg only when it names where the leg's
// audio goes now, not a place the leg has moved from since.
void CallSession::UdpSendErrorToCalled(int leg, const std::string& address, int port, int error)
{
    try {
        if (leg < 0 || leg >= MAX_CALLED_LEGS || !IsUnreachableError(error))
            return;
        const SipUaDialogState::RtpPeer peer = UaDialog[static_cast<size_t>(leg)]->GetRemoteRtpPeer();
        uint32_t destination = 0;
        if (SourceAddress(address, destination) && peer.hasAddress && peer.address == destination && peer.port == port)
            LegReach[static_cast<size_t>(leg)].Failed();
    } catch (const std::exception& failure) {
        ReportError("CallSession::UdpSendErrorToCalled", __LINE__, failure.what());
    }
}

void CallSession::UdpReadDataFromCaller(const std::string& remoteAddress, int remotePort, const uint8_t* data,
                                        int length)
{
    try {
        if (!AcceptRtpSource(CALLER_INDEX, remoteAddress, remotePort))
            return;
        SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
        caller.SetLastRtpTime(m_wiring.ZoneTime->GetSeconds());
        caller.IncReceivedPackets();
        const int flow = Flow;
        if (flow == FLOW_IVR_LIVE || flow == FLOW_P2P_LIVE) {
            RelayToStations(data, length);
            return;
        }
        DetectCallerTone(data, length);
    } catch (const std::exception& error) {
        ReportError("CallSession::UdpReadDataFromCaller", __LINE__, error.what());
    }
}

// The caller's datagram as it came, to every connected station.
void CallSession::RelayToStations(const uint8_t* data, int length)
{
    std::lock_guard guard(StationSendLock);
    StationDestinations.clear();
    StationDestinationLegs.clear();
    const int legs = CalledLegCount();
    for (int leg = 0; leg < legs; ++leg) {
        const auto index = static_cast<size_t>(leg);
        const UDPSource* source = RtpSource[index].get();
        if (source == nullptr || UaState[index] != CONNECTED)
            continue;
        if (source->SendEnabled.load(std::memory_order_relaxed))
            AddStationDestination(leg, *source, *UaDialog[index]);
        SentRtpCount[index].fetch_add(1, std::memory_order_relaxed);
    }
    SendToStationDestinations(data, static_cast<size_t>(length));
}

// Called under StationSendLock.
void CallSession::AddStationDestination(int leg, const UDPSource& source, const SipUaDialogState& dialog)
{
    const SipUaDialogState::RtpPeer peer = dialog.GetRemoteRtpPeer();
    StationDestinations.push_back({source.Socket.load(std::memory_order_relaxed), htonl(peer.address), peer.port});
    StationDestinationLegs.push_back(leg);
}

// One fan-out to the collected legs; each send's outcome goes to its leg's
// reachability. A full send buffer says nothing about the station and is
// not counted. Called under StationSendLock.
void CallSession::SendToStationDestinations(const void* data, size_t length)
{
    const size_t count = StationDestinations.size();
    StationFanOut.Send(data, length, StationDestinations, std::span(StationSendErrors).first(count));
    for (size_t i = 0; i < count; ++i) {
        StationReachability& reach = LegReach[static_cast<size_t>(StationDestinationLegs[i])];
        if (StationSendErrors[i] == 0)
            reach.Sent();
        else if (IsUnreachableError(StationSendErrors[i]))
            reach.Failed();
    }
}

void CallSession::DetectCallerTone(const uint8_t* data, int length)
{
    RTPPacket& packet = *CallerRecvPacket;
    if (packet.DecodeRTPPacket(data, length) != RTP_DECODE_OK)
        return;
    SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    if (IsAudioPayload(packet.GetPayloadType()) || packet.GetPayloadLength() != kToneEventLength ||
        caller.GetTelephoneEvent() == 0 || !IsLaterToneTimestamp(packet.GetTimestamp(), caller.GetToneTimestamp()))
        return;
    if (caller.GetFirstToneTime() == 0)
        caller.SetFirstToneTime(m_wiring.ZoneTime->GetSeconds());
    caller.SetToneTimestamp(packet.GetTimestamp());
    // A flood of key presses must not grow the queue without bound: a person
    // presses far fewer keys than the session takes in the meantime.
    if (PendingToneEvents.load() >= MaxPendingToneEvents) {
        DroppedToneEvents.fetch_add(1);
        return;
    }
    PendingToneEvents.fetch_add(1);
    ToneDecoder->DecodeRTPPacket(packet.GetPayload(), packet.GetPayloadLength());
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(CALLER_RFC2833_EVENT);
    record->SetRemotePort(ToneDecoder->GetEvent());
    DispatchNewMem(std::move(record));
}

// One frame to every connected station: the packet is built once, at the
// first leg that can send, and the same bytes go to each leg from its own
// socket to its stored binary address, all legs in one fan-out. Nothing is
// allocated or parsed here.
void CallSession::SendWaveDataToCalled(const uint8_t* data, int length)
{
    try {
        const uint32_t tick = m_wiring.Tick ? m_wiring.Tick() : GetTickCount();
        std::lock_guard guard(StationSendLock);
        RTPPacket& packet = *StationSendPacket;
        StationDestinations.clear();
        StationDestinationLegs.clear();
        const int legs = CalledLegCount();
        for (int leg = 0; leg < legs; ++leg) {
            const auto index = static_cast<size_t>(leg);
            const UDPSource* source = RtpSource[index].get();
            if (source == nullptr || UaState[index] != CONNECTED)
                continue;
            SipUaDialogState& dialog = *UaDialog[index];
            const bool resume = dialog.GetRtpResume() != 0;
            dialog.SetRtpResume(0);
            if (!source->SendEnabled.load(std::memory_order_relaxed))
                continue;
            if (StationDestinations.empty()) {
                if (resume) {
                    const uint32_t silence = tick - static_cast<uint32_t>(dialog.GetLastRtpSendTick());
                    packet.SetTimestamp(packet.GetTimestamp() + silence * kSamplesPerMs);
                }
                packet.SetPayloadType(RTP_PAYLOAD_PCMA);
                packet.SetPayload(data, static_cast<unsigned>(length));
                packet.SetMarker(dialog.GetSentPackets() == 0 ? 1 : 0);
                packet.IncreaseSeqAndTimestamp(true, true);
                packet.EncodeRTPPacket();
            }
            AddStationDestination(leg, *source, dialog);
            dialog.IncSentPackets();
            dialog.SetLastRtpSendTick(static_cast<int32_t>(tick));
        }
        SendToStationDestinations(packet.GetPacket(), packet.GetPacketLength());
    } catch (const std::exception& error) {
        ReportError("CallSession::SendWaveDataToCalled", __LINE__, error.what());
    }
}

void CallSession::SendWaveDataToCaller(const uint8_t* data, int length)
{
    try {
        UDPSource* source = CallerRtpSource.get();
        if (source == nullptr)
            return;
        SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
        const uint8_t payloadType = caller.GetPayloadType();
        if (payloadType != RTP_PAYLOAD_PCMU && payloadType != RTP_PAYLOAD_G723 && payloadType != RTP_PAYLOAD_PCMA &&
            payloadType != RTP_PAYLOAD_G729)
            return;
        const uint32_t tick = m_wiring.Tick ? m_wiring.Tick() : GetTickCount();
        std::lock_guard guard(CallerSendLock);
        RTPPacket& packet = *RtpPacket[CALLER_INDEX];
        const bool resume = caller.GetRtpResume() != 0;
        if (resume) {
            caller.SetRtpResume(0);
            const uint32_t silence = tick - static_cast<uint32_t>(caller.GetLastRtpSendTick());
            packet.SetTimestamp(packet.GetTimestamp() + silence * kSamplesPerMs);
        }
        packet.SetPayloadType(payloadType);
        packet.SetPayload(data, static_cast<unsigned>(length));
        packet.SetMarker(caller.GetSentPackets() == 0 || resume ? 1 : 0);
        packet.IncreaseSeqAndTimestamp(true, true);
        packet.EncodeRTPPacket();
        const SipUaDialogState::RtpPeer peer = caller.GetRemoteRtpPeer();
        if (peer.hasAddress && peer.port != 0 && source->SendEnabled.load(std::memory_order_relaxed))
            SendToPeer(source->Socket.load(std::memory_order_relaxed), peer, packet.GetPacket(),
                       packet.GetPacketLength());
        caller.IncSentPackets();
        caller.SetLastRtpSendTick(static_cast<int32_t>(tick));
    } catch (const std::exception& error) {
        ReportError("CallSession::SendWaveDataToCaller", __LINE__, error.what());
    }
}

} // namespace zelmora
