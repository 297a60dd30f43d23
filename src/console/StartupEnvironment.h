#pragma once

#include "platform/OpenFileLimit.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelmora {

class AudioBackend;

// What start-up takes from outside the console core: the program's version,
// the operator's system language, the sound system, the command line and
// the clocks. Tests hand in their own.
struct StartupEnvironment {
    std::string Version;
    bool SystemLanguageChinese = false; // the automatic language choice
    AudioBackend* Audio = nullptr;      // null: ALSA
    std::vector<std::string> Arguments; // the command line without the program's name
    std::function<std::chrono::system_clock::time_point()> Clock = std::chrono::system_clock::now;
    bool SntpAllowed = true;            // false keeps the clock synchronisation from starting (tests)
    // Raises the soft limit of open files to the hard one and returns it; tests hand in a limit of their own.
    std::function<uint64_t()> OpenFileLimit = RaiseOpenFileLimit;
    // The first caller and station-leg RTP ports; 0 keeps 13000 and 13050.
    // Tests that run whole windows side by side give each its own block.
    int CallerRtpPortBase = 0;
    int CalledRtpPortBase = 0;
    // How long the schema upgrades wait in all for "Config.a" while another program holds it.
    std::chrono::milliseconds ConfigFileWait = std::chrono::minutes(5);
    // Whether a termination signal has come: a wait of stage one ends at once. Empty: never.
    std::function<bool()> StopRequested;
};

// How stage one ended.
enum class StageOneResult {
    Passed,
    NoSoundCard,   // the default capture device does not open
    NoConfigFile,  // "Config.a" is missing
    UpgradeFailed, // a schema upgrade failed
    ConfigFileLocked, // another program held "Config.a" past the wait while an upgrade needed it
    Stopped,       // a termination signal came while stage one waited: the program ends, nothing failed
    TooFewOpenFiles, // the limit of open files is below what the engine holds (ConsoleCore::GetOpenFileShortage)
};

} // namespace zelmora
