#pragma once

// Builds RIFF wave files byte by byte, so that tests can make well-formed and
// broken files alike.

#include "support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zelmora::test {

inline void AppendUint16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendUint32(std::vector<uint8_t>& bytes, uint32_t value)
{
    AppendUint16(bytes, value & 0xFFFF);
    AppendUint16(bytes, value >> 16);
}

// One chunk: its four-character id, a size (the body's unless given), the
// body and, for an odd size, the pad byte.
inline void AppendChunk(std::vector<uint8_t>& bytes, const std::string& id, const std::vector<uint8_t>& body,
                        int64_t declaredSize = -1)
{
    bytes.insert(bytes.end(), id.begin(), id.end());
    AppendUint32(bytes, declaredSize >= 0 ? static_cast<uint32_t>(declaredSize) : static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        bytes.push_back(0);
}

inline std::vector<uint8_t> FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> body;
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    AppendUint16(body, tag);
    AppendUint16(body, channels);
    AppendUint32(body, rate);
    AppendUint32(body, rate * blockAlign);
    AppendUint16(body, blockAlign);
    AppendUint16(body, bits);
    return body;
}

// Wraps sub-chunks in a RIFF WAVE chunk whose size is right.
inline std::vector<uint8_t> RiffWave(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> bytes{'R', 'I', 'F', 'F'};
    AppendUint32(bytes, static_cast<uint32_t>(4 + chunks.size()));
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E'});
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    return bytes;
}

// A well-formed 8 kHz 16-bit mono file holding `samples`.
inline std::vector<uint8_t> PcmWave(const std::vector<int16_t>& samples,
                                    std::vector<uint8_t> format = FormatBody(1, 1, 8000, 16))
{
    std::vector<uint8_t> data;
    for (int16_t sample : samples)
        AppendUint16(data, static_cast<uint16_t>(sample));
    std::vector<uint8_t> chunks;
    AppendChunk(chunks, "fmt ", format);
    AppendChunk(chunks, "data", data);
    return RiffWave(chunks);
}

// The wave with its RIFF and data sizes replaced, as a program streaming its
// output to a pipe leaves them "unknown": sox writes 0x7FFFF024 and 0x7FFFF000,
// ffmpeg 0xFFFFFFFF for both.
inline std::vector<uint8_t> WithStreamedSizes(std::vector<uint8_t> wave, uint32_t riffSize, uint32_t dataSize)
{
    const auto setAt = [&wave](size_t offset, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            wave[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    setAt(4, riffSize);
    const std::string data = "data";
    const auto chunk = std::search(wave.begin() + 12, wave.end(), data.begin(), data.end());
    setAt(static_cast<size_t>(chunk - wave.begin()) + 4, dataSize);
    return wave;
}

// Writes the bytes to `name` in a folder of this test process's own, so that
// test programs running side by side never share a file.
inline std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    static const TempFolder folder;
    const std::string path = folder.File(name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace zelmora::test
