#include "session/CallSession.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "config/DatabaseError.h"
#include "config/WindowMessages.h"
#include "platform/DateTimeText.h"
#include "platform/EventLog.h"
#include "platform/RandomBytes.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/Reporter.h"
#include "runtime/TextHelpers.h"
#include "runtime/ZoneTimeData.h"
#include "session/BroadcastKind.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace zelmora {
namespace {

constexpr int kEarthquakePlanKind = 5;

const char* const kStationColumns =
    "CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort,LocalIP,LocalPort,Volume,UserName";
const char* const kPlanGroupColumns =
    "DeviceGroup.CustomerNO,DeviceLists.UserInfo,DeviceLists.HostInfo,DeviceLists.HostPort,DeviceLists.RecvAddr,"
    "DeviceLists.RecvPort,DeviceLists.LocalIP,DeviceLists.LocalPort,DeviceLists.Volume,DeviceLists.UserName";

enum StationColumn : size_t {
    ColumnCustomerNO,
    ColumnUserInfo,
    ColumnHostInfo,
    ColumnHostPort,
    ColumnRecvAddr,
    ColumnRecvPort,
    ColumnLocalIP,
    ColumnLocalPort,
    ColumnVolume,
    ColumnUserName,
};

// The target list split at every ",": an empty item stays an item, and an
// empty list is one empty item.
std::vector<std::string> SplitTargets(const std::string& list)
{
    std::vector<std::string> items;
    std::istringstream lines(ReplaceString(list, ",", "\n"));
    for (std::string item; std::getline(lines, item);)
        items.push_back(item);
    if (items.empty() || (!list.empty() && list.back() == ','))
        items.emplace_back();
    return items;
}

// "?,?,?": one bound parameter per target.
std::string Placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

// A port or volume column: the whole text a decimal number, or an exception.
int StrictNumber(const std::string& text)
{
    size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return value;
}

void AppendListItem(std::string& list, const std::string& item, bool first)
{
    list = first ? item : list + "," + item;
}

// A station is shown by its name, or by its number when it has none.
std::string StationDisplayName(const DatabaseRow& row)
{
    const std::string name = row.Text(ColumnUserName);
    return name.empty() ? row.Text(ColumnCustomerNO) : name;
}

// Why a station is among the failed ones though it was never invited: its leg has no RTP socket.
std::string NoRtpPortText(int language)
{
    return language == 1 ? " (無可用RTP Port)" : " (no RTP port)";
}

// The condition on a station's registration end, bound to the time now: the
// stations registered now, or the others (never registered, or run out).
std::string RegistrationCondition(const std::string& column, bool registered)
{
    return registered ? column + ">?" : "(" + column + " IS NULL OR " + column + "<=?)";
}

std::vector<std::string> DisplayNames(const DatabaseRows& rows)
{
    std::vector<std::string> names;
    for (const DatabaseRow& row : rows)
        names.push_back(StationDisplayName(row));
    return names;
}

} // namespace

std::string CallSession::NewGuidDigits()
{
    std::string text = RandomGuidText();
    std::erase_if(text, [](char c) { return c == '{' || c == '}' || c == '-'; });
    return text;
}

// The console's microphone broadcast to groups (kind 1) or stations (kind 2).
// A prompt or end music that cannot be used is left out and said: the
// microphone still goes out.
void CallSession::ProcessDirectBroadcast(const std::string& targetList, const std::string& promptMusic, int volume)
{
    static const char* const method = "CallSession::ProcessDirectBroadcast";
    TargetStations stations;
    if (!ReadBroadcastStations(targetList, method, stations)) {
        FailConsoleBroadcast();
        return;
    }
    if (stations.Registered.empty()) {
        if (!stations.Unregistered.empty()) {
            CustomerInfo.DirectDateTime = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
            AddUnregisteredStations(stations.Unregistered);
            WriteBroadcastLog();
        }
        FailConsoleBroadcast();
        return;
    }
    try {
        CustomerInfo.DirectPromptMusic = promptMusic;
        const ConvertedSound prompt = ConvertVoiceFile(promptMusic, "", "", 0, 0);
        const ConvertedSound end = ConvertVoiceFile(CustomerInfo.DirectEndMusic, "", "", 0, 0);
        CustomerInfo.DirectPromptWave = prompt.Wave;
        CustomerInfo.DirectEndWave = end.Wave;
        for (const ConvertedSound* sound : {&prompt, &end}) {
            if (!sound->Failure.empty())
                ReportSoundFailure(method, __LINE__, SoundFailureText(sound->Failure));
        }
        CustomerInfo.DirectDateTime = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
        CustomerInfo.InviteStartTime = m_wiring.ZoneTime->GetSeconds();
        StartSpeakerConnTimer();
        const StationLegRule rule{"DirectBroadcast", volume >= 0 ? std::optional<int>(volume) : std::nullopt, false,
                                  &CustomerInfo.DirectStationAccounts, &CustomerInfo.DirectStationNames};
        SetUpStationLegs(stations.Registered, rule);
        AddUnregisteredStations(stations.Unregistered);
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
    }
    if (!HasCalledActive())
        EndConsoleOrPlanBroadcast();
}

