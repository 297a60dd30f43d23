#pragma once

#include "config/IniFile.h"
#include "config/SettingsRecords.h"
#include "runtime/MiscellaneousInfo.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelmora {

// The settings of one microphone page ([DircetBroadcast] for the group page,
// [DircetBroadcastDevice] for the station page; the section names are spelled so).
struct DirectBroadcastSettings {
    std::string PromptMusic;
    std::string EndMusic;
    bool DefaultVolume = true;
    int Volume = 35;
    bool PromptBeepTone = true;
};

enum class MicrophonePage { Group, Device };

// "history.ini": every section and key with its type and default. Reads
// give the default for a missing file or key; writes go through to the file
// at once and return false when nothing was written.
class SettingsFile {
public:
    // The file's full name; the program's folder is the one that holds it.
    explicit SettingsFile(std::string filePath);

    const std::string& FilePath() const { return m_ini.FilePath(); }
    bool Exists() const { return m_ini.Exists(); }

    // [SYSTEM]
    int ReadLanguage() const; // 0 automatic, 1 Traditional Chinese, 2 English
    bool WriteLanguage(int language);
    bool ReadLog() const;
    bool WriteLog(bool on);
    // [SYSTEM] CalledLegCount, limited to 1 .. MAX_CALLED_LEGS.
    int ReadCalledLegCount() const;

    // [LOGIN]; UserGroup is always kNobodyLoggedIn.
    LOGIN_INFO ReadLogin() const;
    // The login page's own default is "admin".
    std::string ReadLoginUserID(const std::string& defaultValue) const;
    bool WriteLoginUserID(const std::string& userID);
    bool WriteCertificate(const std::string& certificate);
    // The account whose stored password hash the certificate is.
    bool WriteCertificateUserID(const std::string& userID);
    bool WriteAutoLogin(bool on);

    // [DEVICE]
    std::string ReadDefaultMicrophoneSource() const;
    bool WriteDefaultMicrophoneSource(const std::string& device);

    // [MicrophoneVolume]: device description = volume in tenths, in file order, values as written.
    std::vector<std::pair<std::string, std::string>> ReadMicrophoneVolumes() const;
    bool WriteMicrophoneVolume(const std::string& device, int volume);

    // [Toolbar] Button1 .. Button10
    bool ReadToolbarButton(int number) const;
    bool WriteToolbarButton(int number, bool shown);

    // [ShortBroadcasting1] .. [ShortBroadcasting12]
    static std::string DefaultQuickBroadcastName(int slot, int language);
    std::string ReadQuickBroadcastName(int slot, const std::string& defaultName) const;
    bool WriteQuickBroadcastName(int slot, const std::string& name);
    SHORT_DATA ReadShortData(int slot) const; // TargetType -1 and Target "" when not stored
    bool WriteShortData(int slot, const SHORT_DATA& data);
    bool ClearShortData(int slot);

    // [DircetBroadcast], [DircetBroadcastDevice]
    DirectBroadcastSettings ReadDirectBroadcast(MicrophonePage page) const;
    // Writes only the keys in which `wanted` differs from `stored` (what the
    // page last read or wrote), in one replacement of the file, and nothing
    // when none differs: the file may hold thousands of alarm names.
    bool WriteDirectBroadcast(MicrophonePage page, const DirectBroadcastSettings& stored,
                              const DirectBroadcastSettings& wanted);

    // [EARTHQUAKE]. Without the file every text is "" and every flag false.
    // The stored GroupID is a list position (0 .. 15, -1 none) and reads as the
    // GroupID "01" .. "16" or "". FolderPresent and InProgress are not stored.
    EARTHQUAKE_WARNING ReadEarthquake() const;
    bool WriteEarthquake(const EARTHQUAKE_WARNING& settings);

    // [EARTHQUAKE_LIST]: alarm files already seen, by file name.
    bool ReadEarthquakeFileSeen(const std::string& fileName) const;
    bool WriteEarthquakeFileSeen(const std::string& fileName);
    // Records every name as seen in one replacement of the file.
    bool WriteEarthquakeFilesSeen(const std::vector<std::string>& fileNames);
    // The recorded names in IniFile::NameKey form, in one read of the file.
    std::set<std::string> ReadEarthquakeFilesSeen() const;
    // The section becomes exactly these names, all seen: names of files gone
    // from the folder are dropped, so the file does not grow without end.
    bool ReplaceEarthquakeFilesSeen(const std::vector<std::string>& fileNames);

    // [SNTP]; LastSyncTime is not stored.
    SNTP_SETTINGS ReadSntp() const;
    bool WriteSntp(const SNTP_SETTINGS& settings);

private:
    IniFile m_ini;
    std::string m_programFolder;
};

} // namespace zelmora
