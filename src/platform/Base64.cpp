/*
 * Encodes and decodes standard Base64. Encoding packs each three bytes into a 24-bit group that is
 * read as four 6-bit indices into kAlphabet. Decoding shifts each character's 6-bit value into an
 * accumulator and takes out a byte whenever eight bits are ready.
 */
#include "platform/Base64.h"

#include <cstdint>

namespace zelmora {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string Base64Encode(const std::string& bytes)
{
    std::string out;
    // Four characters per started group of three bytes, e.g. 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t group = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8
                               | static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += kAlphabet[group >> 6 & 63];
        out += kAlphabet[group & 63];
    }
    // With one byte left, e.g. "M", this gives two characters and "=="; with two bytes left, it
    // gives three characters and one '='.
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (rest == 2)
            group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(const std::string& text)
{
    std::string out;
    uint32_t group = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = ValueOf(c);
        // Any character after a '=' ends decoding with nullopt.
        if (value < 0 || padding > 0)
            return std::nullopt;
        group = (group << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(group >> bits & 0xFF);
        }
    }
    // Fewer than six leftover bits are the zero bits under the padding. Six or more mean a lone
    // character: e.g. five characters give 30 bits, which make three bytes with 6 bits left.
    if (padding > 2 || bits >= 6)
        return std::nullopt;
    return out;
}

} // namespace zelmora
