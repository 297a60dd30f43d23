#include "sipstack/SDPPacket.h"

#include "platform/TickCount.h"
#include "runtime/TextHelpers.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipText.h"

#include <arpa/inet.h>

#include <algorithm>

namespace zelmora {
namespace {

// Any body that a SIP datagram can carry is read: a PBX's offer with many
// codecs or ICE candidates runs past 2 kB, and the lines the server does not
// use are passed over. A UDP datagram holds at most 65,535 bytes.
constexpr size_t kMaxBodyLength = 65535;

// Names the line by a letter, given in lower case; the line's may be either.
bool IsNamed(const std::string& name, char letter)
{
    return LowerCase(name) == std::string(1, letter);
}

// The text from position `from` up to (not including) position `to`; "" when
// the range is empty.
std::string Between(const std::string& text, size_t from, size_t to)
{
    return to > from && from < text.size() ? text.substr(from, to - from) : std::string();
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Four dotted decimal numbers. 255.255.255.255 is refused as well: it is no
// address a peer can receive media on.
bool IsDottedIPv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && address.s_addr != INADDR_NONE;
}

uint16_t ToPort(const std::string& text)
{
    const int32_t port = StrToInt(text);
    if (port < 0 || port > 65535)
        throw SipParseError("'" + text + "' is not a valid integer value");
    return static_cast<uint16_t>(port);
}

struct DynamicFormat {
    const char* searched; // the encoding name with the blank before it
    const char* encoded;  // what Encode writes after the payload type
    uint8_t SdpPackets::*flag;
    int32_t SdpPackets::*payload;
};

// In the order in which Decode tests them and Encode writes them.
constexpr DynamicFormat kDynamicFormats[] = {
    {" G726-16", " G726-16/8000", &SdpPackets::G726_16, &SdpPackets::G726_16Payload},
    {" G726-24", " G726-24/8000", &SdpPackets::G726_24, &SdpPackets::G726_24Payload},
    {" G726-40", " G726-40/8000", &SdpPackets::G726_40, &SdpPackets::G726_40Payload},
    {" iLBC", " iLBC/8000", &SdpPackets::iLBC, &SdpPackets::iLBCPayload},
    {" red", " red/8000", &SdpPackets::Red, &SdpPackets::RedPayload},
    {" speex", " speex/8000", &SdpPackets::Speex, &SdpPackets::SpeexPayload},
    {" NSE", " NSE/8000", &SdpPackets::NSE, &SdpPackets::NSEPayload},
};

struct StaticFormat {
    int32_t payload;
    uint8_t SdpPackets::*flag;
};

// In the order in which Encode lists them on the m= line.
constexpr StaticFormat kStaticFormats[] = {
    {4, &SdpPackets::G723}, {18, &SdpPackets::G729}, {0, &SdpPackets::PCMU},
    {3, &SdpPackets::GSM},  {8, &SdpPackets::PCMA},  {9, &SdpPackets::G722},
    {13, &SdpPackets::CN},  {14, &SdpPackets::MPA},  {15, &SdpPackets::G728},
};

} // namespace

void SDPPacket::Clear()
{
    static_cast<SdpPackets&>(*this) = SdpPackets{};
    Text.clear();
}

// The first line named by the letter (either case) before its first '='.
std::vector<std::string>::iterator SDPPacket::FindLine(char letter)
{
    return std::find_if(Lines.begin(), Lines.end(), [letter](const std::string& line) {
        const size_t equals = line.find('=');
        return equals != std::string::npos && IsNamed(line.substr(0, equals), letter);
    });
}

// The text after the '=' of the letter's line; "" without such a line.
std::string SDPPacket::ValueOf(char letter)
{
    const auto line = FindLine(letter);
    return line == Lines.end() ? "" : line->substr(line->find('=') + 1);
}

// The field takes the value up to its first blank and the line keeps the
// rest; a line left with nothing is removed, so the next look-up gives "".
bool SDPPacket::ReadAndCut(char letter, std::string& field)
{
    const auto line = FindLine(letter);
    if (line == Lines.end())
        return false;
    const size_t equals = line->find('=');
    const TextSplit value = SplitFirst(line->substr(equals + 1), ' ');
    if (!value.found)
        return false;
    field = value.before;
    if (value.after.empty())
        Lines.erase(line);
    else
        *line = line->substr(0, equals + 1) + value.after;
    return true;
}

int32_t SDPPacket::Decode(const std::string& body)
{
    if (body.empty() || body.size() > kMaxBodyLength)
        return SDP_ERR_BODY;
    static_cast<SdpPackets&>(*this) = SdpPackets{};
    // A NUL ends the body.
    Lines = SplitLines(body.substr(0, body.find('\0')));

    Version = ValueOf('v');
    if (Version.empty())
        return SDP_ERR_NO_VERSION;

    if (ValueOf('o').empty())
        return SDP_ERR_NO_ORIGIN;
    if (!ReadAndCut('o', OriginUser))
        return SDP_ERR_ORIGIN_USER;
    if (!ReadAndCut('o', OriginSessionId))
        return SDP_ERR_ORIGIN_SESSION_ID;
    if (!ReadAndCut('o', OriginSessionVersion))
        return SDP_ERR_ORIGIN_SESSION_VERSION;
    if (!ReadAndCut('o', OriginNetType))
        return SDP_ERR_ORIGIN_NETTYPE;
    if (!ReadAndCut('o', OriginAddrType))
        return SDP_ERR_ORIGIN_ADDRTYPE;
    OriginAddress = ValueOf('o');
    if (OriginAddress.empty())
        return SDP_ERR_ORIGIN_ADDRESS;

    SessionName = ValueOf('s');
    if (SessionName.empty())
        return SDP_ERR_NO_SESSION_NAME;

    if (ValueOf('c').empty())
        return SDP_ERR_NO_CONNECTION;
    if (!ReadAndCut('c', ConnNetType))
        return SDP_ERR_CONN_NETTYPE;
    if (!ReadAndCut('c', ConnAddrType))
        return SDP_ERR_CONN_ADDRTYPE;
    const std::string address = ValueOf('c');
    if (!IsDottedIPv4(address))
        return SDP_ERR_CONN_ADDRESS;
    ConnAddress = address;

    if (ValueOf('t').empty())
        return SDP_ERR_NO_TIME;
    if (!ReadAndCut('t', StartTime))
        return SDP_ERR_TIME_START;
    StopTime = ValueOf('t');
    if (StopTime.empty())
        return SDP_ERR_TIME_STOP;

    SessionInfo = ValueOf('i');
    Uri = ValueOf('u');
    Email = ValueOf('e');
    Phone = ValueOf('p');

    std::erase_if(Lines, [](const std::string& line) { return !line.starts_with("a=") && !line.starts_with("m="); });
    for (const std::string& line : Lines)
        ReadMediaOrAttributeLine(line);
    return SDP_OK;
}

// The first test that holds decides; all tests are exact and case-sensitive.
void SDPPacket::ReadMediaOrAttributeLine(const std::string& line)
{
    if (line == "a=sendonly") {
        Direction = SDP_SENDONLY;
    } else if (line == "a=recvonly") {
        Direction = SDP_RECVONLY;
    } else if (line == "a=sendrecv") {
        Direction = SDP_SENDRECV;
    } else if (line == "a=inactive") {
        Direction = SDP_INACTIVE;
    } else if (const size_t at = line.find(" telephone-event"); at != std::string::npos) {
        TelephoneEvent = 1;
        TelephoneEventPayload = StrToInt(Between(line, 9, at));
    } else if (TelephoneEventPayload != 0 && Holds(line, "a=fmtp:" + std::to_string(TelephoneEventPayload))) {
        const size_t blank = line.find(' ');
        TelephoneEventFmtp = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    } else if (line.starts_with("a=rtpmap:")) {
        ReadDynamicFormat(line);
    } else if (line.starts_with("m=audio ") && Holds(line, " RTP/AVP ")) {
        ReadMediaLine(line);
    }
}

// The payload type stands between "a=rtpmap:" and the blank before the name.
void SDPPacket::ReadDynamicFormat(const std::string& line)
{
    for (const DynamicFormat& format : kDynamicFormats) {
        if (const size_t at = line.find(format.searched); at != std::string::npos) {
            this->*format.flag = 1;
            this->*format.payload = StrToInt(Between(line, 9, at));
            return;
        }
    }
}

void SDPPacket::ReadMediaLine(const std::string& line)
{
    MediaPort = ToPort(Between(line, 8, line.find(" RTP/AVP")));
    std::string list = TrimText(line.substr(line.find("AVP") + 4));
    while (!list.empty()) {
        CurrentPayload = -1;
        const size_t blank = list.find(' ');
        if (blank != std::string::npos) {
            CurrentPayload = StrToInt(list.substr(0, blank));
            list = list.substr(blank + 1);
        } else {
            CurrentPayload = StrToInt(list);
            list.clear();
        }
        for (const StaticFormat& format : kStaticFormats) {
            if (format.payload == CurrentPayload)
                this->*format.flag = 1;
        }
    }
}

int32_t SDPPacket::Encode()
{
    Text.clear();
    if (OriginAddress.empty())
        return SDP_ERR_NO_ORIGIN_ADDRESS;
    if (ConnAddress.empty())
        return SDP_ERR_NO_CONNECTION_ADDRESS;
    if (MediaPort == 0)
        return SDP_ERR_NO_MEDIA_PORT;

    const auto orDefault = [](const std::string& text, const std::string& fallback) {
        return text.empty() ? fallback : text;
    };
    std::string text = "v=" + orDefault(Version, "0") + "\r\n";
    text += "o=" + orDefault(OriginUser, "-") + " " + orDefault(OriginSessionId, std::to_string(GetTickCount())) +
            " " + orDefault(OriginSessionVersion, std::to_string(GetTickCount())) + " " +
            orDefault(OriginNetType, "IN") + " " + orDefault(OriginAddrType, "IP4") + " " + OriginAddress + "\r\n";
    text += "s=" + orDefault(SessionName, "-") + "\r\n";
    if (!SessionInfo.empty())
        text += "i=" + SessionInfo + "\r\n";
    if (!Uri.empty())
        text += "u=" + Uri + "\r\n";
    if (!Email.empty())
        text += "e=" + Email + "\r\n";
    if (!Phone.empty())
        text += "p=" + Phone + "\r\n";
    text += "c=" + orDefault(ConnNetType, "IN") + " " + orDefault(ConnAddrType, "IP4") + " " + ConnAddress + "\r\n";
    text += "t=" + orDefault(StartTime, "0") + " " + orDefault(StopTime, "0") + "\r\n";

    const bool telephoneEvent = TelephoneEvent != 0 && TelephoneEventPayload != 0;
    std::string media = "m=audio " + std::to_string(MediaPort) + " RTP/AVP ";
    for (const StaticFormat& format : kStaticFormats) {
        if (this->*format.flag != 0)
            media += std::to_string(format.payload) + " ";
    }
    for (const DynamicFormat& format : kDynamicFormats) {
        if (this->*format.flag != 0 && this->*format.payload != 0)
            media += std::to_string(this->*format.payload) + " ";
    }
    if (telephoneEvent)
        media += std::to_string(TelephoneEventPayload) + " ";
    text += media.substr(0, media.find_last_not_of(' ') + 1) + "\r\n";

    if (PCMA != 0)
        text += "a=rtpmap:8 PCMA/8000\r\n";
    if (G723 != 0)
        text += "a=fmtp:4 annexa=no\r\n";
    if (G729 != 0)
        text += "a=fmtp:18 annexb=no\r\n";
    for (const DynamicFormat& format : kDynamicFormats) {
        if (this->*format.flag != 0 && this->*format.payload != 0)
            text += "a=rtpmap:" + std::to_string(this->*format.payload) + format.encoded + "\r\n";
    }
    if (telephoneEvent) {
        const std::string payload = std::to_string(TelephoneEventPayload);
        text += "a=rtpmap:" + payload + " telephone-event/8000/1\r\n";
        text += "a=fmtp:" + payload + " " + orDefault(TelephoneEventFmtp, "0-15") + "\r\n";
    }
    if (Direction == SDP_SENDONLY)
        text += "a=sendonly\r\n";
    else if (Direction == SDP_RECVONLY)
        text += "a=recvonly\r\n";
    else if (Direction == SDP_SENDRECV)
        text += "a=sendrecv\r\n";
    else if (Direction == SDP_INACTIVE)
        text += "a=inactive\r\n";
    Text = text;
    return SDP_OK;
}

} // namespace zelmora
