#pragma once

#include <string>

namespace zelmora {

// One fixed text of a page in both languages.
struct PageText {
    const char* English;
    const char* Chinese;

    // 1 Traditional Chinese, anything else English.
    std::string In(int language) const { return language == 1 ? Chinese : English; }
};

} // namespace zelmora
