/*
 * Maps the console's settings onto sections and keys of one INI file through IniFile, which holds
 * the file name and does every read and write. Each Read method turns missing keys into the
 * defaults given here, and each Write method returns true only when every key it touched was
 * written. Methods that write several keys write each one even after an earlier write fails, then
 * combine the results. The earthquake group is stored as a list position and shown as a two-digit
 * GroupID, and the two helpers below convert between the two forms.
 */
#include "config/SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace zelmora {

namespace {

const char* const kSystem = "SYSTEM";
const char* const kLogin = "LOGIN";
const char* const kDevice = "DEVICE";
const char* const kMicrophoneVolume = "MicrophoneVolume";
const char* const kToolbar = "Toolbar";
const char* const kEarthquake = "EARTHQUAKE";
const char* const kEarthquakeList = "EARTHQUAKE_LIST";
const char* const kSntp = "SNTP";

// Slot 3 gives "ShortBroadcasting3".
std::string QuickSection(int slot)
{
    return "ShortBroadcasting" + std::to_string(slot);
}

const char* DirectSection(MicrophonePage page)
{
    // Any page other than Group uses the device section.
    return page == MicrophonePage::Group ? "DircetBroadcast" : "DircetBroadcastDevice";
}

// The stored list position as a GroupID: -1 none, 0 .. 15 "01" .. "16".
std::string GroupIDFromPosition(const std::string& stored)
{
    // Only a plain decimal that prints back exactly as stored is accepted: "3" gives "04" and "15"
    // gives "16", while "07" or " 3" fail the round trip and give "", as does text sscanf cannot
    // read.
    int position = 0;
    if (stored == "-1" || std::sscanf(stored.c_str(), "%d", &position) != 1 ||
        std::to_string(position) != stored)
        return std::string();
    char text[16];
    std::snprintf(text, sizeof text, "%02d", position + 1);
    return text;
}

// [EARTHQUAKE_LIST] entries: every name seen, as a bool true.
std::vector<std::pair<std::string, std::string>> SeenEntries(const std::vector<std::string>& fileNames)
{
    // Each name is paired with the text "1", and the whole list is handed over so the section is
    // written in one call.
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(fileNames.size());
    for (const std::string& name : fileNames)
        entries.emplace_back(name, "1");
    return entries;
}

int PositionFromGroupID(const std::string& groupID)
{
    // sscanf reads only the leading number: "01" gives 0, "16" gives 15, and "", "0" or text with
    // no digits give -1 (none).
    int number = 0;
    if (std::sscanf(groupID.c_str(), "%d", &number) != 1 || number < 1)
        return -1;
    return number - 1;
}

} // namespace

// The folder is the file's parent path plus a slash, so "/opt/x/history.ini" gives "/opt/x/". The
// earthquake defaults are built from it.
SettingsFile::SettingsFile(std::string filePath)
    : m_ini(std::move(filePath)),
      m_programFolder(std::filesystem::path(m_ini.FilePath()).parent_path().string() + "/")
{
}

int SettingsFile::ReadLanguage() const
{
    return m_ini.ReadInteger(kSystem, "Language", 0);
}

bool SettingsFile::WriteLanguage(int language)
{
    return m_ini.WriteInteger(kSystem, "Language", language);
}

bool SettingsFile::ReadLog() const
{
    return m_ini.ReadBool(kSystem, "Log", false);
}

bool SettingsFile::WriteLog(bool on)
{
    return m_ini.WriteBool(kSystem, "Log", on);
}

int SettingsFile::ReadCalledLegCount() const
{
    // A missing key gives MAX_CALLED_LEGS. A stored 0 or a negative value reads as 1, and anything
    // above the limit reads as the limit.
    return std::clamp(m_ini.ReadInteger(kSystem, "CalledLegCount", MAX_CALLED_LEGS), 1, MAX_CALLED_LEGS);
}

LOGIN_INFO SettingsFile::ReadLogin() const
{
    LOGIN_INFO login;
    login.UserID = m_ini.ReadString(kLogin, "USERID", "");
    login.Certificate = m_ini.ReadString(kLogin, "Certificate", "");
    login.CertificateUserID = m_ini.ReadString(kLogin, "CertificateUserID", "");
    login.AutoLogin = m_ini.ReadBool(kLogin, "AutoLogin", false);
    return login;
}

std::string SettingsFile::ReadLoginUserID(const std::string& defaultValue) const
{
    return m_ini.ReadString(kLogin, "USERID", defaultValue);
}

bool SettingsFile::WriteLoginUserID(const std::string& userID)
{
    return m_ini.WriteString(kLogin, "USERID", userID);
}

bool SettingsFile::WriteCertificate(const std::string& certificate)
{
    return m_ini.WriteString(kLogin, "Certificate", certificate);
}

