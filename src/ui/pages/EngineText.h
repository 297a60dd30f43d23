#pragma once

#include <QString>

#include <string>

namespace zelmora {

// A text from the engine (UTF-8) as the widgets show it.
inline QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace zelmora
