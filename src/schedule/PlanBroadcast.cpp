/*
 * Builds the fields a call session needs for a broadcast, either from one schedule row or from the
 * earthquake-alarm settings, and copies them into the session's info. FromRow checks every number
 * the broadcast depends on and throws std::invalid_argument on the first bad one, so a row is
 * either fully converted or not converted at all. EarthquakeAlarm fills in fixed values instead of
 * reading a row. WriteTo is the last step, run once the broadcast is built.
 */
#include "schedule/PlanBroadcast.h"

#include "config/DatabaseRow.h"
#include "config/SettingsRecords.h"
#include "schedule/PlanTable.h"
#include "session/BroadcastKind.h"
#include "session/CallSessionCustomerInfo.h"

#include <stdexcept>

namespace zelmora {
namespace {

// Reads an integer column with the lowest int as its fallback. Getting that fallback back counts
// as "not a number", and the exception names the column and quotes its raw text.
int RequiredNumber(const DatabaseRow& row, size_t column, const char* name)
{
    // Written as a sum because the literal 2147483648 does not fit in an int, while this
    // expression is the lowest int value.
    constexpr int kNotANumber = -2147483647 - 1;
    const int value = row.Integer(column, kNotANumber);
    if (value == kNotANumber)
        throw std::invalid_argument(std::string(name) + " is not a number: '" + row.Text(column) + "'");
    return value;
}

} // namespace

PlanBroadcast PlanBroadcast::FromRow(const DatabaseRow& row, PlanKind kind, const PlanTick& tick, int language)
{
    PlanBroadcast broadcast;
    broadcast.PlanLogID = RequiredNumber(row, PlanTable::LogIDColumn, "LogID");
    const int targetType = RequiredNumber(row, PlanTable::TargetTypeColumn, "TargetType");
    // Only 0 and 1 are accepted, so the kind computed below can take just two values.
    if (targetType != static_cast<int>(TargetType::Group) && targetType != static_cast<int>(TargetType::Station))
        throw std::invalid_argument("TargetType is neither 0 nor 1: '" + row.Text(PlanTable::TargetTypeColumn) + "'");
    // The target type shifts the group kind by one: a row with TargetType 1 (stations) gets
    // PLAN_GROUPS_BROADCAST + 1.
    broadcast.BroadcastKind = PLAN_GROUPS_BROADCAST + targetType;
    broadcast.PlanName = row.Text(PlanTable::PlanNameColumn);
    broadcast.PlanTargetID = row.Text(PlanTable::TargetIDColumn);
    // The time stamped on the broadcast is the tick's second, not a time read from the row.
    broadcast.PlanDateTime = tick.DateTimeText();
    broadcast.Kind = kind;
    broadcast.PlanTypeText = PlanDisplayText(kind, language);
    broadcast.PlaySource = RequiredNumber(row, PlanTable::PlaySourceColumn, "PlaySource");
    broadcast.DelayPlayTime = RequiredNumber(row, PlanTable::DelayPlayTimeColumn, "DelayPlayTime");
    broadcast.RepeatTime = RequiredNumber(row, PlanTable::RepeatTimeColumn, "RepeatTime");
    broadcast.PlanPromptMusic = row.Text(PlanTable::PromptMusicColumn);
    broadcast.PlanMusic = row.Text(PlanTable::PlanMusicColumn);
    broadcast.PlanMusic2 = row.Text(PlanTable::PlanMusic2Column);
    broadcast.PlanMusic3 = row.Text(PlanTable::PlanMusic3Column);
    broadcast.PlanEndMusic = row.Text(PlanTable::EndMusicColumn);
    broadcast.MicrophoneSource = row.Text(PlanTable::MicrophoneSourceColumn);
    // The capture time and the volume matter only where they are used; an
    // empty one elsewhere must not keep a bell from ringing.
    if (broadcast.PlaySource == static_cast<int>(zelmora::PlaySource::Microphone))
        broadcast.PlayMicrophoneTime = RequiredNumber(row, PlanTable::PlayMicrophoneTimeColumn, "PlayMicrophoneTime");
    else
        broadcast.PlayMicrophoneTime = row.Integer(PlanTable::PlayMicrophoneTimeColumn, 0);
    // When the default-volume flag is set, the volume column is not read at all and -1 is stored.
    // Otherwise a non-number there rejects the whole row.
    broadcast.Volume =
        row.Flag(PlanTable::DefaultVolumeColumn) ? -1 : RequiredNumber(row, PlanTable::VolumeColumn, "Volume");
    return broadcast;
}

// The alarm has no row, so the fixed kEarthquakePlanLogID takes the place of a LogID. It always
// goes to a group, plays the alarm file as a file source and uses each station's own volume.
// Delay, repeat and the other sounds keep their defaults.
PlanBroadcast PlanBroadcast::EarthquakeAlarm(const EARTHQUAKE_WARNING& earthquake, const PlanTick& tick,
                                             int language)
{
    PlanBroadcast broadcast;
    broadcast.PlanLogID = kEarthquakePlanLogID;
    broadcast.BroadcastKind = PLAN_GROUPS_BROADCAST;
    broadcast.PlanTargetID = earthquake.GroupID;
    broadcast.PlanDateTime = tick.DateTimeText();
    broadcast.Kind = PlanKind::Earthquake;
    broadcast.PlanTypeText = PlanDisplayText(PlanKind::Earthquake, language);
    broadcast.PlaySource = static_cast<int>(zelmora::PlaySource::File);
    broadcast.PlanMusic = earthquake.AlarmFile;
    broadcast.Volume = -1;
    return broadcast;
}

// Copies every field except PlanName. Kind is stored as its int value.
void PlanBroadcast::WriteTo(CallSessionCustomerInfo& info) const
{
    info.PlanLogID = PlanLogID;
    info.BroadcastKind = BroadcastKind;
    info.PlanTargetID = PlanTargetID;
    info.PlanDateTime = PlanDateTime;
    info.PlanKind = static_cast<int>(Kind);
    info.PlanTypeText = PlanTypeText;
    info.PlaySource = PlaySource;
    info.DelayPlayTime = DelayPlayTime;
    info.RepeatTime = RepeatTime;
    info.PlanPromptMusic = PlanPromptMusic;
    info.PlanMusic = PlanMusic;
    info.PlanMusic2 = PlanMusic2;
    info.PlanMusic3 = PlanMusic3;
    info.PlanEndMusic = PlanEndMusic;
    info.MicrophoneSource = MicrophoneSource;
    info.PlayMicrophoneTime = PlayMicrophoneTime;
    info.Volume = Volume;
}

} // namespace zelmora
