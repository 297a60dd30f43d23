#pragma once

#include <string>

namespace zelmora {

// One fixed text of a page in both languages.
struct PageText {
    const char* English;
    const char* Chinese;

    // 1 Traditional Chinese, anything else English.
    std::string In(int language) const { return language == 1 ? Chinese : English; }
    // The text with the detail (a database's or the system's own words) on a
    // second line, so a page never shows such words alone.
    std::string In(int language, const std::string& detail) const
    {
        return detail.empty() ? In(language) : In(language) + "\n" + detail;
    }
};

} // namespace zelmora
