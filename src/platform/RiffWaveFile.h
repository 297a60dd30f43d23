#pragma once

#include <cstdint>
#include <fstream>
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
    // Reads the format record and finds the data chunk without reading its
    // sound, so a file of any length is judged at once; SoundBytes() then
    // counts the bytes of sound in the file. Sizes are taken as sox takes them,
    // so that a wave a program streamed to a pipe (its sizes left "unknown")
    // passes: the RIFF size is not used, and a data size past the end of the
    // file (0xFFFFFFFF, or sox's 0x7FFFF000) runs to the end of the file. False, with
    // Error() saying why, as for Load().
    bool LoadHeader(const std::string& path);

    const WaveFormat& Format() const { return m_format; }
    const std::vector<uint8_t>& Data() const { return m_data; }
    // The bytes of sound found by Load() or LoadHeader().
    uint64_t SoundBytes() const { return m_dataSize; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& reason);
    // Opens the file and checks that it starts with "RIFF"; gives the file's
    // size and the RIFF size its header declares.
    bool OpenRiff(const std::string& path, std::ifstream& file, uint64_t& fileSize, uint32_t& riffSize);
    // Walks the chunks from the form type up to `end`, reads the format record
    // and stops at the data chunk after it (m_dataOffset, m_dataSize). With
    // `streamed`, a data size past `end` runs to `end` instead of being refused.
    bool FindDataChunk(std::ifstream& file, uint64_t end, bool streamed);

    WaveFormat m_format;
    std::vector<uint8_t> m_data;
    uint64_t m_dataOffset = 0;
    uint64_t m_dataSize = 0;
    std::string m_error;
};

} // namespace zelmora
