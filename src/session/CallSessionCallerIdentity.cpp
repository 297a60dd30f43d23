/*
 * Looks up the caller, its peer host and its dialled target in the configuration database. Every
 * query goes through QueryConfig, which binds the peer's text as parameters and turns a missing
 * console or a failed query into "no rows". Found rows fill DmzInfo or CustomerInfo.Caller, while
 * the group and station look-ups only report whether any row exists.
 */
#include "session/CallSession.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "platform/Base64.h"
#include "platform/DateTimeText.h"

#include <optional>

namespace zelmora {
namespace {

// VerifyUser's answers.
constexpr int kUserVerified = 0;
constexpr int kUserRefused = 4;

} // namespace

// Every look-up here is asked with text that an unauthenticated peer chose
// (its address, the number it dialled, the user name it claims): the values
// are bound, never written into the statement.
std::optional<DatabaseRows> CallSession::QueryConfig(const char* method, const std::string& sql,
                                                     const std::vector<SqlValue>& values) const
{
    // Without a console there is no database, so every look-up behaves as if it found nothing.
    if (m_wiring.Console == nullptr)
        return std::nullopt;
    try {
        return m_wiring.Console->GetConfigDatabase().Query(sql, values);
    } catch (const std::exception& error) {
        // The failure is reported under the calling method's name, then treated exactly like an
        // empty result.
        ReportError(method, __LINE__, error.what());
        return std::nullopt;
    }
}

bool CallSession::GetDMZData(const std::string& hostAddress, int port)
{
    const auto rows = QueryConfig("CallSession::GetDMZData",
                                  "select HostName,PromptMusic,EndMusic,Volume,DefaultVolume FROM DMZ WHERE "
                                  "UseState='true' and HostAddr=?",
                                  {hostAddress});
    if (!rows || rows->empty())
        return false;
    const DatabaseRow& row = rows->front();
    // Built in a local and assigned only on a match, so a miss leaves the previous DmzInfo
    // untouched.
    DMZ_INFO found;
    found.HostAddr = hostAddress;
    found.HostPort = port;
    found.HostName = row.Text(0);
    found.PromptMusic = row.Text(1);
    found.EndMusic = row.Text(2);
    found.DefaultVolume = row.Flag(4);
    found.Volume = row.Integer(3);
    DmzInfo = found;
    return true;
}

int CallSession::VerifyUser(const SipProxyAuthorizationHeader& credentials, const std::string& method)
{
    const auto rows = QueryConfig("CallSession::VerifyUser", "select CustomerPwd,UseState from AtaList WHERE CustomerNO=?",
                                  {credentials.GetUsername()});
    // Exactly one enabled account row is required: a missing user, a duplicated CustomerNO or a
    // disabled account is refused alike.
    if (!rows || rows->size() != 1 || !rows->front().Flag(1))
        return kUserRefused;
    // The stored password is Base64 text; a value that does not decode refuses the user rather
    // than comparing against garbage.
    const std::optional<std::string> password = Base64Decode(rows->front().Text(0));
    if (!password)
        return kUserRefused;
    return credentials.ProvesPassword(*password, method) ? kUserVerified : kUserRefused;
}

bool CallSession::GetCallerDataByUsername(const std::string& userName)
{
    const auto rows = QueryConfig("CallSession::GetCallerDataByUsername",
                                  "select UserName,PromptMusic,EndMusic,Volume,DefaultVolume FROM AtaList WHERE "
                                  "UseState='true' and CustomerNO=?",
                                  {userName});
    if (!rows || rows->empty())
        return false;
    const DatabaseRow& row = rows->front();
    CallerInfo& caller = CustomerInfo.Caller;
    caller.CustomerNO = userName;
    caller.UserName = row.Text(0);
    caller.PromptMusic = row.Text(1);
    caller.EndMusic = row.Text(2);
    // The wave files belong to an earlier call and are cleared, so they are not reused for this
    // caller.
    caller.PromptWave.clear();
    caller.EndWave.clear();
    caller.DefaultVolume = row.Flag(4);
    caller.Volume = row.Integer(3);
    return true;
}

// A group is usable when at least one of its stations is enabled and registered.
bool CallSession::GetGroup(const std::string& number)
{
    // The WHERE test on DeviceLists drops the LEFT JOIN's unmatched rows. ETime is compared as
    // fixed-width text with the most significant field first, so string order matches time order.
    const auto rows = QueryConfig(
        "CallSession::GetGroup",
        "select DeviceGroup.CustomerNO,DeviceLists.UserInfo,DeviceLists.HostInfo,DeviceLists.HostPort,"
        "DeviceLists.RecvAddr,DeviceLists.RecvPort FROM DeviceGroup LEFT JOIN DeviceLists ON "
        "DeviceGroup.CustomerNO=DeviceLists.CustomerNO WHERE DeviceLists.UseState='true' and DeviceGroup.GroupID=? "
        "and DeviceLists.ETime>?",
        {number, FormatDateTime("yyyy/mm/dd hh:nn:ss", Now())});
    return rows && !rows->empty();
}

bool CallSession::GetDevice(const std::string& number)
{
    // Values bind in placeholder order: the current time for ETime first, then the number.
    const auto rows = QueryConfig("CallSession::GetDevice",
                                  "select CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort FROM DeviceLists "
                                  "WHERE UseState='true' and ETime>? and CustomerNO=?",
                                  {FormatDateTime("yyyy/mm/dd hh:nn:ss", Now()), number});
    return rows && !rows->empty();
}

} // namespace zelmora