// A schedule broadcast, the earthquake alarm's included (kinds 3 and 4).
void CallSession::ProcessPlanBroadcast()
{
    static const char* const method = "CallSession::ProcessPlanBroadcast";
    ConsoleServices* console = m_wiring.Console;
    if (CustomerInfo.PlanKind != kEarthquakePlanKind && console != nullptr && console->GetEarthquakeInProgress()) {
        SendEvent("Cancel Plan Broadcast. On Earthquake Warning.");
        ResetBroadcastSession();
        return;
    }
    if (CustomerInfo.PlaySource == 1 && !InspectMicrophoneSource()) {
        const std::string text = "Microphone: " + CustomerInfo.MicrophoneSource + " is not available.";
        ReportError(method, __LINE__, text);
        SendEvent(text);
        ResetPlanSession();
        return;
    }
    TargetStations stations;
    if (!ReadBroadcastStations(CustomerInfo.PlanTargetID, method, stations)) {
        ResetPlanSession();
        return;
    }
    if (stations.Registered.empty()) {
        if (!stations.Unregistered.empty()) {
            AddUnregisteredStations(stations.Unregistered);
            WriteBroadcastLog();
        }
        ResetPlanSession();
        return;
    }
    try {
        const ConvertedSound prompt = ConvertVoiceFile(CustomerInfo.PlanPromptMusic, "", "", 0, 0);
        CustomerInfo.PlanPromptWave = prompt.Wave;
        ConvertedSound music;
        if (CustomerInfo.PlaySource == 0) {
            music = ConvertVoiceFile(CustomerInfo.PlanMusic, CustomerInfo.PlanMusic2, CustomerInfo.PlanMusic3,
                                     CustomerInfo.DelayPlayTime, CustomerInfo.RepeatTime);
            CustomerInfo.PlanMusicWave = music.Wave;
        }
        const ConvertedSound end = ConvertVoiceFile(CustomerInfo.PlanEndMusic, "", "", 0, 0);
        CustomerInfo.PlanEndWave = end.Wave;
        // A schedule of sound files is its sound: without it nobody is called.
        // A microphone schedule goes out without its prompt or end music.
        for (const ConvertedSound* sound : std::initializer_list<const ConvertedSound*>{&prompt, &music, &end}) {
            if (sound->Failure.empty())
                continue;
            if (CustomerInfo.PlaySource == 0) {
                FailPlanBroadcastForSound(stations, sound->Failure);
                return;
            }
            ReportSoundFailure(method, __LINE__, SoundFailureText(sound->Failure));
        }
        CustomerInfo.InviteStartTime = m_wiring.ZoneTime->GetSeconds();
        StartSpeakerConnTimer();
        const int volume = CustomerInfo.Volume;
        const StationLegRule rule{"PlanBroadcast", volume >= 0 ? std::optional<int>(volume) : std::nullopt, true,
                                  &CustomerInfo.PlanStationAccounts, &CustomerInfo.PlanStationNames};
        SetUpStationLegs(stations.Registered, rule);
        AddUnregisteredStations(stations.Unregistered);
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
    }
    if (!HasCalledActive())
        EndConsoleOrPlanBroadcast();
}

// Every station of the target is listed as failed, with the reason after
// the names; the copies made so far go, and the session is idle again.
void CallSession::FailPlanBroadcastForSound(const TargetStations& stations, const std::string& failure)
{
    const std::string text = SoundFailureText(failure);
    ReportSoundFailure("CallSession::ProcessPlanBroadcast", __LINE__, text);
    for (const std::string& name : DisplayNames(stations.Registered))
        AddFailedName(name);
    AddUnregisteredStations(stations.Unregistered);
    CustomerInfo.PlanFailedStations += "; " + text;
    WriteBroadcastLog();
    DeleteConvertedFiles();
    ResetPlanSession();
}

