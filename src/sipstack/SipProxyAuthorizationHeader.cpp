/*
 * Binds the shared credentials reader to the Proxy-Authorization name and failure text.
 */
#include "sipstack/SipProxyAuthorizationHeader.h"

namespace zelmora {

SipProxyAuthorizationHeader::SipProxyAuthorizationHeader()
    : SipCredentialsHeader("proxy-authorization", "No Authentication Mechanisms for Proxy-Authorization.")
{
}

} // namespace zelmora
