/*
 * Formats gettid() as upper-case hex into a 24-byte buffer, ample for eight digits.
 */
#include "platform/ThreadIdText.h"

#include <cstdio>

#include <unistd.h>

namespace zelmora {

std::string CurrentThreadIdText()
{
    char text[24];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(gettid()));
    return text;
}

} // namespace zelmora
