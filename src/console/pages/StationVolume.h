#pragma once

#include <string>

namespace zelmora {

// A station's own broadcast volume, 0 to 64.
inline constexpr int kMinimumVolume = 0;
inline constexpr int kMaximumVolume = 64;
inline constexpr int kNewAccountVolume = 35;

// A stored volume as the slider shows it: empty or not a number is 0, a value
// outside 0 to 64 is the nearer bound.
int VolumeFromStoredText(const std::string& text);

// The set-volume caption: "Setting Vol.(35):" / "指定音量(35):".
std::string SetVolumeCaption(int volume, int language);

} // namespace zelmora
