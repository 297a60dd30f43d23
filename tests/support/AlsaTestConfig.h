#pragma once

// Points ALSA at the test configuration in tests/fixtures (no sound card
// needed) before the first ALSA call of the test program.

#include "platform/AlsaAudioBackend.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zelmora::test {

inline void UseAlsaTestConfig()
{
    setenv("ALSA_CONFIG_PATH", ZELMORA_FIXTURES "/asound-test.conf", 1);
    setenv("ZELMORA_FIXTURES", ZELMORA_FIXTURES, 1);
}

inline int AlsaDeviceIndex(const std::string& name)
{
    const std::vector<AudioDeviceInfo> devices = AlsaAudioBackend::Instance().CaptureDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// The first samples of the signal that the "knownsignal" device captures.
inline std::vector<int16_t> KnownSignal(size_t count)
{
    std::ifstream file(ZELMORA_FIXTURES "/knownsignal.raw", std::ios::binary);
    std::vector<int16_t> samples(count);
    for (int16_t& sample : samples) {
        uint8_t bytes[2] = {};
        file.read(reinterpret_cast<char*>(bytes), 2);
        sample = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
    }
    return samples;
}

} // namespace zelmora::test
