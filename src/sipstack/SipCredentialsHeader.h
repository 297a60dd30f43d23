#pragma once

// Digest credentials (RFC 2617) of one Authorization or Proxy-Authorization
// header line (RFC 3261). The two headers differ only in their name and in the
// wording of the one failure, so both classes are this one with their own
// names. Each owner keeps one object for its whole life and clears it at the
// start of every incoming message; one thread uses it.

#include <string>

namespace zelmora {

class SipCredentialsHeader {
public:
    // Reads one line with or without its header name, or a bare value. The
    // parameters are split at every comma, quoted or not; values lose their
    // blanks and one enclosing pair of double quotes. Fields the line does not
    // name keep their contents. Throws SipParseError with the class's message
    // for a value without a blank (no scheme and parameters); nothing changes.
    void Parse(const std::string& line);
    void Clear();

    std::string GetUsername() const { return Username; }
    std::string GetRealm() const { return Realm; }
    std::string GetNonce() const { return Nonce; }
    std::string GetUri() const { return Uri; }
    std::string GetAlgorithm() const { return Algorithm; }
    std::string GetResponse() const { return Response; }
    std::string GetCnonce() const { return Cnonce; }
    std::string GetQop() const { return Qop; }
    std::string GetNc() const { return Nc; }
    // Whether the response is the digest of `method` with this password:
    // without qop as RFC 2069 has it, with qop "auth" (any letter case) over
    // the nonce count and cnonce as RFC 2617 has it. Any other qop (the
    // server offers only "auth"), or "auth" without nc or cnonce, proves nothing.
    bool ProvesPassword(const std::string& password, const std::string& method) const;

protected:
    // `lowerName` is the header name in lower case.
    SipCredentialsHeader(const char* lowerName, const char* noMechanismMessage)
        : m_lowerName(lowerName), m_noMechanismMessage(noMechanismMessage)
    {
    }
    ~SipCredentialsHeader() = default;

private:
    void SetParameter(const std::string& piece);

    const char* m_lowerName;
    const char* m_noMechanismMessage;

    std::string Scheme;
    std::string Username;
    std::string Realm;
    std::string Nonce;
    std::string Uri;
    std::string Response;
    std::string Algorithm;
    std::string Cnonce;
    std::string Opaque;
    std::string Qop;
    std::string Nc;
};

} // namespace zelmora
