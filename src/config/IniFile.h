#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelmora {

// An initialisation file with the rules of the Windows profile functions:
// "[section]" lines and "key=value" lines, section and key names matched
// without regard to ASCII case, the first match winning. Every call reads
// the file afresh or writes one entry through to it at once; there is no
// cache. A missing file reads as empty and is created by the first write.
//
// Writes from all IniFile objects of the process are serialised by one lock,
// and each replaces the whole file atomically (a temporary file renamed over
// it), so a reader sees the file before or after a write, never half of it,
// and two writers never lose each other's entries.
//
// Keys may come from outside (file names, device names): a '%', '=', '[',
// control character, or a blank at either end is written as %XX, so no key
// can break the file; keys read back decoded. Values holding CR, LF or NUL
// and section names holding ']' or a control character are refused.
class IniFile {
public:
    // Longest value text that a read returns, in bytes.
    static constexpr size_t kMaxValueLength = 2047;

    explicit IniFile(std::string filePath);

    const std::string& FilePath() const { return m_filePath; }
    bool Exists() const;

    // The value, trimmed of blanks, cut to kMaxValueLength; the default when
    // the key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Decimal with an optional '-', or hexadecimal after "0x"; the default
    // when the key is missing or its value is not such a number.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // An integer, any value but 0 being true; "true" is not a number and gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // Every key=value entry of the section, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;
    // The keys of the section that ReadBool reads as true, in one read of the
    // file, each as NameKey gives it: a key is among them when its NameKey is.
    std::set<std::string> ReadTrueKeys(const std::string& section) const;
    // The form in which section and key names match: ASCII letters in lower case.
    static std::string NameKey(const std::string& name);

    // Each returns false when nothing was written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Many entries of one section in one replacement of the file; nothing
    // is written when any of them is refused.
    bool WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
    // The section's entries become exactly `entries`, in one replacement of
    // the file; nothing is written when any of them is refused.
    bool ReplaceSection(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    // Written as "1" or "0".
    bool WriteBool(const std::string& section, const std::string& key, bool value);
    bool DeleteKey(const std::string& section, const std::string& key);

private:
    std::string FindValue(const std::string& section, const std::string& key, bool& found) const;
    bool ReplaceFile(const std::vector<std::string>& lines) const;

    const std::string m_filePath;
};

} // namespace zelmora
