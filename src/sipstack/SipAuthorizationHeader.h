#pragma once

#include "sipstack/SipCredentialsHeader.h"

namespace zelmora {

// The credentials of one Authorization header line.
class SipAuthorizationHeader final : public SipCredentialsHeader {
public:
    SipAuthorizationHeader();
};

} // namespace zelmora
