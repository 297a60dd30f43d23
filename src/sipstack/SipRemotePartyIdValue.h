#pragma once

#include "sipstack/UniformResourceLocators.h"

#include <string>
#include <vector>

namespace zelmora {

// One Remote-Party-ID value: the calling party's identity on a caller's request.
class SipRemotePartyIdValue {
public:
    // Reads a "Remote-Party-ID:" line (name in any case) or a bare value; "*"
    // is accepted. Call Clear first: after a bracketed URI the parameters not
    // named keep what they held. Throws SipParseError
    // "Unavailable Remote-Party-ID Value." for a value without ':' other than
    // "*" or with an unclosed quote, "Unavailable Remote-Party-ID uri." for '<'
    // without '>', or the URI's own error. A quoted display name may hold a colon.
    void Parse(const std::string& line);
    void Clear();

    const std::string& GetUser() const { return Uri.GetUser(); }

    const std::string& GetDisplay() const { return Display; }
    bool IsQuoted() const { return Quoted; }
    const UniformResourceLocators& GetUri() const { return Uri; }
    const std::string& GetScreen() const { return Screen; }
    const std::string& GetParty() const { return Party; }
    const std::string& GetIdType() const { return IdType; }
    const std::string& GetPrivacy() const { return Privacy; }
    const std::vector<std::string>& GetParams() const { return Params; }
    const std::string& GetRawText() const { return RawText; }

    void SetScreen(const std::string& value) { Screen = value; }
    void SetParty(const std::string& value) { Party = value; }
    void SetIdType(const std::string& value) { IdType = value; }
    void SetPrivacy(const std::string& value) { Privacy = value; }
    void AddParam(const std::string& item) { Params.push_back(item); }
    void SetRawText(const std::string& text) { RawText = text; }

private:
    void ParseBareUri(const std::string& uri);
    void ParseBracketedUri(const std::string& text);
    void ReadParameters(const std::string& list);

    std::string Display;
    bool Quoted = false;
    UniformResourceLocators Uri;
    std::string Screen;
    std::string Party;
    std::string IdType;
    std::string Privacy;
    std::vector<std::string> Params;
    std::string RawText;
};

} // namespace zelmora
