// What the pages' sound-file check costs on a large wave file: the check
// reads the header only, where loading the file reads its whole data chunk.
// Run each form in its own process under /usr/bin/time -v for the peak RSS.
//
//   sound_file_check_bench <wave file> [check|load]     (default check)
//
// A missing file is first made: 300 MB of 16-bit mono sound behind a
// 44-byte header, written in 1 MB blocks.

#include "console/pages/SaveChecks.h"
#include "platform/RiffWaveFile.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zelmora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kDataBytes = 300u * 1024 * 1024;

void PutUint(std::ofstream& file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file.put(static_cast<char>(value >> (8 * i)));
}

void MakeWave(const std::string& path)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write("RIFF", 4);
    PutUint(file, 36 + kDataBytes, 4);
    file.write("WAVEfmt ", 8);
    PutUint(file, 16, 4);
    PutUint(file, 1, 2);     // PCM
    PutUint(file, 1, 2);     // mono
    PutUint(file, 8000, 4);  // samples a second
    PutUint(file, 16000, 4); // bytes a second
    PutUint(file, 2, 2);     // block
    PutUint(file, 16, 2);    // bits
    file.write("data", 4);
    PutUint(file, kDataBytes, 4);
    const std::vector<char> block(1024 * 1024, 0x11);
    for (uint32_t written = 0; written < kDataBytes; written += static_cast<uint32_t>(block.size()))
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <wave file> [check|load]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string form = argc > 2 ? argv[2] : "check";
    if (!std::filesystem::exists(path))
        MakeWave(path);

    const Clock::time_point start = Clock::now();
    bool passed = false;
    if (form == "load") {
        RiffWaveFile wave;
        passed = wave.Load(path) && !wave.Data().empty();
    } else {
        passed = FailedSoundFileCheck({path}, 0).empty();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::printf("%s of %s: %s in %.3f ms\n", form.c_str(), path.c_str(), passed ? "passed" : "refused",
                static_cast<double>(elapsed.count()) / 1000.0);
    return passed ? 0 : 1;
}
