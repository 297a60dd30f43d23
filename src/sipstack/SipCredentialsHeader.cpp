/*
 * Reads one digest credentials line into named fields and checks a password against it. Parse
 * peels off the header name, takes the word before the first blank as the scheme, and passes each
 * comma-separated piece to SetParameter, which stores it through a table of member pointers.
 * ProvesPassword later rebuilds the digest from those fields.
 */
#include "sipstack/SipCredentialsHeader.h"

#include "runtime/TextHelpers.h"
#include "sipstack/DigestCalc.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipText.h"

namespace zelmora {

void SipCredentialsHeader::Parse(const std::string& line)
{
    std::string text = DropLineEnd(line);
    // A bare value (no matching name) is used as it stands.
    if (const auto value = ValueAfterHeaderName(text, m_lowerName))
        text = TrimText(*value);
    const TextSplit scheme = SplitFirst(text, ' ');
    // "Digest" alone, with no blank, has no parameters and is refused before any field changes.
    if (!scheme.found)
        throw SipParseError(m_noMechanismMessage);

    Scheme = TrimText(scheme.before);
    std::string rest = TrimText(scheme.after);
    while (!rest.empty()) {
        const TextSplit piece = SplitFirstOutsideQuotes(rest, ',');
        // For `Digest username="1001", realm="gw1"` the pieces are `username="1001"` and
        // `realm="gw1"`.
        SetParameter(TrimText(piece.before));
        rest = piece.after;
    }
}

void SipCredentialsHeader::SetParameter(const std::string& piece)
{
    const TextSplit pair = SplitFirst(piece, '=');
    // A piece without '=' is ignored.
    if (!pair.found)
        return;
    const std::string name = LowerCase(TrimText(pair.before));
    const std::string value = TrimmedWithoutQuotes(pair.after);
    static constexpr struct {
        const char* name;
        std::string SipCredentialsHeader::*field;
    } kParameters[] = {
        {"username", &SipCredentialsHeader::Username}, {"realm", &SipCredentialsHeader::Realm},
        {"nonce", &SipCredentialsHeader::Nonce},       {"uri", &SipCredentialsHeader::Uri},
        {"response", &SipCredentialsHeader::Response}, {"algorithm", &SipCredentialsHeader::Algorithm},
        {"cnonce", &SipCredentialsHeader::Cnonce},     {"opaque", &SipCredentialsHeader::Opaque},
        {"qop", &SipCredentialsHeader::Qop},           {"nc", &SipCredentialsHeader::Nc},
    };
    // A name not in the table is dropped; a name given twice keeps its last value.
    for (const auto& parameter : kParameters) {
        if (name == parameter.name)
            this->*parameter.field = value;
    }
}

bool SipCredentialsHeader::ProvesPassword(const std::string& password, const std::string& method) const
{
    const bool withQop = !Qop.empty();
    // A qop of "auth" needs both nc and cnonce, which take part in the digest.
    if (withQop && (LowerCase(Qop) != "auth" || Nc.empty() || Cnonce.empty()))
        return false;
    const std::string ha1 = DigestCalcHA1(Algorithm, Username, Realm, password, Nonce, Cnonce);
    // The computed response is compared with the received one as exact text, letter case included.
    return DigestCalcResponse(ha1, Nonce, Nc, Cnonce, Qop, method, Uri, "") == Response;
}

void SipCredentialsHeader::Clear()
{
    // The header name and failure message stay; only the parsed fields are emptied.
    for (std::string* field : {&Scheme, &Username, &Realm, &Nonce, &Uri, &Response, &Algorithm, &Cnonce, &Opaque,
                               &Qop, &Nc})
        field->clear();
}

} // namespace zelmora
