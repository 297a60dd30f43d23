/*
 * Reads an Expires line into a signed number, keeping -1 for absent.
 */
#include "sipstack/SipExpiresHeader.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"
#include "sipstack/Sipapi.h"

namespace zelmora {

void SipExpiresHeader::Parse(const std::string& line)
{
    const std::string text = DropLineEnd(line);
    // A line without the "expires" name is taken whole as the value.
    const std::string value = ValueAfterHeaderName(text, "expires").value_or(text);
    Value = StrToInt(RemoveBlanks(TrimText(value)));
}

std::string SipExpiresHeader::GetText() const
{
    // A received "Expires: -1" also prints as "".
    return Value == -1 ? "" : std::to_string(Value);
}

} // namespace zelmora
