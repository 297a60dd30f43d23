#include "sipstack/NonceKeyCache.h"

#include "platform/DateTimeText.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/SipText.h"

#include <algorithm>

namespace zelmora {
namespace {

std::string MakeKey(const std::string& nonce, const std::string& address)
{
    return LowerCase(nonce + "--" + address);
}

} // namespace

NonceKeyCache::NonceKeyCache(const ZoneTimeData& zoneTime, ReportErrorThread* errorReporter)
    : ErrorReporter(errorReporter), ZoneTime(zoneTime)
{
}

// In each operation the lock guard lives inside the try block, so it is
// released before the handler reports.

void NonceKeyCache::AddPubKey(const std::string& nonce, const std::string& address)
{
    try {
        const std::string key = MakeKey(nonce, address);
        const int64_t now = ZoneTime.GetSeconds();
        const std::lock_guard<std::mutex> guard(Lock);
        const auto entry = std::find_if(KeyList.begin(), KeyList.end(), [&](const Entry& e) { return e.key == key; });
        if (entry != KeyList.end())
            entry->issuedSeconds = now;
        else
            KeyList.push_back({key, now});
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::AddPubKey", AddPubKeyReportLine, error);
    }
}

bool NonceKeyCache::FindPubKey(const std::string& nonce, const std::string& address)
{
    try {
        const std::string key = MakeKey(nonce, address);
        const std::lock_guard<std::mutex> guard(Lock);
        return std::any_of(KeyList.begin(), KeyList.end(), [&](const Entry& e) { return e.key == key; });
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::FindPubKey", FindPubKeyReportLine, error);
    }
    return false;
}

void NonceKeyCache::PubKeyTimeOut()
{
    try {
        const int64_t now = ZoneTime.GetSeconds();
        const std::lock_guard<std::mutex> guard(Lock);
        std::erase_if(KeyList, [now](const Entry& e) { return now >= e.issuedSeconds + NonceLifeSeconds; });
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::PubKeyTimeOut", PubKeyTimeOutReportLine, error);
    }
}

void NonceKeyCache::ReportFailure(const char* function, int line, const std::exception& error)
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), function, line, error.what());
}

} // namespace zelmora
