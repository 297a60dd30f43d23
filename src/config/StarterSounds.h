#pragma once

#include <string>
#include <vector>

namespace zelmora {

// A new installation has no recordings: the voice menu would be silent and an
// alarm left at its default sound could not play. These are made for it, in
// the "Music" folder of the program's folder, as 8 kHz mono 16-bit waves:
// the six voice-menu prompts in English ("-0") and Chinese ("-1"), spoken by
// espeak-ng, and the default earthquake alarm, a siren made by sox. A file
// that is there, recorded by the operator or made before, is never replaced.
struct StarterSoundsReport {
    std::vector<std::string> Made;   // paths of the files made now
    std::vector<std::string> Failed; // "path: reason" of each file that could not be made
};

StarterSoundsReport MakeMissingStarterSounds(const std::string& programFolder,
                                             const std::string& speechProgram = "espeak-ng",
                                             const std::string& soxProgram = "sox");

} // namespace zelmora
