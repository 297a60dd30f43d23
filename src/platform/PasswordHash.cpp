#include "platform/PasswordHash.h"

#include "platform/Base64.h"
#include "platform/RandomBytes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace zelmora {
namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// A stored count beyond this is taken for a damaged text: checking it would stall the login for minutes.
constexpr int kMostIterations = 10000000;

std::string Pbkdf2(const std::string& password, const std::string& salt, int iterations, size_t length)
{
    std::string out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(length),
                          reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        throw std::runtime_error("PKCS5_PBKDF2_HMAC failed");
    return out;
}

struct HashText {
    int iterations = 0;
    std::string salt;
    std::string hash;
};

std::optional<HashText> ParseHashText(const std::string& stored)
{
    if (!IsPasswordHash(stored))
        return std::nullopt;
    const std::string_view rest = std::string_view(stored).substr(std::string_view(kPasswordHashPrefix).size());
    const size_t first = rest.find('$');
    if (first == std::string_view::npos)
        return std::nullopt;
    const size_t second = rest.find('$', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    HashText text;
    const std::string_view count = rest.substr(0, first);
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), text.iterations);
    if (error != std::errc() || end != count.data() + count.size() || text.iterations < 1
        || text.iterations > kMostIterations)
        return std::nullopt;
    const auto salt = Base64Decode(std::string(rest.substr(first + 1, second - first - 1)));
    const auto hash = Base64Decode(std::string(rest.substr(second + 1)));
    if (!salt || !hash || salt->empty() || hash->empty())
        return std::nullopt;
    text.salt = *salt;
    text.hash = *hash;
    return text;
}

} // namespace

std::string MakePasswordHash(const std::string& password, int iterations)
{
    const std::string salt = RandomBytes(kSaltBytes);
    return kPasswordHashPrefix + std::to_string(iterations) + "$" + Base64Encode(salt) + "$"
           + Base64Encode(Pbkdf2(password, salt, iterations, kHashBytes));
}

PasswordCheck CheckPassword(const std::string& password, const std::string& stored)
{
    if (!IsPasswordHash(stored))
        return ConstantTimeEquals(Base64Encode(password), stored) ? PasswordCheck::LegacyMatch : PasswordCheck::Mismatch;
    const std::optional<HashText> text = ParseHashText(stored);
    if (!text)
        return PasswordCheck::Mismatch;
    return ConstantTimeEquals(Pbkdf2(password, text->salt, text->iterations, text->hash.size()), text->hash)
               ? PasswordCheck::Match
               : PasswordCheck::Mismatch;
}

bool IsPasswordHash(const std::string& stored)
{
    return stored.starts_with(kPasswordHashPrefix);
}

bool ConstantTimeEquals(const std::string& left, const std::string& right)
{
    return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

} // namespace zelmora
