/*
 * Computes MD5 through OpenSSL's EVP interface, feeding each part in turn into one context, and
 * turns the 16-byte result into hex text.
 */
#include "sipstack/Md5Digest.h"

#include "runtime/TextHelpers.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace zelmora {

Md5Hash Md5Digest(std::initializer_list<std::string_view> parts)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1;
    for (const std::string_view part : parts) {
        // After the first failed step no more parts are fed, and the error surfaces in the check
        // after the loop.
        if (ok && !part.empty())
            ok = EVP_DigestUpdate(context.get(), part.data(), part.size()) == 1;
    }
    Md5Hash hash{};
    unsigned int length = 0;
    // Any failure, or a length other than 16, throws, so no partial hash is returned.
    if (!ok || EVP_DigestFinal_ex(context.get(), hash.data(), &length) != 1 || length != hash.size())
        throw std::runtime_error("MD5 digest failed.");
    return hash;
}

std::string Md5Text(const Md5Hash& hash)
{
    return BinToHex(hash.data(), static_cast<int>(hash.size()));
}

} // namespace zelmora
