/*
 * Chooses, for each broadcast kind, the type text and the CallSessionCustomerInfo fields that fill
 * a broadcast-log row. Kinds 1 to 6 take a text date from the direct, schedule or IVR fields.
 * Kinds 7 to 10 take the dial-in Called fields with a date-time value. Any other kind gives
 * columns left unknown.
 */
#include "session/BroadcastKind.h"

namespace zelmora {
namespace {

const char* TypeText(const char* english, const char* chinese, int language)
{
    // Only 1 picks Chinese; 0 and every other value give English.
    return language == 1 ? chinese : english;
}

const char* GroupsText(int language)
{
    return TypeText("Extension Groups Broadcast", "分機群組廣播", language);
}

const char* StationsText(int language)
{
    return TypeText("Extension Stations Broadcast", "分機單點廣播", language);
}

BroadcastLogColumns DialInColumns(const CallSessionCustomerInfo& info, bool groups, int language)
{
    BroadcastLogColumns columns;
    columns.known = true;
    columns.TypeText = groups ? GroupsText(language) : StationsText(language);
    // Dial-in kinds reuse the extension type texts: groups take the group names and stations take
    // the station names.
    columns.Target = groups ? info.Called.GroupNames : info.Called.StationNames;
    columns.DateTime = info.Called.CalloutDateTime;
    columns.FailedStations = info.Called.FailedStations;
    return columns;
}

BroadcastLogColumns Columns(std::string typeText, std::string target, std::string date, std::string failed)
{
    BroadcastLogColumns columns;
    columns.known = true;
    columns.TypeText = std::move(typeText);
    columns.Target = std::move(target);
    // Kinds 1 to 6 fill DateText and leave DateTime at 0.
    columns.DateText = std::move(date);
    columns.FailedStations = std::move(failed);
    return columns;
}

} // namespace

BroadcastLogColumns GetBroadcastLogColumns(const CallSessionCustomerInfo& info, int language)
{
    switch (info.BroadcastKind) {
    case DIRECT_GROUPS_BROADCAST:
        return Columns(TypeText("Groups Broadcast Directly", "直接群組廣播", language), info.DirectGroupNames,
                       info.DirectDateTime, info.DirectFailedStations);
    case DIRECT_STATIONS_BROADCAST:
        return Columns(TypeText("Stations Broadcast Directly", "直接單點廣播", language), info.DirectStationNames,
                       info.DirectDateTime, info.DirectFailedStations);
    case PLAN_GROUPS_BROADCAST:
        // Schedule kinds use the stored PlanTypeText as it is, whatever the language.
        return Columns(info.PlanTypeText, info.PlanGroupNames, info.PlanDateTime, info.PlanFailedStations);
    case PLAN_STATIONS_BROADCAST:
        return Columns(info.PlanTypeText, info.PlanStationNames, info.PlanDateTime, info.PlanFailedStations);
    case EXTENSION_GROUPS_BROADCAST:
        return Columns(GroupsText(language), info.IvrGroupNames, info.IvrDateTime, info.IvrFailedStations);
    case EXTENSION_STATIONS_BROADCAST:
        return Columns(StationsText(language), info.IvrStationNames, info.IvrDateTime, info.IvrFailedStations);
    case P2P_GROUPS_BROADCAST:
    case ATA_GROUPS_BROADCAST:
        return DialInColumns(info, true, language);
    case P2P_STATIONS_BROADCAST:
    case ATA_STATIONS_BROADCAST:
        return DialInColumns(info, false, language);
    default:
        // A default result keeps known false and every text empty.
        return {};
    }
}

} // namespace zelmora
