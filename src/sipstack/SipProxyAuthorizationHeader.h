#pragma once

#include "sipstack/SipCredentialsHeader.h"

namespace zelmora {

// The credentials of one Proxy-Authorization header line.
class SipProxyAuthorizationHeader final : public SipCredentialsHeader {
public:
    SipProxyAuthorizationHeader();
};

} // namespace zelmora
