#include "sipstack/NonceKeyCache.h"

#include "platform/DateTimeText.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/SipText.h"


namespace zelmora {
namespace {

std::string MakeKey(const std::string& nonce, const std::string& address)
{
    return LowerCase(nonce + "--" + address);
}

} // namespace

NonceKeyCache::NonceKeyCache(const ZoneTimeData& zoneTime, ReportErrorThread* errorReporter, size_t capacity)
    : Capacity(capacity), ErrorReporter(errorReporter), ZoneTime(zoneTime)
{
}

// In each operation the lock guard lives inside the try block, so it is
// released before the handler reports.

void NonceKeyCache::AddPubKey(const std::string& nonce, const std::string& address)
{
    try {
        const std::string key = MakeKey(nonce, address);
        const std::lock_guard<std::mutex> guard(Lock);
        // Read under the lock, so the issues stay in the order of their times.
        const int64_t now = ZoneTime.GetSeconds();
        KeyList[key] = now;
        IssueOrder.push_back({key, now});
        // Every nonce has at least one issue, so this bounds both.
        while (IssueOrder.size() > Capacity)
            DropOldestLocked();
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::AddPubKey", AddPubKeyReportLine, error);
    }
}

bool NonceKeyCache::FindPubKey(const std::string& nonce, const std::string& address)
{
    try {
        const std::string key = MakeKey(nonce, address);
        const std::lock_guard<std::mutex> guard(Lock);
        return KeyList.contains(key);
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
        while (!IssueOrder.empty() && now >= IssueOrder.front().issuedSeconds + NonceLifeSeconds)
            DropOldestLocked();
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::PubKeyTimeOut", PubKeyTimeOutReportLine, error);
    }
}

size_t NonceKeyCache::GetCount()
{
    const std::lock_guard<std::mutex> guard(Lock);
    return KeyList.size();
}

void NonceKeyCache::DropOldestLocked()
{
    const Issue& oldest = IssueOrder.front();
    const auto latest = KeyList.find(oldest.key);
    if (latest != KeyList.end() && latest->second == oldest.issuedSeconds)
        KeyList.erase(latest);
    IssueOrder.pop_front();
}

void NonceKeyCache::ReportFailure(const char* function, int line, const std::exception& error)
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), function, line, error.what());
}

} // namespace zelmora
