/*
 * Parses a RIFF wave file from little-endian bytes. OpenRiff resets the state and reads the
 * 12-byte header; FindDataChunk then walks the sub-chunks from offset 12, takes the first "fmt "
 * record and stops at the first "data" chunk after it. Load bounds that walk by the RIFF size in
 * the header and reads the sound into memory; LoadHeader bounds it by the file size and reads no
 * sound. Every failure goes through Fail, which clears the results, so a failed object holds no
 * half-read values.
 */
#include "platform/RiffWaveFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zelmora {

namespace {

constexpr uint32_t kRiffHeaderSize = 12; // "RIFF", its size, the form type
constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kFormatRecordSize = 16;

uint16_t ReadUint16(const uint8_t* bytes)
{
    // Little-endian: the bytes {0x01, 0x02} give 0x0201.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t ReadUint32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool ReadAt(std::ifstream& file, uint64_t offset, uint8_t* target, uint32_t length)
{
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(target), length);
    // A read that ends short sets eof and fail, so a truncated file gives false rather than
    // partial bytes.
    return file.good();
}

} // namespace

bool RiffWaveFile::Fail(const std::string& reason)
{
    m_format = WaveFormat{};
    m_data.clear();
    m_dataOffset = 0;
    m_dataSize = 0;
    m_error = reason;
    return false;
}

bool RiffWaveFile::HasWaveHeader(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    char header[12] = {};
    // A file shorter than 12 bytes fails the read, so it is refused before any comparison.
    return file.read(header, sizeof header) && std::memcmp(header, "RIFF", 4) == 0
           && std::memcmp(header + 8, "WAVE", 4) == 0;
}

bool RiffWaveFile::OpenRiff(const std::string& path, std::ifstream& file, uint64_t& fileSize, uint32_t& riffSize)
{
    // Clears the results of an earlier file when the object is reused.
    m_format = WaveFormat{};
    m_data.clear();
    m_dataOffset = 0;
    m_dataSize = 0;
    m_error.clear();

    file.open(path, std::ios::binary | std::ios::ate);
    if (!file)
        return Fail("cannot open " + path);
    fileSize = static_cast<uint64_t>(file.tellg());
    uint8_t header[kRiffHeaderSize];
    if (fileSize < sizeof header || !ReadAt(file, 0, header, sizeof header))
        return Fail("file too short for a RIFF header");
    if (std::memcmp(header, "RIFF", 4) != 0)
        return Fail("not a RIFF file");
    riffSize = ReadUint32(header + 4);
    return true;
}

bool RiffWaveFile::Load(const std::string& path)
{
    std::ifstream file;
    uint64_t fileSize = 0;
    uint32_t riffSize = 0;
    if (!OpenRiff(path, file, fileSize, riffSize))
        return false;
    // The RIFF chunk's size counts its form type and every sub-chunk.
    const uint64_t riffEnd = kChunkHeaderSize + uint64_t{riffSize};
    // A riffEnd below 12 means a declared size under 4, which is too small even for the form type.
    if (riffEnd > fileSize || riffEnd < kRiffHeaderSize)
        return Fail("RIFF chunk size runs past the end of the file");
    if (!FindDataChunk(file, riffEnd, false))
        return false;
    m_data.resize(m_dataSize);
    if (m_dataSize > 0 && !ReadAt(file, m_dataOffset, m_data.data(), static_cast<uint32_t>(m_dataSize)))
        return Fail("cannot read data chunk");
    return true;
}

bool RiffWaveFile::LoadHeader(const std::string& path)
{
    std::ifstream file;
    uint64_t fileSize = 0;
    uint32_t riffSize = 0;
    return OpenRiff(path, file, fileSize, riffSize) && FindDataChunk(file, fileSize, true);
}

bool RiffWaveFile::FindDataChunk(std::ifstream& file, uint64_t end, bool streamed)
{
    bool formatFound = false;
    uint64_t offset = kRiffHeaderSize;
    while (offset + kChunkHeaderSize <= end) {
        uint8_t chunk[kChunkHeaderSize];
        if (!ReadAt(file, offset, chunk, kChunkHeaderSize))
            return Fail("cannot read chunk header");
        const uint32_t size = ReadUint32(chunk + 4);
        const uint64_t body = offset + kChunkHeaderSize;
        // A "data" chunk that comes before the format chunk is not taken; it is skipped like any
        // unknown chunk.
        const bool isData = formatFound && std::memcmp(chunk, "data", 4) == 0;
        // In streamed mode, a data size of 0xFFFFFFFF at body 44 of a 1000-byte file passes this
        // check and becomes 956 bytes below.
        if (body + size > end && !(isData && streamed))
            return Fail("chunk size runs past the end of the RIFF chunk");

        // Only the first "fmt " chunk is read; any later ones fall through and are skipped.
        if (!formatFound && std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < kFormatRecordSize)
                return Fail("format chunk too short");
            uint8_t record[kFormatRecordSize];
            if (!ReadAt(file, body, record, kFormatRecordSize))
                return Fail("cannot read format chunk");
            m_format.FormatTag = ReadUint16(record);
            m_format.Channels = ReadUint16(record + 2);
            m_format.SamplesPerSec = ReadUint32(record + 4);
            m_format.AvgBytesPerSec = ReadUint32(record + 8);
            m_format.BlockAlign = ReadUint16(record + 12);
            m_format.BitsPerSample = ReadUint16(record + 14);
            formatFound = true;
        } else if (isData) {
            m_dataOffset = body;
            m_dataSize = std::min<uint64_t>(size, end - body);
            return true;
        }
        // Chunks are word-aligned: an odd size is followed by one pad byte.
        offset = body + size + (size & 1u);
    }
    return Fail(formatFound ? "no data chunk" : "no format chunk");
}

} // namespace zelmora
