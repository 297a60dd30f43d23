/*
 * Gives the shared address parser the From names and failure texts.
 */
#include "sipstack/SipFromHeader.h"

namespace zelmora {

namespace {

// The names are lower case because ReadHeaderName compares a lower-cased name.
constexpr SipAddressHeaderNames kFromNames = {"from", "f", "Unavailable From Value.", "Unavailable From uri."};

} // namespace

SipFromHeader::SipFromHeader() : SipAddressHeader(kFromNames) {}

} // namespace zelmora