bool SettingsFile::WriteCertificateUserID(const std::string& userID)
{
    return m_ini.WriteString(kLogin, "CertificateUserID", userID);
}

bool SettingsFile::WriteAutoLogin(bool on)
{
    return m_ini.WriteBool(kLogin, "AutoLogin", on);
}

std::string SettingsFile::ReadDefaultMicrophoneSource() const
{
    return m_ini.ReadString(kDevice, "DefaultMircophoneSource", "");
}

bool SettingsFile::WriteDefaultMicrophoneSource(const std::string& device)
{
    return m_ini.WriteString(kDevice, "DefaultMircophoneSource", device);
}

std::vector<std::pair<std::string, std::string>> SettingsFile::ReadMicrophoneVolumes() const
{
    return m_ini.ReadSection(kMicrophoneVolume);
}

bool SettingsFile::WriteMicrophoneVolume(const std::string& device, int volume)
{
    return m_ini.WriteInteger(kMicrophoneVolume, device, volume);
}

bool SettingsFile::ReadToolbarButton(int number) const
{
    // A button with no stored key is shown.
    return m_ini.ReadBool(kToolbar, "Button" + std::to_string(number), true);
}

bool SettingsFile::WriteToolbarButton(int number, bool shown)
{
    return m_ini.WriteBool(kToolbar, "Button" + std::to_string(number), shown);
}

std::string SettingsFile::DefaultQuickBroadcastName(int slot, int language)
{
    // Only language 1 gets the Chinese label. 0 and 2 both give, for slot 5, "ShortBroadcasting5".
    return (language == 1 ? "快播" : "ShortBroadcasting") + std::to_string(slot);
}

std::string SettingsFile::ReadQuickBroadcastName(int slot, const std::string& defaultName) const
{
    return m_ini.ReadString(QuickSection(slot), "NAME", defaultName);
}

bool SettingsFile::WriteQuickBroadcastName(int slot, const std::string& name)
{
    return m_ini.WriteString(QuickSection(slot), "NAME", name);
}

SHORT_DATA SettingsFile::ReadShortData(int slot) const
{
    SHORT_DATA data;
    // The -1 default here, unlike SHORT_DATA's own 0, makes IsUsed() false for a slot with nothing
    // stored.
    data.TargetType = m_ini.ReadInteger(QuickSection(slot), "TARGETTYPE", -1);
    data.Target = m_ini.ReadString(QuickSection(slot), "TARGET", "");
    return data;
}

bool SettingsFile::WriteShortData(int slot, const SHORT_DATA& data)
{
    // The type write is stored first so that both keys are always written, TARGETTYPE before
    // TARGET, and a failure of either gives false.
    const bool typeWritten = m_ini.WriteInteger(QuickSection(slot), "TARGETTYPE", data.TargetType);
    return m_ini.WriteString(QuickSection(slot), "TARGET", data.Target) && typeWritten;
}

bool SettingsFile::ClearShortData(int slot)
{
    // Both keys are deleted even when the first deletion fails.
    const bool typeDeleted = m_ini.DeleteKey(QuickSection(slot), "TARGETTYPE");
    return m_ini.DeleteKey(QuickSection(slot), "TARGET") && typeDeleted;
}

DirectBroadcastSettings SettingsFile::ReadDirectBroadcast(MicrophonePage page) const
{
    const char* section = DirectSection(page);
    DirectBroadcastSettings settings;
    settings.PromptMusic = m_ini.ReadString(section, "PromptMusic", "");
    settings.EndMusic = m_ini.ReadString(section, "EndMusic", "");
    settings.DefaultVolume = m_ini.ReadBool(section, "DefaultVolume", true);
    settings.Volume = m_ini.ReadInteger(section, "Volume", 35);
    settings.PromptBeepTone = m_ini.ReadBool(section, "PromptBeepTone", true);
    return settings;
}

bool SettingsFile::WriteDirectBroadcast(MicrophonePage page, const DirectBroadcastSettings& stored,
                                        const DirectBroadcastSettings& wanted)
{
    // Only keys whose value differs are collected. For example, a Volume change from 35 to 50 with
    // nothing else changed gives the single pair ("Volume", "50").
    std::vector<std::pair<std::string, std::string>> changed;
    if (wanted.PromptMusic != stored.PromptMusic)
        changed.emplace_back("PromptMusic", wanted.PromptMusic);
    if (wanted.EndMusic != stored.EndMusic)
        changed.emplace_back("EndMusic", wanted.EndMusic);
    if (wanted.DefaultVolume != stored.DefaultVolume)
        changed.emplace_back("DefaultVolume", wanted.DefaultVolume ? "1" : "0");
    if (wanted.Volume != stored.Volume)
        changed.emplace_back("Volume", std::to_string(wanted.Volume));
    if (wanted.PromptBeepTone != stored.PromptBeepTone)
        changed.emplace_back("PromptBeepTone", wanted.PromptBeepTone ? "1" : "0");
    return changed.empty() || m_ini.WriteStrings(DirectSection(page), changed);
}

