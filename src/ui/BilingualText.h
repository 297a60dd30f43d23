#pragma once

#include <QString>

namespace zelmora {

// One fixed text of the window in both languages.
struct BilingualText {
    const char* English;
    const char* Chinese;

    // 1 Traditional Chinese, anything else English.
    QString In(int language) const { return QString::fromUtf8(language == 1 ? Chinese : English); }
};

} // namespace zelmora
