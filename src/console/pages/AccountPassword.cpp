#include "console/pages/AccountPassword.h"

#include "platform/Base64.h"
#include "platform/RandomBytes.h"

#include <string_view>

namespace zelmora {

std::string GenerateAccountPassword()
{
    const std::string_view alphabet = kAccountPasswordAlphabet;
    // Bytes at or above the largest multiple of the alphabet's size are
    // drawn again, so every character is equally likely.
    const size_t limit = 256 - 256 % alphabet.size();
    std::string password;
    while (password.size() < kAccountPasswordLength) {
        for (unsigned char byte : RandomBytes(kAccountPasswordLength)) {
            if (byte < limit && password.size() < kAccountPasswordLength)
                password += alphabet[byte % alphabet.size()];
        }
    }
    return password;
}

std::string EncodeAccountPassword(const std::string& password)
{
    return Base64Encode(password);
}

std::string DecodeAccountPassword(const std::string& stored)
{
    return Base64Decode(stored).value_or(std::string());
}

} // namespace zelmora