std::string CallSession::SoundFailureText(const std::string& failure) const
{
    const bool chinese = m_wiring.Console != nullptr && m_wiring.Console->GetLanguage() == 1;
    return (chinese ? "音效檔無法播放: " : "Sound file not played: ") + failure;
}

// Said to the error log, the system log and the operator's window.
void CallSession::ReportSoundFailure(const char* method, int line, const std::string& text)
{
    ReportError(method, line, text);
    WriteEventLog(EventLogType::Error, CATEGORY_REPORT, FunctionLineText(ReportTimeText(Now()), method, line, text));
    if (m_wiring.Console != nullptr)
        m_wiring.Console->ShowInformation(text);
}

// Enabled stations of the target whose registration has run out heard
// nothing: they are named among the failed ones, marked as not registered.
void CallSession::AddUnregisteredStations(const std::vector<std::string>& names)
{
    const bool chinese = m_wiring.Console != nullptr && m_wiring.Console->GetLanguage() == 1;
    for (const std::string& name : names)
        AddFailedName(name + (chinese ? " (未註冊)" : " (not registered)"));
}

// The stations of the session's targets, and the names of the chosen
// groups. The database lock is held only while the rows are read: the
// conversions and the requests to the stations come after it.
bool CallSession::ReadBroadcastStations(const std::string& targetList, const char* method, TargetStations& stations)
{
    const int kind = CustomerInfo.BroadcastKind;
    const bool groups = kind == DIRECT_GROUPS_BROADCAST || kind == PLAN_GROUPS_BROADCAST;
    if (kind < DIRECT_GROUPS_BROADCAST || kind > PLAN_STATIONS_BROADCAST || m_wiring.Console == nullptr) {
        ReportError(method, __LINE__, "no broadcast of kind " + std::to_string(kind) + " to set up");
        return false;
    }
    const std::vector<std::string> targets = SplitTargets(targetList);
    const std::string list = "(" + Placeholders(targets.size()) + ")";
    const std::string now = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
    // The same query reads the registered stations (registration ending
    // after now) and, with the condition turned round, the others.
    const auto query = [&](bool registered, std::vector<SqlValue>& values) {
        values.clear();
        if (kind == PLAN_GROUPS_BROADCAST) {
            values.assign(targets.begin(), targets.end());
            values.emplace_back(now);
            return std::string("select DISTINCT ") + kPlanGroupColumns +
                   " FROM DeviceGroup LEFT JOIN DeviceLists ON DeviceGroup .CustomerNO=DeviceLists .CustomerNO WHERE "
                   "DeviceLists.UseState='true' AND DeviceGroup.GroupID IN " + list + " and " +
                   RegistrationCondition("DeviceLists.ETime", registered);
        }
        values.emplace_back(now);
        values.insert(values.end(), targets.begin(), targets.end());
        return std::string("select ") + kStationColumns + " FROM DeviceLists WHERE UseState='true' and " +
               RegistrationCondition("ETime", registered) + " AND " +
               (kind == DIRECT_GROUPS_BROADCAST ? "CustomerNO IN (SELECT DISTINCT CustomerNO FROM DeviceGroup WHERE "
                                                  "UseState='true' AND GroupID IN " + list + ")"
                                                : "CustomerNO IN " + list);
    };
    try {
        DatabaseConnection connection = m_wiring.Console->GetConfigDatabase().Open();
        if (groups)
            ReadGroupNames(connection, targets, kind == DIRECT_GROUPS_BROADCAST ? CustomerInfo.DirectGroupNames
                                                                                : CustomerInfo.PlanGroupNames);
        std::vector<SqlValue> values;
        std::string sql = query(true, values);
        stations.Registered = connection.Query(sql, values);
        sql = query(false, values);
        stations.Unregistered = DisplayNames(connection.Query(sql, values));
        return true;
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
        return false;
    }
}

