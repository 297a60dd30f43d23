#pragma once

#include "sipstack/UniformResourceLocators.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

// The header names and failure texts that tell the From header from the To header.
struct SipAddressHeaderNames {
    const char* longName;    // "from", compared in lower case
    const char* compactName; // "f"
    const char* valueMessage;
    const char* uriMessage;
};

// What the From and To headers share: display name, URI, tag and the other
// header parameters of one line, and the line as received. Parameters behind
// an address without angle brackets are header parameters (RFC 3261, 20), so a
// bare "f:sip:1001@gw1;tag=abc" carries its tag like a bracketed one. A quoted
// display name may hold a colon. Only SipFromHeader and SipToHeader build one.
class SipAddressHeader {
public:
    // Reads a header line with or without its name ("From:", "f:", any case) or
    // a bare value. Call Clear first. Throws SipParseError with the value
    // message for a value without ':' or with an unclosed quote, the URI message
    // for '<' without '>', or the URI's own error; nothing is rolled back.
    void Parse(const std::string& line);
    void Clear();

    const std::string& GetTag() const { return Tag; }
    const std::string& GetRawText() const { return RawText; }
    // The raw line without its header name, not trimmed (a blank after the colon stays).
    std::string GetValue() const;

    bool IsCompact() const { return Compact != 0; }
    bool IsQuoted() const { return Quoted != 0; }
    const UniformResourceLocators& GetUri() const { return Uri; }
    const std::vector<std::string>& GetParams() const { return Params; }

protected:
    explicit SipAddressHeader(const SipAddressHeaderNames& names) : Names(names) {}
    ~SipAddressHeader() = default;

    void SetRawText(const std::string& text) { RawText = text; }
    void SetTag(const std::string& tag) { Tag = tag; }
    void AddParam(const std::string& item) { Params.push_back(item); }

    uint8_t Compact = 0;
    std::string DisplayName;
    uint8_t Quoted = 0;
    UniformResourceLocators Uri;
    std::string Tag;
    std::vector<std::string> Params;
    std::string RawText;

private:
    std::string ReadHeaderName(const std::string& line);
    std::string ReadQuotedDisplayName(const std::string& value);
    void ParseBareAddress(const std::string& address);
    void ParseBracketedAddress(const std::string& address);
    void ReadHeaderParameters(const std::string& list);

    SipAddressHeaderNames Names;
};

} // namespace zelmora
