/*
 * Fills strings from the kernel's getrandom source, and formats sixteen such bytes as braced
 * upper-case hex groups of 8-4-4-4-12 digits.
 */
#include "platform/RandomBytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace zelmora {

std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so the loop resumes at the first unfilled byte; a
    // count of 0 returns an empty string without any call.
    while (filled < count) {
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

std::string RandomGuidText()
{
    const std::string bytes = RandomBytes(16);
    std::string text = "{";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bytes[i]));
        text += hex;
    }
    return text + "}";
}

} // namespace zelmora
