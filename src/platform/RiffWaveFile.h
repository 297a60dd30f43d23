#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

// The format record of a wave file's "fmt " chunk.
struct WaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

// Reads a RIFF wave file: the format record of its "fmt " chunk and the bytes
// of the "data" chunk that follows it. Every size in the file is checked
// against the bytes really there, so a short or lying file is refused instead
// of being read past its end.
class RiffWaveFile {
public:
    // False, with Error() saying why, when the file cannot be read, is not a
    // RIFF file, lacks either chunk, or a size runs past its parent chunk.
    bool Load(const std::string& path);
    // True when `path` is a regular file that starts as a wave file does:
    // "RIFF", the chunk size, "WAVE". Reads those 12 bytes only.
    static bool HasWaveHeader(const std::string& path);

    const WaveFormat& Format() const { return m_format; }
    const std::vector<uint8_t>& Data() const { return m_data; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& reason);

    WaveFormat m_format;
    std::vector<uint8_t> m_data;
    std::string m_error;
};

} // namespace zelmora
