#pragma once

// One SDP session description (RFC 4566) with a single audio stream, IPv4 and
// the RTP/AVP profile only: what the system sends and receives in INVITE
// requests and their answers. Only the fields the system uses are read or
// written; every other line is passed over.

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

constexpr uint8_t SDP_DIR_NONE = 0;
constexpr uint8_t SDP_SENDONLY = 1;
constexpr uint8_t SDP_RECVONLY = 2;
constexpr uint8_t SDP_SENDRECV = 3;
constexpr uint8_t SDP_INACTIVE = 4; // "a=inactive" (RFC 3264)

// Result codes; callers test only for SDP_OK.
constexpr int32_t SDP_OK = 0;
// Decode
constexpr int32_t SDP_ERR_BODY = -10;
constexpr int32_t SDP_ERR_NO_VERSION = -20;
constexpr int32_t SDP_ERR_NO_ORIGIN = -30;
constexpr int32_t SDP_ERR_ORIGIN_USER = -31;
constexpr int32_t SDP_ERR_ORIGIN_SESSION_ID = -32;
constexpr int32_t SDP_ERR_ORIGIN_SESSION_VERSION = -33;
constexpr int32_t SDP_ERR_ORIGIN_NETTYPE = -34;
constexpr int32_t SDP_ERR_ORIGIN_ADDRTYPE = -35;
constexpr int32_t SDP_ERR_ORIGIN_ADDRESS = -36;
constexpr int32_t SDP_ERR_NO_SESSION_NAME = -40;
constexpr int32_t SDP_ERR_NO_CONNECTION = -50;
constexpr int32_t SDP_ERR_CONN_NETTYPE = -51;
constexpr int32_t SDP_ERR_CONN_ADDRTYPE = -52;
constexpr int32_t SDP_ERR_CONN_ADDRESS = -53;
constexpr int32_t SDP_ERR_NO_TIME = -60;
constexpr int32_t SDP_ERR_TIME_START = -61;
constexpr int32_t SDP_ERR_TIME_STOP = -62;
// Encode
constexpr int32_t SDP_ERR_NO_ORIGIN_ADDRESS = -10;
constexpr int32_t SDP_ERR_NO_CONNECTION_ADDRESS = -20;
constexpr int32_t SDP_ERR_NO_MEDIA_PORT = -30;

// The fields of a description. Known as _SDPPACKETS elsewhere; here SdpPackets,
// since a name that begins with an underscore and a capital letter is
// reserved in C++. A flag is 0 or 1; a dynamic payload format is present
// when both its flag and its payload type are not 0.
struct SdpPackets {
    std::string Version;
    std::string OriginUser;
    std::string OriginSessionId;
    std::string OriginSessionVersion;
    std::string OriginNetType;
    std::string OriginAddrType;
    std::string OriginAddress;
    std::string SessionName;
    std::string SessionInfo;
    std::string Uri;
    std::string Email;
    std::string Phone;
    std::string ConnNetType;
    std::string ConnAddrType;
    std::string ConnAddress; // dotted IPv4
    std::string StartTime;
    std::string StopTime;
    uint16_t MediaPort = 0;
    uint8_t Direction = SDP_DIR_NONE;
    uint8_t PCMU = 0; // static payload types 0, 3, 4, 8, 9, 13, 14, 15, 18
    uint8_t GSM = 0;
    uint8_t G723 = 0;
    uint8_t PCMA = 0;
    uint8_t G722 = 0;
    uint8_t CN = 0;
    uint8_t MPA = 0;
    uint8_t G728 = 0;
    uint8_t G729 = 0;
    uint8_t G726_16 = 0; // dynamic formats, found by encoding name
    int32_t G726_16Payload = 0;
    uint8_t G726_24 = 0;
    int32_t G726_24Payload = 0;
    uint8_t G726_40 = 0;
    int32_t G726_40Payload = 0;
    uint8_t iLBC = 0;
    int32_t iLBCPayload = 0;
    uint8_t Red = 0;
    int32_t RedPayload = 0;
    uint8_t Speex = 0;
    int32_t SpeexPayload = 0;
    uint8_t NSE = 0;
    int32_t NSEPayload = 0;
    uint8_t TelephoneEvent = 0; // RFC 2833
    int32_t TelephoneEventPayload = 0;
    std::string TelephoneEventFmtp; // what follows the payload type on its a=fmtp line
};

// The owner reads and writes the fields directly; one thread uses a packet.
class SDPPacket : public SdpPackets {
public:
    // Reads a received body into the fields. A port or payload type that is
    // not a whole number raises the integer conversion error; the fields read
    // before it keep their values.
    int32_t Decode(const std::string& body);
    // Builds Text from the fields.
    int32_t Encode();
    // Every field back to its initial value and Text "".
    void Clear();

    std::string Text;               // the body built by the last Encode
    std::vector<std::string> Lines; // Decode's working list: the body's lines
    int32_t CurrentPayload = -1;    // Decode's working value: the payload type being read

private:
    std::vector<std::string>::iterator FindLine(char letter);
    std::string ValueOf(char letter);
    bool ReadAndCut(char letter, std::string& field);
    void ReadMediaOrAttributeLine(const std::string& line);
    void ReadDynamicFormat(const std::string& line);
    void ReadMediaLine(const std::string& line);
};

} // namespace zelmora
