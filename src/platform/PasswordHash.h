#pragma once

#include <string>

namespace zelmora {

// Operator passwords are stored as a salted slow hash:
// "$pbkdf2-sha256$<iterations>$<salt Base64>$<hash Base64>" (PBKDF2-HMAC-SHA256).
// Files made before the hash was introduced hold the Base64 text of the
// password; no Base64 text can start with '$', so the two forms never mix up.
inline constexpr const char* kPasswordHashPrefix = "$pbkdf2-sha256$";
inline constexpr int kPasswordHashIterations = 600000;

enum class PasswordCheck {
    Mismatch,
    Match,       // the stored text is a hash of the password
    LegacyMatch, // the stored text is the old Base64 form of the password: store a hash instead
};

// A new hash text with a fresh random salt.
std::string MakePasswordHash(const std::string& password, int iterations = kPasswordHashIterations);
// Compares in constant time; a malformed hash text never matches.
PasswordCheck CheckPassword(const std::string& password, const std::string& stored);
bool IsPasswordHash(const std::string& stored);
// Compares two texts without revealing where they differ (only whether their lengths do).
bool ConstantTimeEquals(const std::string& left, const std::string& right);

} // namespace zelmora
