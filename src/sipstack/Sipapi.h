#pragma once

#include <cstdint>
#include <string>

namespace zelmora {

// Free parsers for single SIP lines, the records they fill, and the start-line
// classifiers of the datagram dispatch. A parser never clears its record: it
// assigns only what it finds and appends to the Other fields, so callers clear
// the records once per message. A line that does not begin with the parser's
// header name is left alone. The only exception raised is the integer
// conversion error (SipParseError) for a port, status code or CSeq number that
// is not a whole number; fields assigned before it keep their new values.

enum SipMethod : uint8_t {
    SIP_METHOD_NONE = 0,
    SIP_METHOD_INVITE = 1,
    SIP_METHOD_INFO = 2,
    SIP_METHOD_MESSAGE = 3,
    SIP_METHOD_NOTIFY = 4,
    SIP_METHOD_ACK = 5,
    SIP_METHOD_OPTIONS = 6,
    SIP_METHOD_PRACK = 7,
    SIP_METHOD_PUBLISH = 8,
    SIP_METHOD_BYE = 9,
    SIP_METHOD_CANCEL = 10,
    SIP_METHOD_REFER = 11,
    SIP_METHOD_REGISTER = 12,
    SIP_METHOD_SUBSCRIBE = 13,
    SIP_METHOD_UPDATE = 14,
};

inline constexpr uint8_t SIP_START_NONE = 0;
inline constexpr uint8_t SIP_START_REQUEST = 1;
inline constexpr uint8_t SIP_START_RESPONSE = 2;
inline constexpr int32_t SIP_RESPONSE_NONE = -1;

// A "sip:" address.
struct Sip_URL {
    std::string User;
    int32_t Port = 0; // 0: no port written
    bool PortWritten = false; // a port followed the host, 0 among them
    std::string Host;
    std::string Transport;
    std::string UserParam;
    std::string Method;
    std::string Ttl;
    std::string Maddr;
    std::string Other; // every other URI parameter, joined by ';'
};

struct Sip_Start_URL {
    uint8_t Kind = SIP_START_NONE;
    SipMethod Method = SIP_METHOD_NONE;
    std::string Version;
    Sip_URL RequestURI;
    int32_t StatusCode = 0;
};

struct Sip_Contact_URL {
    std::string DisplayName; // quote characters included
    Sip_URL URL;
    std::string Q;
    std::string Action;
    std::string Expires;
    std::string Other;
};

struct Sip_CSeq {
    int32_t Number = 0;
    SipMethod Method = SIP_METHOD_NONE;
};

// A digest challenge from a Proxy-Authenticate or WWW-Authenticate line.
struct Sip_Proxy_Authenticate {
    std::string Scheme; // "Basic" or "Digest"
    std::string Realm;
    std::string Domain;
    std::string Nonce;
    std::string Opaque;
    std::string Stale;
    std::string Algorithm;
    std::string Qop;
    std::string Other;
};

// The method code of a method name, compared exactly; SIP_METHOD_NONE for any other name.
SipMethod SipMethodFromText(const std::string& name);

// Reads "sip:" addresses only. The host is trimmed; an IPv6 reference keeps
// its brackets ("sip:2004@[2001:db8::1]:5062" gives Host "[2001:db8::1]",
// Port 5062). The host is taken as written: IsSipHost says whether it is one.
void DecodeSipURL(const std::string& text, Sip_URL& url);
std::string EncodeSipURL(const Sip_URL& url);

void DecodeSipH_StartLine(const std::string& line, Sip_Start_URL& startLine);

// Reads "Contact:" and "m:" lines. Parameters behind an address without angle
// brackets are read as URI parameters.
void DecodeSipH_Contact(const std::string& line, Sip_Contact_URL& contact);
// The whole Contact line, ending in CR LF.
std::string EncodeSipH_Contact(const Sip_Contact_URL& contact);

// A line without a blank after the name writes "DecodeSipH_CSeq a Bad format"
// to the debug output and changes nothing.
void DecodeSipH_CSeq(const std::string& line, Sip_CSeq& cseq);

// The challenge parameters are split at commas outside double quotes, so a
// quoted list such as qop="auth,auth-int" stays one value.
void DecodeSipH_ProxyAuthenticate(const std::string& line, Sip_Proxy_Authenticate& challenge);
void DecodeSipH_WWWAuthenticate(const std::string& line, Sip_Proxy_Authenticate& challenge);

void ClearSipURL(Sip_URL& url);
void ClearSipStartURL(Sip_Start_URL& startLine);
void ClearSipContactURL(Sip_Contact_URL& contact);
void ClearSipCSeq(Sip_CSeq& cseq);
void ClearSipProxyAuthenticate(Sip_Proxy_Authenticate& challenge);
void ClearSipWWWAuthenticate(Sip_Proxy_Authenticate& challenge);

// The text without any blank or tab.
std::string RemoveBlanks(const std::string& text);
// True when every byte is a decimal digit; true for "".
bool IsAllDigits(const std::string& text);

// The classifiers of the datagram dispatch, given the first line of a datagram.
// IsSipRequestLine drops no line end: a line still ending in CR LF is no request line.
bool IsSipRequestLine(const std::string& line);
std::string GetSipRequestMethod(const std::string& line);
// Throws the conversion error for a status code that is not a whole number.
int32_t GetSipResponseCode(const std::string& line);

} // namespace zelmora
