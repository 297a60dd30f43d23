#pragma once

#include "sipstack/SipAddressHeader.h"

namespace zelmora {

// One From header line. Failure texts: "Unavailable From Value.", "Unavailable From uri.".
class SipFromHeader : public SipAddressHeader {
public:
    SipFromHeader();

    // The user part of the URI: the caller's account.
    const std::string& GetUser() const { return Uri.GetUser(); }
};

} // namespace zelmora
