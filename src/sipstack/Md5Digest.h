#pragma once

// MD5 (RFC 1321) through OpenSSL's EVP interface, for the digest credentials
// and the Via branch values.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zelmora {

using Md5Hash = std::array<uint8_t, 16>;

// The MD5 of the parts fed one after the other, with nothing between them.
// An empty part feeds nothing.
Md5Hash Md5Digest(std::initializer_list<std::string_view> parts);

// The 32 lower-case hexadecimal digits of a hash.
std::string Md5Text(const Md5Hash& hash);

} // namespace zelmora
