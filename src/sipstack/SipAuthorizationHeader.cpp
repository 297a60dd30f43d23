/*
 * Binds the shared credentials reader to the Authorization name and failure text.
 */
#include "sipstack/SipAuthorizationHeader.h"

namespace zelmora {

SipAuthorizationHeader::SipAuthorizationHeader()
    : SipCredentialsHeader("authorization", "No Authentication Mechanisms for Authorization.")
{
}

} // namespace zelmora
