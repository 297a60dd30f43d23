/*
 * Reads and writes a settings file of "[section]" and "key=value" lines by loading it afresh into
 * a vector of lines on every call. Reads find the first matching section and key, comparing ASCII
 * case-insensitively, and return trimmed values. Each write runs under one process-wide lock: it
 * loads the lines, edits the vector and passes it to ReplaceFile, which writes a temporary file
 * beside the original and renames it over it. Keys are percent-encoded on write and compared in
 * encoded form, so every lookup encodes the caller's key first. A file that cannot be read loads
 * as no lines, so the first write creates it.
 */
#include "config/IniFile.h"

#include "runtime/TextHelpers.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmora {

namespace {

// One lock for every writer of every settings file of the process.
std::mutex& WriterLock()
{
    // A function-local static is built on first use and shared by every caller, so writes from all
    // IniFile objects go through this one mutex.
    static std::mutex lock;
    return lock;
}

// Means "not found" for a line index; a vector of lines cannot reach this index.
constexpr size_t kNone = static_cast<size_t>(-1);

// Only ASCII letters are folded, so UTF-8 bytes and the locale never affect a match.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}


// Each escaped byte becomes '%' and two upper-case hex digits, high nibble first: "a=b" becomes
// "a%3Db" and " x" becomes "%20x". Inner blanks stay, so ordinary names stay readable.
std::string EncodeKey(const std::string& key)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(key[i]);
        // For a one-character key, i == 0 covers the byte at both ends.
        const bool atEnd = i == 0 || i + 1 == key.size();
        if (byte < 0x20 || byte == 0x7F || byte == '%' || byte == '=' || byte == '[' || (atEnd && byte == ' ')) {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A '%' without two hex digits after it is kept as it is, so a hand-written key "50%" reads back
// unchanged.
std::string DecodeKey(const std::string& key)
{
    std::string decoded;
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '%' && i + 2 < key.size() && HexDigit(key[i + 1]) >= 0 && HexDigit(key[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigit(key[i + 1]) * 16 + HexDigit(key[i + 2]));
            i += 2;
        } else {
            decoded += key[i];
        }
    }
    return decoded;
}

// ']' would end the header early and a control byte such as LF would split the line; an empty name
// is refused as well.
bool ValidSection(const std::string& section)
{
    for (const char c : section) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ']')
            return false;
    }
    return !section.empty();
}

bool ValidValue(const std::string& value)
{
    // The search set is built with an explicit length so that the NUL is part of it; a plain
    // literal would end before it.
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The name of a "[name]" line; false for any other line.
bool SectionHeader(const std::string& line, std::string& name)
{
    // A trimmed line starting with '[' is always a header; text after the first ']' is ignored,
    // and with no ']' the rest is the name, so "[net" names section "net".
    const std::string trimmed = TrimText(line);
    if (trimmed.empty() || trimmed.front() != '[')
        return false;
    const size_t close = trimmed.find(']');
    name = TrimText(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The raw key and value of a "key=value" line; false for any other line.
bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    // Splits at the first '=', so a value may hold '=' but a key may not, which is why EncodeKey
    // escapes it; "=x" gives an empty key and is no entry.
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = TrimText(line.substr(0, equals));
    value = TrimText(line.substr(equals + 1));
    return !key.empty();
}

std::vector<std::string> LoadLines(const std::string& filePath)
{
    std::vector<std::string> lines;
    // A file that cannot be opened yields no lines, just as an empty one does.
    std::ifstream file(filePath, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // The CR of a CRLF ending is dropped, so such lines match like LF lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A UTF-8 byte-order mark is taken off the first line only, so a header on that line still
        // starts with '['.
        if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        lines.push_back(line);
    }
    return lines;
}

// The first matching header wins; entries under a later header of the same name are never read or
// changed.
size_t FindSection(const std::vector<std::string>& lines, const std::string& section)
{
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (SectionHeader(lines[i], name) && SameName(name, section))
            return i;
    }
    return kNone;
}

// The line just past the section's last line.
size_t SectionEnd(const std::vector<std::string>& lines, size_t header)
{
    std::string name;
    size_t end = header + 1;
    // Stops at any header, matching or not; for the last section the end is lines.size().
    while (end < lines.size() && !SectionHeader(lines[end], name))
        ++end;
    return end;
}

// The line just past the section's last non-blank line: blank lines below it
// are the separator before the next section.
size_t EntriesEnd(const std::vector<std::string>& lines, size_t header)
{
    size_t end = SectionEnd(lines, header);
    // Example: "[a]", "x=1", "", "", "[b]" with header 0 gives SectionEnd 4, and the two blanks
    // bring it to 2; it never goes above header + 1.
    while (end > header + 1 && TrimText(lines[end - 1]).empty())
        --end;
    return end;
}

// A section name and entries that a write may put into the file.
bool ValidEntries(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (!ValidSection(section))
        return false;
    for (const auto& [key, value] : entries) {
        if (key.empty() || !ValidValue(value))
            return false;
    }
    return true;
}

// The section's header line, added at the end of the file (after a blank line) when missing.
size_t FindOrAddSection(std::vector<std::string>& lines, const std::string& section)
{
    const size_t header = FindSection(lines, section);
    if (header != kNone)
        return header;
    // A blank line is added only when the last line holds text, so an empty file starts with the
    // header itself.
    if (!lines.empty() && !TrimText(lines.back()).empty())
        lines.emplace_back();
    lines.push_back("[" + section + "]");
    return lines.size() - 1;
}

// encodedKey must already be encoded, because the lines hold keys in that form; the first match in
// the section wins.
size_t FindKey(const std::vector<std::string>& lines, size_t header, const std::string& encodedKey)
{
    std::string key;
    std::string value;
    const size_t end = SectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (KeyLine(lines[i], key, value) && SameName(key, encodedKey))
            return i;
    }
    return kNone;
}

