#pragma once

#include "console/pages/PageText.h"

namespace zelmora {

// A page's Save found "history.ini" unwritable; the record it edits stays as it was.
inline constexpr PageText kSettingsNotWritten{"The settings could not be written to history.ini.",
                                              "設定無法寫入 history.ini。"};

} // namespace zelmora
