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
                                     ivr.IvrPromptWave = ConvertVoiceFile(ivr.IvrPromptMusic, "", "", 0, 0);
                                     ivr.IvrEndWave = ConvertVoiceFile(ivr.IvrEndMusic, "", "", 0, 0);
                                 });
}

// A peer host's dialled number, with the host's music and volume.
bool CallSession::GetDmzBroadcastData()
{
    CallSessionCustomerInfo& info = CustomerInfo;
    StationLegRule rule{info.CallerUser.empty() ? "P2PBroadcast" : info.CallerUser,
                        DmzInfo.DefaultVolume ? std::nullopt : std::optional<int>(DmzInfo.Volume), false,
                        &info.Called.StationAccounts, &info.Called.StationNames};
    return SetUpDialledBroadcast("CallSession::GetDmzBroadcastData", info.DialledNumber, P2P_GROUPS_BROADCAST,
                                 P2P_STATIONS_BROADCAST, info.Called.GroupNames, std::move(rule), [this] {
                                     CallerInfo& caller = CustomerInfo.Caller;
                                     CustomerInfo.Called.CalloutDateTime = DayCountValue(Now());
                                     caller.PromptWave = ConvertVoiceFile(DmzInfo.PromptMusic, "", "", 0, 0);
                                     caller.EndWave = ConvertVoiceFile(DmzInfo.EndMusic, "", "", 0, 0);
                                 });
}

// An ATA account's dialled number, with the account's music and volume.
bool CallSession::GetUserBroadcastData()
{
    CallSessionCustomerInfo& info = CustomerInfo;
    const CallerInfo& caller = info.Caller;
    StationLegRule rule{info.CallerUser.empty() ? "P2PBroadcast" : info.CallerUser,
                        caller.DefaultVolume ? std::nullopt : std::optional<int>(caller.Volume), false,
                        &info.Called.StationAccounts, &info.Called.StationNames};
    return SetUpDialledBroadcast("CallSession::GetUserBroadcastData", info.DialledNumber, ATA_GROUPS_BROADCAST,
                                 ATA_STATIONS_BROADCAST, info.Called.GroupNames, std::move(rule), [this] {
                                     CallerInfo& account = CustomerInfo.Caller;
                                     CustomerInfo.Called.CalloutDateTime = DayCountValue(Now());
                                     account.PromptWave = ConvertVoiceFile(account.PromptMusic, "", "", 0, 0);
                                     account.EndWave = ConvertVoiceFile(account.EndMusic, "", "", 0, 0);
                                 });
}

// The common course of the three: the stations of the group or station
// dialled, `prepare` (set-up time and music copies), then one leg per
// station up to the leg count. True when the target had a usable station,
// also when every one lay beyond the leg count. The session is never reset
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
    DatabaseRows rows;
    if (!ReadDialledStations(method, target, kind == groupKind, groupNames, rows) || rows.empty())
        return false;
    try {
        prepare();
        SetUpStationLegs(rows, rule);
        return true;
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
        // The caller is about to be refused: stations already invited would
        // otherwise answer into a call that no longer exists.
        WithdrawStationLegs();
        return false;
    }
}

void CallSession::WithdrawStationLegs()
{
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        ReleaseStationLeg(leg);
}

} // namespace zelmora