// Cut to at most `limit` bytes without splitting a UTF-8 character.
std::string CutText(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // Steps back while the byte at the cut is a continuation byte (10xxxxxx). Example: limit 3 on
    // "ab" plus a two-byte character plus "c": text[3] is the second byte, so end becomes 2 and
    // "ab" is returned.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool ParseInteger(const std::string& text, int& result)
{
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // Hex text is read as 32 unsigned bits and then converted to int, so a value such as
    // "0xFFFFFFFF" comes out negative instead of being refused; a bare "0x" falls through to
    // decimal and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t bits = 0;
        const auto [stop, error] = std::from_chars(begin + 2, end, bits, 16);
        if (error != std::errc() || stop != end)
            return false;
        result = static_cast<int>(bits);
        return true;
    }
    const auto [stop, error] = std::from_chars(begin, end, result);
    // The whole text must be a number: "12" gives 12, while "+12" and "1.5" are refused.
    return error == std::errc() && stop == end && begin != end;
}

} // namespace

IniFile::IniFile(std::string filePath) : m_filePath(std::move(filePath)) {}

// Gives the map key under which "Net" and "NET" are one name, just as SameName would match them.
std::string IniFile::NameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = LowerAscii(c);
    return key;
}

bool IniFile::Exists() const
{
    struct stat info {};
    // Only a regular file counts; a directory at the path, or a stat failure such as a missing
    // file, gives false.
    return stat(m_filePath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string IniFile::FindValue(const std::string& section, const std::string& key, bool& found) const
{
    // found tells a present empty value apart from a missing key, which the returned text alone
    // cannot.
    found = false;
    if (!ValidSection(section) || key.empty())
        return std::string();
    const auto lines = LoadLines(m_filePath);
    const size_t header = FindSection(lines, section);
    if (header == kNone)
        return std::string();
    const size_t line = FindKey(lines, header, EncodeKey(key));
    if (line == kNone)
        return std::string();
    std::string rawKey;
    std::string value;
    // KeyLine runs again only to take the value; FindKey already showed that this line parses.
    KeyLine(lines[line], rawKey, value);
    found = true;
    return value;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    bool found = false;
    const std::string value = FindValue(section, key, found);
    // Only a value from the file is cut; the default comes back as it was given.
    return found ? CutText(value, kMaxValueLength) : defaultValue;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    bool found = false;
    const std::string value = FindValue(section, key, found);
    int number = 0;
    return found && ParseInteger(value, number) ? number : defaultValue;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // The default goes in as 1 or 0, so a missing or non-numeric value gives defaultValue back;
    // "2" and "-1" read as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSection(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (!ValidSection(section))
        return entries;
    const auto lines = LoadLines(m_filePath);
    const size_t header = FindSection(lines, section);
    if (header == kNone)
        return entries;
    std::string key;
    std::string value;
    const size_t end = SectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i) {
        // Duplicate keys are all returned in file order; the first does not hide the later ones
        // here.
        if (KeyLine(lines[i], key, value))
            entries.emplace_back(DecodeKey(key), CutText(value, kMaxValueLength));
    }
    return entries;
}

std::set<std::string> IniFile::ReadTrueKeys(const std::string& section) const
{
    std::map<std::string, bool> firstValues;
    for (const auto& [key, value] : ReadSection(section)) {
        int number = 0;
        // emplace keeps the first value for each name, so after "A=1" then "a=0" the key "a" is
        // true; a non-numeric value counts as false.
        firstValues.emplace(NameKey(key), ParseInteger(value, number) && number != 0);
    }
    std::set<std::string> keys;
    for (const auto& [key, isTrue] : firstValues) {
        if (isTrue)
            keys.insert(key);
    }
    return keys;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    return WriteStrings(section, {{key, value}});
}

// The section's keys are looked up in one index, so that thousands of
// entries cost one pass over the file and one replacement of it.
bool IniFile::WriteStrings(const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (!ValidEntries(section, entries))
        return false;

    // The whole load, edit and replace runs under the lock, so another writer in this process
    // cannot load the file before this rename and then overwrite these entries.
    std::lock_guard guard(WriterLock());
    auto lines = LoadLines(m_filePath);
    const size_t header = FindOrAddSection(lines, section);
    const size_t end = SectionEnd(lines, header);
    std::map<std::string, size_t> keyLines; // the first line of each key, as a read finds it
    std::string rawKey;
    std::string rawValue;
    for (size_t i = header + 1; i < end; ++i) {
        if (KeyLine(lines[i], rawKey, rawValue))
            keyLines.emplace(NameKey(rawKey), i);
    }
    std::vector<std::string> added;
    std::map<std::string, size_t> addedLines;
    for (const auto& [key, value] : entries) {
        const std::string encodedKey = EncodeKey(key);
        const std::string entry = encodedKey + "=" + value;
        const std::string name = NameKey(encodedKey);
        if (const auto line = keyLines.find(name); line != keyLines.end()) {
            lines[line->second] = entry;
        } else if (const auto again = addedLines.find(name); again != addedLines.end()) {
            // A key given twice and absent from the file is added once with its last value: {a=1,
            // A=2} adds the single line "A=2".
            added[again->second] = entry;
        } else {
            addedLines.emplace(name, added.size());
            added.push_back(entry);
        }
    }
    // New lines go after the section's last non-blank line, so the blank lines before the next
    // header stay below them; a new section gets them right after its header.
    const size_t insertAt = EntriesEnd(lines, header);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
    return ReplaceFile(lines);
}

bool IniFile::ReplaceSection(const std::string& section,
                             const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (!ValidEntries(section, entries))
        return false;
    std::lock_guard guard(WriterLock());
    auto lines = LoadLines(m_filePath);
    const size_t header = FindOrAddSection(lines, section);
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(header + 1);
    // Everything from below the header to the last non-blank line goes, comments and duplicates
    // included; the separating blank lines stay.
    lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(EntriesEnd(lines, header)));
    std::vector<std::string> replacement;
    replacement.reserve(entries.size());
    for (const auto& [key, value] : entries)
        replacement.push_back(EncodeKey(key) + "=" + value);
    // Entries are written in the given order without merging, so a key given twice becomes two
    // lines and reads see the first.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header + 1), replacement.begin(), replacement.end());
    return ReplaceFile(lines);
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key)
{
    if (!ValidSection(section) || key.empty())
        return false;
    std::lock_guard guard(WriterLock());
    auto lines = LoadLines(m_filePath);
    const size_t header = FindSection(lines, section);
    // A missing section or key already gives the wanted result, so it returns true without
    // rewriting the file.
    if (header == kNone)
        return true;
    const size_t line = FindKey(lines, header, EncodeKey(key));
    if (line == kNone)
        return true;
    // Only the first matching line goes; a later duplicate of the key then becomes the one reads
    // see.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
    return ReplaceFile(lines);
}

bool IniFile::ReplaceFile(const std::vector<std::string>& lines) const
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";

    std::string temporary = m_filePath + ".XXXXXX";
    // mkstemp fills in the X's with a unique suffix and creates the file exclusively; keeping it
    // beside the target keeps the rename within one file system.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    struct stat existing {};
    // The new file takes the old file's permission bits; for a first write it keeps the mode that
    // mkstemp created it with.
    if (stat(m_filePath.c_str(), &existing) == 0)
        fchmod(fd, existing.st_mode & 07777);
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = write(fd, text.data() + written, text.size() - written);
        // A write cut short by a signal is tried again; a zero or error result ends the loop, and
        // the short count then makes the write fail.
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += static_cast<size_t>(result);
    }
    // fsync runs before the rename, so the data has reached storage before the name points at it.
    const bool complete = written == text.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !complete || rename(temporary.c_str(), m_filePath.c_str()) != 0) {
        // On any failure the temporary file is removed and the original is left as it was.
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace zelmora
