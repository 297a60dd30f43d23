/*
 * Builds and checks RFC 2617 digest values: HA1, the request digest, nonces and the challenge
 * text. Each routine hashes its texts joined by ":" with Md5Digest and returns Md5Text's hex form.
 * A server issues NewDigestNonce inside a DigestChallenge, and then recomputes DigestCalcHA1 and
 * DigestCalcResponse to compare with a client's answer.
 */
#include "sipstack/DigestCalc.h"

#include "platform/DateTimeText.h"
#include "platform/RandomBytes.h"
#include "platform/TickCount.h"
#include "sipstack/Md5Digest.h"
#include "sipstack/SipText.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelmora {
namespace {

std::string_view AsText(const Md5Hash& hash)
{
    // Views the 16 raw bytes, not their hex digits, so md5-sess rehashes the binary first hash.
    return {reinterpret_cast<const char*>(hash.data()), hash.size()};
}

uint64_t RandomNumber()
{
    // Eight random bytes are copied into the integer; memcpy avoids alignment and aliasing trouble
    // with the string's buffer.
    const std::string bytes = RandomBytes(sizeof(uint64_t));
    uint64_t number = 0;
    std::memcpy(&number, bytes.data(), sizeof number);
    return number;
}

} // namespace

std::string DigestCalcHA1(const std::string& algorithm, const std::string& userName, const std::string& realm,
                          const std::string& password, const std::string& nonce, const std::string& cnonce)
{
    Md5Hash hash = Md5Digest({userName, ":", realm, ":", password});
    if (LowerCase(algorithm) == "md5-sess")
        hash = Md5Digest({AsText(hash), ":", nonce, ":", cnonce});
    return Md5Text(hash);
}

std::string DigestCalcResponse(const std::string& ha1, const std::string& nonce, const std::string& nonceCount,
                               const std::string& cnonce, const std::string& qop, const std::string& method,
                               const std::string& digestUri, const std::string& entityHash)
{
    // Only "auth-int" adds the entity hash to HA2; "auth", "" or any other qop hashes just method
    // and URI.
    const std::string ha2 = LowerCase(qop) == "auth-int"
                                ? Md5Text(Md5Digest({method, ":", digestUri, ":", entityHash}))
                                : Md5Text(Md5Digest({method, ":", digestUri}));
    // Without qop this is the RFC 2069 form, HA1:nonce:HA2.
    if (qop.empty())
        return Md5Text(Md5Digest({ha1, ":", nonce, ":", ha2}));
    return Md5Text(Md5Digest({ha1, ":", nonce, ":", nonceCount, ":", cnonce, ":", qop, ":", ha2}));
}

std::string DigestCalcNonce(const std::string& dateText, const std::string& timeText, const std::string& tickText,
                            const std::string& randomText)
{
    return Md5Text(Md5Digest({dateText, ":", timeText, ":", tickText, ":", randomText}));
}

std::string DigestChallenge(const std::string& realm, const std::string& nonce, bool stale)
{
    // For realm "x", nonce "n" and stale set, this gives: Digest realm="x", nonce="n", qop="auth",
    // stale=true, algorithm=MD5.
    return "Digest realm=\"" + realm + "\", nonce=\"" + nonce + "\", qop=\"auth\"" + (stale ? ", stale=true" : "") +
           ", algorithm=MD5";
}

std::string NewDigestNonce()
{
    const LocalDayCount now = DaysSince1899(std::chrono::system_clock::now());
    const auto millisecondsToday = std::chrono::duration_cast<std::chrono::milliseconds>(now.sinceMidnight).count();
    // Truncation to 32 bits may wrap, which only changes a hash input.
    const auto tickMs = static_cast<int32_t>(MonotonicMicroseconds() / 1000);
    // The day count is offset by kSerialDayOf1899 before it becomes text.
    return DigestCalcNonce(std::to_string(now.days + kSerialDayOf1899), std::to_string(millisecondsToday),
                           std::to_string(tickMs), std::to_string(RandomNumber()));
}

} // namespace zelmora
