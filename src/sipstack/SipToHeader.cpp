/*
 * Writes a To header line from the fields SipAddressHeader parsed; kToNames gives the base class
 * the To names and failure texts.
 */
#include "sipstack/SipToHeader.h"

namespace zelmora {

namespace {

constexpr SipAddressHeaderNames kToNames = {"to", "t", "Unavailable To Value.", "Unavailable To uri."};

} // namespace

SipToHeader::SipToHeader() : SipAddressHeader(kToNames) {}

std::string SipToHeader::BuildValue() const
{
    std::string value = Compact ? "t: " : "To: ";
    if (!DisplayName.empty())
        value += Quoted ? "\"" + DisplayName + "\" " : DisplayName + " ";
    value += Uri.GetRawText();
    if (!Tag.empty())
        value += ";tag=" + Tag;
    // Empty parameters are skipped, so no bare ";" is written.
    for (const std::string& param : Params)
        if (!param.empty())
            value += ";" + param;
    return value;
}

} // namespace zelmora
