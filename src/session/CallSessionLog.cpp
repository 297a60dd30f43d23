#include "session/CallSession.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "platform/DateTimeText.h"
#include "platform/EventLog.h"
#include "runtime/Reporter.h"
#include "runtime/TextHelpers.h"
#include "session/BroadcastKind.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace zelmora {
namespace {

constexpr int64_t kDaysFrom1899To1970 = 25569;
constexpr double kSecondsPerDay = 86400.0;
const std::string kBroadcastRowLost = "The broadcast log row could not be written: ";

// A local date-time value (days since 30 December 1899 with the day's
// fraction) as "yyyy/mm/dd hh:nn:ss". The value already is local time, so it
// is broken down without a time zone.
std::string DateTimeValueText(double days)
{
    const auto seconds = static_cast<time_t>(std::llround((days - kDaysFrom1899To1970) * kSecondsPerDay));
    std::tm parts{};
    if (gmtime_r(&seconds, &parts) == nullptr)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

} // namespace

// One BroadcastLog row for the broadcast that ends: its date, kind, targets
// and the stations given up, those still ringing and those that could not
// be reached among them. A session without a broadcast writes four empty
// texts. The texts are bound, so names holding quotes are stored as they are.
//
// A row that meets another program's lock on the file is kept and written
// once the file is free, by the database's log row writer: this thread goes
// on at once. A row that cannot be written (a full disk, a damaged file) is
// lost; the broadcast itself has already ended. The failure goes to the
// error reporter and to the system log as well, since the error log file may
// sit on the same full disk.
void CallSession::WriteBroadcastLog()
{
    try {
        if (m_wiring.Console == nullptr)
            return;
        AddRingingStationsToFailed();
        AddUnreachableStationsToFailed();
        const BroadcastLogColumns columns = GetBroadcastLogColumns(CustomerInfo, m_wiring.Console->GetLanguage());
        const std::string date = columns.DateText.empty() && columns.DateTime != 0.0
                                     ? DateTimeValueText(columns.DateTime)
                                     : columns.DateText;
        m_wiring.Console->GetConfigDatabase().LogRows().Write(
            {"insert into BroadcastLog( BroadcastDateTime, BroadcastType, BroadcastTarget, FailureTarget ) "
             "values (?,?,?,?)",
             {date, columns.TypeText, columns.Target, columns.FailedStations},
             "CallSession::WriteBroadcastLog",
             __LINE__,
             kBroadcastRowLost});
    } catch (const std::exception& error) {
        const std::string message = kBroadcastRowLost + error.what();
        ReportError("CallSession::WriteBroadcastLog", __LINE__, message);
        WriteEventLog(EventLogType::Error, CATEGORY_REPORT,
                      FunctionLineText(ReportTimeText(Now()), "CallSession::WriteBroadcastLog", __LINE__, message));
    }
}

} // namespace zelmora