// The stations of a dialled group or station (one identifier, chosen by the
// caller: bound, never written into the statement), and the group's name.
// Unlike a schedule, every membership row counts, so a station listed twice
// in the group is invited twice.
bool CallSession::ReadDialledStations(const char* method, const std::string& target, bool groups,
                                      std::string& groupNames, TargetStations& stations)
{
    if (m_wiring.Console == nullptr)
        return false;
    const std::string now = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
    const auto query = [&](bool registered) {
        if (groups)
            return std::string("select ") + kPlanGroupColumns +
                   " FROM DeviceGroup LEFT JOIN DeviceLists ON DeviceGroup.CustomerNO=DeviceLists.CustomerNO WHERE "
                   "DeviceLists.UseState='true' and DeviceGroup.GroupID=? and " +
                   RegistrationCondition("DeviceLists.ETime", registered);
        return std::string("select ") + kStationColumns + " FROM DeviceLists WHERE UseState='true' and " +
               RegistrationCondition("ETime", registered) + " and CustomerNO=?";
    };
    const std::vector<SqlValue> values =
        groups ? std::vector<SqlValue>{target, now} : std::vector<SqlValue>{now, target};
    try {
        DatabaseConnection connection = m_wiring.Console->GetConfigDatabase().Open();
        if (groups)
            ReadGroupNames(connection, {target}, groupNames);
        stations.Registered = connection.Query(query(true), values);
        stations.Unregistered = DisplayNames(connection.Query(query(false), values));
        return true;
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
        return false;
    }
}

// A group without a name is listed by its number; a failure leaves the list as it was.
void CallSession::ReadGroupNames(DatabaseConnection& connection, const std::vector<std::string>& targets,
                                 std::string& names)
{
    try {
        const DatabaseRows groups = connection.Query(
            "select GroupID,Name FROM GroupInfo WHERE GroupID IN (" + Placeholders(targets.size()) + ")",
            std::vector<SqlValue>(targets.begin(), targets.end()));
        for (size_t i = 0; i < groups.size(); ++i) {
            const std::string name = groups[i].Text(1);
            AppendListItem(names, name.empty() ? groups[i].Text(0) : name, i == 0);
        }
    } catch (const DatabaseError&) {
    }
}

// One leg per usable station, up to the session's leg count. A row that
// cannot be read (a port or volume that is no number) is reported and
// passed over; the next row takes its leg. A leg that still has no RTP
// socket when tried once more (each failure is reported) is never invited:
// its station is listed among the failed ones with the reason, and the next
// row takes the next leg. Returns the legs invited.
int CallSession::SetUpStationLegs(const DatabaseRows& rows, const StationLegRule& rule)
{
    int leg = 0;
    int invited = 0;
    for (size_t index = 0; index < rows.size() && leg < CalledLegCount(); ++index) {
        const DatabaseRow& row = rows[index];
        std::optional<StationNumbers> numbers;
        try {
            numbers = ReadStationNumbers(row, rule.Volume);
        } catch (const std::exception& error) {
            ReportError("CallSession::SetUpStationLegs", __LINE__,
                        "station " + row.Text(ColumnCustomerNO) + " left out: " + error.what());
            continue;
        }
        if (LacksRtpSocket(RtpSource[static_cast<size_t>(leg)].get())) {
            const int language = m_wiring.Console != nullptr ? m_wiring.Console->GetLanguage() : 0;
            AddFailedName(StationDisplayName(row) + NoRtpPortText(language));
            ++leg;
            continue;
        }
        SetUpStationLeg(leg, row, rule.CallerUser, *numbers, rule.ConfiguredPort);
        AppendListItem(*rule.Numbers, row.Text(ColumnCustomerNO), invited == 0);
        AppendListItem(*rule.Names, UaInfo[static_cast<size_t>(leg)].DisplayName, invited == 0);
        ++leg;
        ++invited;
    }
    return invited;
}

// Every number of a station row, read before the leg is touched. A station
// that registered without a port in its Request-URI has none recorded: it is
// invited from the SIP socket's port.
CallSession::StationNumbers CallSession::ReadStationNumbers(const DatabaseRow& row, std::optional<int> volume) const
{
    StationNumbers numbers;
    numbers.BehindNat = !row.Text(ColumnRecvAddr).empty();
    numbers.Volume = volume ? *volume : StrictNumber(row.Text(ColumnVolume));
    numbers.MediaPort = StrictNumber(numbers.BehindNat ? row.Text(ColumnRecvPort) : row.Text(ColumnHostPort));
    numbers.HostPort = numbers.BehindNat ? StrictNumber(row.Text(ColumnHostPort)) : 0;
    const int localPort = StrictNumber(row.Text(ColumnLocalPort));
    numbers.LocalPort = localPort > 0 ? localPort : m_wiring.MiscInfo->GetLocalPort();
    return numbers;
}

