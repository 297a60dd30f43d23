#pragma once

#include <string>

namespace zelmora {

// Station and ATA account passwords. They are stored as Base64 of the typed
// text, since the registrar needs them in clear for the digest check, and
// never shown in a grid.

inline constexpr int kAccountPasswordLength = 8;
// Characters that cannot be mistaken for one another when read off a screen:
// no 0, 1, i, l, o, I, L or O.
inline constexpr const char* kAccountPasswordAlphabet = "23456789abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ";
// What a grid cell shows instead of a password, whatever its length.
inline constexpr const char* kMaskedPassword = "********";

// A fresh password of 8 characters, each drawn uniformly from the alphabet
// with the kernel's random source.
std::string GenerateAccountPassword();

// The stored text of a password.
std::string EncodeAccountPassword(const std::string& password);
// The password of a stored text; empty when the text is not Base64.
std::string DecodeAccountPassword(const std::string& stored);

} // namespace zelmora
