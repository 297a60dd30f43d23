#pragma once

#include "config/SettingsRecords.h"

#include <optional>
#include <string>

namespace zelmora {

// The PBX registration state as the PBX page's label `spSkinLabel25` shows it,
// written on every 400 ms tick while that page is shown.
struct PbxLabelText {
    enum class Colour { Black, Olive, Green, Red };

    Colour FontColour = Colour::Black;
    // The text in the language; none for a language other than English (0) and
    // Chinese (1): then only the colour changes.
    std::optional<std::string> Text;

    // None for a state outside the four: the label keeps what it shows.
    static std::optional<PbxLabelText> For(const PBX_INFO& pbx, int language);
};

} // namespace zelmora
