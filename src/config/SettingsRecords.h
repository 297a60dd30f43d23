#pragma once

#include <array>
#include <string>

namespace zelmora {

// The console's settings records, shared by the pages and the engine threads.
// Each starts with the value the console has before the settings are loaded.

// PBX_INFO::RegisterState
inline constexpr int PBX_UNREGISTERED = 0;
inline constexpr int PBX_REGISTERING = 1;
inline constexpr int PBX_REGISTERED = 2;
inline constexpr int PBX_REGISTER_FAILED = 3;

// The PBX login and the dial-in voice menu (the one PBXInfo row).
struct PBX_INFO {
    std::string ServerIP;
    int ServerPort = 5060;
    std::string UserName;
    std::string UserPassword; // as typed
    bool UseState = false;    // register at the PBX
    int IntervalTime = 120;   // seconds
    std::string NoteText;
    bool IvrInspect = false; // PBX callers must enter the voice-menu password
    std::string IvrPassword;
    std::string PromptMusic;
    std::string EndMusic;
    bool DefaultVolume = true; // stations keep their own volume
    int Volume = 35;
    int RegisterState = PBX_UNREGISTERED;
    std::string RegisterText; // date and time of the last success or failure
};

// One capture device's input volume in tenths (10 = unchanged); "" marks a free entry.
struct MICROPHONE_INFO {
    std::string Device;
    int Volume = 0;
};
inline constexpr int kMicrophoneInfoCount = 10;

// One quick-broadcast slot: TargetType 1 groups, 0 stations, -1 empty;
// Target a comma list of GroupIDs or station CustomerNOs.
struct SHORT_DATA {
    int TargetType = 0;
    std::string Target;

    bool IsUsed() const { return TargetType != -1 && !Target.empty(); }
};
inline constexpr int kQuickBroadcastSlotCount = 12;

// The alarm folder and sound that [EARTHQUAKE] names when it names none, beside the program.
inline constexpr const char* kDefaultEarthquakeFolder = "eq-alarm";
inline constexpr const char* kDefaultEarthquakeAlarmFile = "Music/Earthquake warning.wav";

// The earthquake alarm's settings and state.
struct EARTHQUAKE_WARNING {
    std::string Path;      // folder that the warning receiver fills with "*.xml" files
    bool FolderPresent = false;
    std::string AlarmFile; // sound of the alarm broadcast
    std::string GroupID;   // "01" .. "16", "" none
    std::string Spare;
    bool Active = false;
    std::array<bool, 7> Day{}; // Sunday .. Saturday
    std::string OnTime;        // "hh:nn:ss"
    std::string OffTime;
    bool InProgress = false; // an alarm broadcast runs
};

inline constexpr const char* kDefaultSntpServer = "pool.ntp.org";

// Clock synchronisation.
struct SNTP_SETTINGS {
    std::string Server1 = kDefaultSntpServer;
    std::string Server2;
    int Sync = 24; // hours
    bool Active = true;
    std::string LastSyncTime; // "yyyy/mm/dd hh:nn:ss" of the last success, "" never
};

// LOGIN_INFO::UserGroup
inline constexpr int kNobodyLoggedIn = -1;
inline constexpr int kAdministratorsGroup = 0;
inline constexpr int kUsersGroup = 1;

// The operator logged in or remembered.
struct LOGIN_INFO {
    std::string UserID;
    // The remembered login for the automatic login: the stored password hash
    // of the account CertificateUserID, never a password. Files written before
    // the hash may hold the Base64 text of a password and no account.
    std::string Certificate;
    std::string CertificateUserID;
    int UserGroup = kNobodyLoggedIn;
    bool AutoLogin = false;
};

} // namespace zelmora
