#pragma once

#include <cstdint>
#include <string>

namespace zelmora {

// The member initialisers are the reset values of CallSession::ClearCustomerInfo:
// texts empty, numbers, times and date-times 0, flags false, except where
// a field says otherwise.

// The calling side of a dial-in call.
struct CallerInfo {
    std::string CustomerNO; // account of the authenticated ATA caller
    std::string UserName;   // that account's name
    std::string UserInfo;   // the caller's identity from its INVITE
    int MenuTries = 0;      // voice-menu entry attempts of this call
    bool CallerReady = false;   // the caller-side prompt of a dial-in broadcast has finished
    bool StationsReady = false; // the stations' prompt music has finished; live relay needs both
    bool DefaultVolume = false; // the ATA account's DefaultVolume is 'true'
    int Volume = 0;
    std::string PromptMusic;
    std::string EndMusic;
    std::string PromptWave; // converted copies in the temp folder
    std::string EndWave;
    double EnterDateTime = 0.0;   // wall-clock days since 30 December 1899
    int64_t EnterTime = 0;        // clock seconds; 0 = not set
    int64_t StartBillingTime = 0; // clock seconds when the caller was answered
    int64_t LeaveTime = 0;        // clock seconds when the caller left
};

// The called side of a dial-in broadcast.
struct CalledInfo {
    std::string CustomerNO; // account of the latest station leg set up
    std::string UserInfo;
    std::string TargetID;   // the group or station number dialled
    std::string GroupNames;
    std::string StationAccounts;
    std::string StationNames;
    std::string FailedStations;
    double CalloutDateTime = 0.0; // wall-clock days since 30 December 1899; the log date of kinds 7 to 10
    int64_t CalloutTime = 0;
    int64_t StartBillingTime = 0;
    int64_t LeaveTime = 0;
};

// One broadcast or dial-in call. The console and the schedule poller write
// the fields marked "console" or "poller" into a session they have reserved,
// before they queue START_BROADCAST_EVENT; the others are the session's own.
// Lists are comma lists without blanks, in the order the items were added.
struct CallSessionCustomerInfo {
    CallerInfo Caller;
    CalledInfo Called;
    int BroadcastKind = 0; // BROADCAST_KIND; 0 none

    std::string DirectTargetID;        // console: group numbers (kind 1) or station accounts (kind 2)
    std::string DirectGroupNames;
    std::string DirectStationAccounts;
    std::string DirectStationNames;
    std::string DirectFailedStations;
    std::string DirectDateTime;        // "yyyy/mm/dd hh:nn:ss"
    int64_t InviteStartTime = 0;       // clock seconds when the stations were invited
    std::string DirectPromptMusic;
    std::string DirectPromptWave;
    std::string DirectEndMusic;        // console
    std::string DirectEndWave;

    int PlanLogID = -1;                // poller: the schedule's LogID (999999 the earthquake alarm)
    std::string PlanTargetID;          // console (reservation) and poller
    std::string PlanGroupNames;
    std::string PlanStationAccounts;
    std::string PlanStationNames;
    std::string PlanFailedStations;
    int PlaySource = 0;                // poller: 0 sound files, 1 the capture device
    bool PromptBeepTone = true;        // console: connection tone on the PC when the broadcast goes live
    std::string PlanDateTime;          // poller
    int PlanKind = -1;                 // poller: 0 date, 1 weekly, 2 monthly, 3 today, 4 run now, 5 earthquake
    std::string PlanTypeText;          // poller: the broadcast-log type text of the schedule
    int DelayPlayTime = 0;             // poller: seconds of silence before the music
    int RepeatTime = 0;                // poller
    std::string PlanPromptMusic;       // poller
    std::string PlanMusic;
    std::string PlanMusic2;
    std::string PlanMusic3;
    std::string PlanEndMusic;
    std::string MicrophoneSource;      // poller: capture device of a microphone schedule
    int PlayMicrophoneTime = 0;        // poller: seconds
    int MicrophoneDevice = -1;         // index of the capture device found for MicrophoneSource
    std::string PlanPromptWave;
    std::string PlanMusicWave;
    std::string PlanEndWave;

    std::string IvrTargetID;
    std::string IvrGroupNames;
    std::string IvrStationAccounts;
    std::string IvrStationNames;
    std::string IvrFailedStations;
    std::string IvrDateTime;           // "yyyy/mm/dd hh:nn:ss"
    std::string IvrPromptMusic;
    std::string IvrEndMusic;
    std::string IvrPromptWave;
    std::string IvrEndWave;

    int Volume = 0;                    // poller or session; -1 each station's own volume
    std::string CallerUser;            // user part of the From of the station INVITEs
    std::string DialledNumber;
    std::string CallerDisplayName;
    std::string CalledNumber;          // account of the latest station leg set up
};

} // namespace zelmora
