#include "session/CallSession.h"

#include "config/ConsoleServices.h"
#include "platform/DateTimeText.h"
#include "session/BroadcastKind.h"

namespace zelmora {

// A PBX caller's target, entered in the voice menu. A caller without a
// user of its own is shown to the stations and the seat monitor by the
// number it entered.
bool CallSession::GetIvrBroadcastData()
{
    CallSessionCustomerInfo& info = CustomerInfo;
    const bool stationsOwnVolume = m_wiring.Console != nullptr && m_wiring.Console->GetPbxInfo().DefaultVolume;
    StationLegRule rule{info.CallerUser.empty() ? info.IvrTargetID : info.CallerUser,
                        stationsOwnVolume ? std::nullopt : std::optional<int>(info.Volume), false,
                        &info.IvrStationAccounts, &info.IvrStationNames};
    return SetUpDialledBroadcast("CallSession::GetIvrBroadcastData", info.IvrTargetID, EXTENSION_GROUPS_BROADCAST,
                                 EXTENSION_STATIONS_BROADCAST, info.IvrGroupNames, std::move(rule), [this] {
                                     CallSessionCustomerInfo& ivr = CustomerInfo;
                                     ivr.IvrDateTime = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
                                     ivr.IvrPromptWave = ConvertCallerMusic(ivr.IvrPromptMusic);
                                     ivr.IvrEndWave = ConvertCallerMusic(ivr.IvrEndMusic);
                                 });
}

// A peer host's dialled number, with the host's music and volume.
bool CallSession::GetDmzBroadcastData()
{
    return SetUpCallerBroadcast("CallSession::GetDmzBroadcastData", P2P_GROUPS_BROADCAST, P2P_STATIONS_BROADCAST,
                                DmzInfo.PromptMusic, DmzInfo.EndMusic, DmzInfo.DefaultVolume, DmzInfo.Volume);
}

// An ATA account's dialled number, with the account's music and volume.
bool CallSession::GetUserBroadcastData()
{
    const CallerInfo& account = CustomerInfo.Caller;
    return SetUpCallerBroadcast("CallSession::GetUserBroadcastData", ATA_GROUPS_BROADCAST, ATA_STATIONS_BROADCAST,
                                account.PromptMusic, account.EndMusic, account.DefaultVolume, account.Volume);
}

// A peer host or an account: the dialled number, the caller's music and
// volume rule, the called side's lists. A caller without a user of its own
// is shown as "P2PBroadcast".
bool CallSession::SetUpCallerBroadcast(const char* method, int groupKind, int stationKind, std::string promptMusic,
                                       std::string endMusic, bool stationsOwnVolume, int volume)
{
    CallSessionCustomerInfo& info = CustomerInfo;
    StationLegRule rule{info.CallerUser.empty() ? "P2PBroadcast" : info.CallerUser,
                        stationsOwnVolume ? std::nullopt : std::optional<int>(volume), false,
                        &info.Called.StationAccounts, &info.Called.StationNames};
    return SetUpDialledBroadcast(method, info.DialledNumber, groupKind, stationKind, info.Called.GroupNames,
                                 std::move(rule), [&] {
                                     info.Called.CalloutDateTime = DayCountValue(Now());
                                     info.Caller.PromptWave = ConvertCallerMusic(promptMusic);
                                     info.Caller.EndWave = ConvertCallerMusic(endMusic);
                                 });
}

// The common course of the three: the stations of the group or station
// dialled, `prepare` (set-up time and music copies), then one leg per
// station up to the leg count. True when a station was invited, or when the
// session has no station legs at all. The session is never reset
// here: on false the caller's handler refuses the call.
bool CallSession::SetUpDialledBroadcast(const char* method, const std::string& target, int groupKind,
                                        int stationKind, std::string& groupNames, StationLegRule rule,
                                        const std::function<void()>& prepare)
{
    const int kind = CustomerInfo.BroadcastKind;
    if (kind != groupKind && kind != stationKind) {
        ReportError(method, __LINE__, "no broadcast of kind " + std::to_string(kind) + " to set up");
        return false;
    }
    TargetStations stations;
    if (!ReadDialledStations(method, target, kind == groupKind, groupNames, stations) || stations.Registered.empty())
        return false;
    try {
        prepare();
        // Rows that could not be read are left out; with none invited the
        // caller is refused, and nobody will play the copies just made.
        if (SetUpStationLegs(stations.Registered, rule) == 0 && CalledLegCount() != 0) {
            DeleteConvertedFiles();
            return false;
        }
        AddUnregisteredStations(stations.Unregistered);
        return true;
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
        // The caller is about to be refused: stations already invited would
        // otherwise answer into a call that no longer exists.
        WithdrawStationLegs();
        DeleteConvertedFiles();
        return false;
    }
}

// A dial-in caller's prompt or end music that cannot be used is left out
// and said; the caller's voice still goes out.
std::string CallSession::ConvertCallerMusic(const std::string& music)
{
    const ConvertedSound sound = ConvertVoiceFile(music, "", "", 0, 0);
    if (!sound.Failure.empty())
        ReportSoundFailure("CallSession::ConvertCallerMusic", __LINE__, SoundFailureText(sound.Failure));
    return sound.Wave;
}

void CallSession::WithdrawStationLegs()
{
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        ReleaseStationLeg(leg);
}

} // namespace zelmora
