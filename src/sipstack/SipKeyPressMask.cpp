#include "sipstack/SipKeyPressMask.h"

#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"

#include <algorithm>

namespace zelmora {
namespace {

enum class KeyBody { None, DtmfRelay, Dtmf };

// Read more widely than the session reads it (any letter case, parameters
// after ';'), so that no body the session might take a key from is missed.
KeyBody KeyBodyOf(const std::string& contentType)
{
    const std::string type = LowerCase(TrimText(SplitFirst(contentType, ';').before));
    if (type == "application/dtmf-relay")
        return KeyBody::DtmfRelay;
    if (type == "application/dtmf")
        return KeyBody::Dtmf;
    return KeyBody::None;
}

void MaskKeys(std::string& text, size_t from, size_t to)
{
    for (size_t at = from; at < to; ++at) {
        if (text[at] != '#' && text[at] != ' ' && text[at] != '\t')
            text[at] = '*';
    }
}

// Where the line after the one ending at `end` begins: a line ends at CR LF, CR or LF.
size_t NextLineStart(const std::string& text, size_t end)
{
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

// A dtmf-relay body names its key in its Signal line; a dtmf body is the key.
void MaskBodyLine(std::string& text, size_t start, size_t end, KeyBody body)
{
    if (body == KeyBody::Dtmf) {
        MaskKeys(text, start, end);
        return;
    }
    const size_t equals = text.find('=', start);
    if (equals < end &&
        LowerCase(TrimText(text.substr(start, equals - start))) == "signal")
        MaskKeys(text, equals + 1, end);
}

} // namespace

std::string MaskInfoKeyPresses(const std::string& text)
{
    if (!text.starts_with("INFO "))
        return text;
    std::string masked = text;
    KeyBody body = KeyBody::None;
    bool inBody = false;
    for (size_t start = 0; start < masked.size();) {
        const size_t end = std::min(masked.find_first_of("\r\n", start), masked.size());
        const std::string line = masked.substr(start, end - start);
        if (inBody && body == KeyBody::None)
            break;
        if (inBody) {
            MaskBodyLine(masked, start, end, body);
        } else if (line.empty()) {
            inBody = true;
        } else if (auto value = ValueAfterHeaderName(line, "content-type")) {
            body = KeyBodyOf(*value);
        } else if (auto compact = ValueAfterHeaderName(line, "c")) {
            body = KeyBodyOf(*compact);
        }
        start = NextLineStart(masked, end);
    }
    return masked;
}

} // namespace zelmora
