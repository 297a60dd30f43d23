#include "platform/PasswordHash.h"

#include "platform/Base64.h"
#include "platform/RandomBytes.h"

// SHA256_CTX is a plain structure that can be copied; OpenSSL 3 keeps it, marked deprecated in favour of EVP.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zelmora {
namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// A stored count beyond this is taken for a damaged text: checking it would stall the login for minutes.
constexpr int kMostIterations = 10000000;

// The two padded-key states of HMAC-SHA256 (RFC 2104), hashed once per password.
struct HmacKeyStates {
    SHA256_CTX inner;
    SHA256_CTX outer;
};

HmacKeyStates MakeHmacKeyStates(const std::string& key)
{
    std::array<unsigned char, SHA256_CBLOCK> block{};
    if (key.size() > block.size())
        SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block.data());
    else
        std::copy(key.begin(), key.end(), block.begin());
    std::array<unsigned char, SHA256_CBLOCK> pad{};
    HmacKeyStates states{};
    for (size_t i = 0; i < block.size(); ++i)
        pad[i] = block[i] ^ 0x36;
    SHA256_Init(&states.inner);
    SHA256_Update(&states.inner, pad.data(), pad.size());
    for (size_t i = 0; i < block.size(); ++i)
        pad[i] = block[i] ^ 0x5c;
    SHA256_Init(&states.outer);
    SHA256_Update(&states.outer, pad.data(), pad.size());
    OPENSSL_cleanse(block.data(), block.size());
    OPENSSL_cleanse(pad.data(), pad.size());
    return states;
}

// `out` may be `data`: the message is read before the digest is written.
void Hmac(const HmacKeyStates& key, const unsigned char* data, size_t size, unsigned char* out)
{
    SHA256_CTX context = key.inner;
    SHA256_Update(&context, data, size);
    SHA256_Final(out, &context);
    context = key.outer;
    SHA256_Update(&context, out, SHA256_DIGEST_LENGTH);
    SHA256_Final(out, &context);
}

// PBKDF2-HMAC-SHA256 (RFC 8018). OpenSSL's own PKCS5_PBKDF2_HMAC allocates a fresh HMAC context for every one of
// the hundreds of thousands of rounds; here the padded-key states are copied on the stack instead. The bytes are
// the same, and the memory checkers the tests run under no longer turn each hash into seconds of allocations.
std::string Pbkdf2(const std::string& password, const std::string& salt, int iterations, size_t length)
{
    HmacKeyStates key = MakeHmacKeyStates(password);
    std::string out;
    // A digest as four words: the rounds' exclusive-or takes four steps instead of thirty-two.
    using Digest = std::array<uint64_t, SHA256_DIGEST_LENGTH / sizeof(uint64_t)>;
    for (uint32_t blockNumber = 1; out.size() < length; ++blockNumber) {
        std::string first = salt;
        for (int shift = 24; shift >= 0; shift -= 8)
            first.push_back(static_cast<char>((blockNumber >> shift) & 0xff));
        Digest round{};
        auto* roundBytes = reinterpret_cast<unsigned char*>(round.data());
        Hmac(key, reinterpret_cast<const unsigned char*>(first.data()), first.size(), roundBytes);
        Digest block = round;
        for (int i = 1; i < iterations; ++i) {
            Hmac(key, roundBytes, SHA256_DIGEST_LENGTH, roundBytes);
            for (size_t j = 0; j < block.size(); ++j)
                block[j] ^= round[j];
        }
        out.append(reinterpret_cast<const char*>(block.data()), std::min(sizeof block, length - out.size()));
        OPENSSL_cleanse(round.data(), sizeof round);
        OPENSSL_cleanse(block.data(), sizeof block);
    }
    OPENSSL_cleanse(&key, sizeof key);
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