EARTHQUAKE_WARNING SettingsFile::ReadEarthquake() const
{
    EARTHQUAKE_WARNING settings;
    // Without the file, no default below applies: Path and AlarmFile stay "" and every Day stays
    // false.
    if (!Exists())
        return settings;
    settings.Path = m_ini.ReadString(kEarthquake, "Path", m_programFolder + kDefaultEarthquakeFolder);
    settings.AlarmFile = m_ini.ReadString(kEarthquake, "AlarmFile", m_programFolder + kDefaultEarthquakeAlarmFile);
    settings.Active = m_ini.ReadBool(kEarthquake, "Active", false);
    // A missing key reads as "-1" and so gives no group.
    settings.GroupID = GroupIDFromPosition(m_ini.ReadString(kEarthquake, "GroupID", "-1"));
    for (size_t day = 0; day < settings.Day.size(); ++day)
        settings.Day[day] = m_ini.ReadBool(kEarthquake, "Day" + std::to_string(day + 1), true);
    settings.OnTime = m_ini.ReadString(kEarthquake, "OnTime", "00:00:00");
    settings.OffTime = m_ini.ReadString(kEarthquake, "OffTime", "23:59:59");
    return settings;
}

bool SettingsFile::WriteEarthquake(const EARTHQUAKE_WARNING& settings)
{
    // Each write is placed left of "&& written" so it runs even after an earlier failure. The
    // result is false if any one failed.
    bool written = m_ini.WriteString(kEarthquake, "Path", settings.Path);
    written = m_ini.WriteString(kEarthquake, "AlarmFile", settings.AlarmFile) && written;
    written = m_ini.WriteBool(kEarthquake, "Active", settings.Active) && written;
    // "01" is stored as 0, and "" as -1.
    written = m_ini.WriteInteger(kEarthquake, "GroupID", PositionFromGroupID(settings.GroupID)) && written;
    for (size_t day = 0; day < settings.Day.size(); ++day)
        written = m_ini.WriteBool(kEarthquake, "Day" + std::to_string(day + 1), settings.Day[day]) && written;
    written = m_ini.WriteString(kEarthquake, "OnTime", settings.OnTime) && written;
    return m_ini.WriteString(kEarthquake, "OffTime", settings.OffTime) && written;
}

bool SettingsFile::ReadEarthquakeFileSeen(const std::string& fileName) const
{
    return m_ini.ReadBool(kEarthquakeList, fileName, false);
}

bool SettingsFile::WriteEarthquakeFileSeen(const std::string& fileName)
{
    return m_ini.WriteBool(kEarthquakeList, fileName, true);
}

bool SettingsFile::WriteEarthquakeFilesSeen(const std::vector<std::string>& fileNames)
{
    return m_ini.WriteStrings(kEarthquakeList, SeenEntries(fileNames));
}

std::set<std::string> SettingsFile::ReadEarthquakeFilesSeen() const
{
    // The keys whose value reads as true are returned, taken from a single read of the section.
    return m_ini.ReadTrueKeys(kEarthquakeList);
}

bool SettingsFile::ReplaceEarthquakeFilesSeen(const std::vector<std::string>& fileNames)
{
    // SeenEntries marks each name with "1", the same as WriteEarthquakeFileSeen.
    return m_ini.ReplaceSection(kEarthquakeList, SeenEntries(fileNames));
}

SNTP_SETTINGS SettingsFile::ReadSntp() const
{
    SNTP_SETTINGS settings;
    // These defaults match the ones SNTP_SETTINGS starts with, so a missing section reads the same
    // as settings never loaded.
    settings.Server1 = m_ini.ReadString(kSntp, "Server1", kDefaultSntpServer);
    settings.Server2 = m_ini.ReadString(kSntp, "Server2", "");
    settings.Active = m_ini.ReadBool(kSntp, "Active", true);
    settings.Sync = m_ini.ReadInteger(kSntp, "Sync", 24);
    return settings;
}

bool SettingsFile::WriteSntp(const SNTP_SETTINGS& settings)
{
    bool written = m_ini.WriteString(kSntp, "Server1", settings.Server1);
    written = m_ini.WriteString(kSntp, "Server2", settings.Server2) && written;
    written = m_ini.WriteBool(kSntp, "Active", settings.Active) && written;
    return m_ini.WriteInteger(kSntp, "Sync", settings.Sync) && written;
}

} // namespace zelmora
