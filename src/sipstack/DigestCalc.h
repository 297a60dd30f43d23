#pragma once

// HTTP digest authentication with MD5 (RFC 2617), shared by the registrar
// workers, the call sessions and the PBX registration client. Every result is
// a digest text: 32 lower-case hexadecimal digits. The routines keep no state,
// so any number of threads may run them at once.

#include <string>

namespace zelmora {

// The session key HA1. "md5-sess" (any letter case) hashes the binary first
// hash again with the nonce and cnonce, as RFC 2617's sample code does; any
// other algorithm text, also "", gives the plain MD5 form.
std::string DigestCalcHA1(const std::string& algorithm, const std::string& userName, const std::string& realm,
                          const std::string& password, const std::string& nonce, const std::string& cnonce);

// The request digest. With an empty qop the nonce count and cnonce take no
// part; the entity hash counts only for qop "auth-int" (any letter case).
std::string DigestCalcResponse(const std::string& ha1, const std::string& nonce, const std::string& nonceCount,
                               const std::string& cnonce, const std::string& qop, const std::string& method,
                               const std::string& digestUri, const std::string& entityHash);

// The MD5 of the four texts joined by ":".
std::string DigestCalcNonce(const std::string& dateText, const std::string& timeText, const std::string& tickText,
                            const std::string& randomText);

// The value of a WWW-Authenticate or Proxy-Authenticate line: MD5 with qop
// "auth" offered, so that a client that knows qop counts its uses of the nonce
// and a copy of its request can be told from the next one; a client that
// ignores qop answers without it, as RFC 2069 has it. `stale` says that the
// credentials were right but their nonce is no longer taken.
std::string DigestChallenge(const std::string& realm, const std::string& nonce, bool stale);

// A fresh nonce for a 401 or 407 challenge, from the local day number, the
// milliseconds since local midnight, the monotonic millisecond count and a
// random number from the kernel, so that nonces cannot be foretold.
std::string NewDigestNonce();

} // namespace zelmora
