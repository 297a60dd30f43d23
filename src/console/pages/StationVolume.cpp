/*
 * Turns a stored volume text into a slider value and builds the set-volume caption in the page's
 * language.
 */
#include "console/pages/StationVolume.h"

#include "console/pages/PageText.h"

#include <algorithm>
#include <charconv>

namespace zelmora {

int VolumeFromStoredText(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too many digits count as the bound on the number's side, so "-99999999999999999999" gives 0;
    // "100" is clamped to 64, and "" or "12x" give 0.
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? kMinimumVolume : kMaximumVolume;
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return static_cast<int>(std::clamp<long long>(value, kMinimumVolume, kMaximumVolume));
}

std::string SetVolumeCaption(int volume, int language)
{
    constexpr PageText kSetVolume{"Setting Vol.(", "指定音量("};
    return kSetVolume.In(language) + std::to_string(volume) + "):";
}

} // namespace zelmora