void CallSession::SetUpStationLeg(int leg, const DatabaseRow& row, const std::string& callerUser,
                                  const StationNumbers& numbers, bool configuredPort)
{
    const auto index = static_cast<size_t>(leg);
    const std::string customerNO = row.Text(ColumnCustomerNO);
    CustomerInfo.CalledNumber = customerNO;
    CustomerInfo.Called.CustomerNO = customerNO;

    zelmora::UaInfo& info = UaInfo[index];
    const bool behindNat = numbers.BehindNat;
    info.UserInfo = row.Text(ColumnUserInfo);
    info.CustomerNO = customerNO;
    info.DisplayName = StationDisplayName(row);
    info.MediaAddr = behindNat ? row.Text(ColumnRecvAddr) : row.Text(ColumnHostInfo);
    info.MediaPort = numbers.MediaPort;
    info.HostAddr = behindNat ? row.Text(ColumnHostInfo) : "";
    info.HostPort = numbers.HostPort;

    SipUaDialogState& dialog = *UaDialog[index];
    const std::string localAddress = row.Text(ColumnLocalIP);
    dialog.SetRemoteAddress(info.MediaAddr);
    dialog.SetRemotePort(static_cast<uint16_t>(info.MediaPort));
    dialog.SetLocalAddress(localAddress);
    dialog.SetLocalPort(static_cast<uint16_t>(numbers.LocalPort));
    UaState[index] = CALL_OUT;
    dialog.IncLocalCSeq();
    const auto now = Now();
    dialog.SetLocalTag(SipUaDialogState::MakeLocalTag(now, m_wiring.Seat));
    CustomerInfo.CallerUser = callerUser;
    CustomerInfo.CallerDisplayName = callerUser;
    dialog.SetCustomerNO(customerNO);
    const int localPort = configuredPort ? m_wiring.MiscInfo->GetLocalPort() : dialog.GetLocalPort();
    dialog.SetLocalUri(" <sip:" + callerUser + "@" + localAddress + ":" + std::to_string(localPort) + ">");
    dialog.SetRemoteUri(info.HostAddr.empty()
                            ? " <sip:" + info.UserInfo + "@" + info.MediaAddr + ":" + std::to_string(info.MediaPort) + ">"
                            : " <sip:" + info.UserInfo + "@" + info.HostAddr + ":" + std::to_string(info.HostPort) + ">");
    dialog.SetCallID(NewGuidDigits() + "@" + localAddress);
    dialog.NewBranch();
    SetVolumeMessageToCalled(leg, numbers.Volume);

    dialog.IncLocalCSeq();
    const LocalDayCount day = DaysSince1899(now);
    const auto millisecondsToday = std::chrono::duration_cast<std::chrono::milliseconds>(day.sinceMidnight).count();
    dialog.SetCallID(std::to_string(m_wiring.ZoneTime->GetSeconds()) + "-" + std::to_string(millisecondsToday) + "-" +
                     std::to_string(day.days + kSerialDayOf1899) + "-" + std::to_string(m_wiring.Seat * 100 + leg) +
                     "@" + localAddress);
    UaDialog[CALLER_INDEX]->SetPayloadType(8);
    dialog.NewBranch();
    RetransCount[index] = 0;
    SendInviteToCalled(leg);
    StartCalledTimerA(leg);
}

// A console broadcast that reaches nobody says so to the operator's page,
// which would otherwise stay "connecting"; then the session is idle again.
void CallSession::FailConsoleBroadcast()
{
    PostBroadcastMessage(WM_GROUP_BROADCAST_FAILED, WM_DEVICE_BROADCAST_FAILED);
    ResetBroadcastSession();
}

void CallSession::ResetBroadcastSession()
{
    ClearCustomerInfo();
    ClearUaInboundInfo();
    ClearRuntimeDataForCaller();
}

// The earthquake alarm that fails clears its flag, so that the next alarm can start.
void CallSession::ResetPlanSession()
{
    EndEarthquakeAlarm();
    ResetBroadcastSession();
}

// The end of an earthquake alarm, however it ends, clears the console's flag
// that refuses every other schedule meanwhile; other broadcasts leave it alone.
void CallSession::EndEarthquakeAlarm()
{
    if (CustomerInfo.PlanKind == kEarthquakePlanKind && m_wiring.Console != nullptr)
        m_wiring.Console->SetEarthquakeInProgress(false);
}

std::chrono::system_clock::time_point CallSession::Now() const
{
    return m_wiring.Clock ? m_wiring.Clock() : std::chrono::system_clock::now();
}

} // namespace zelmora
