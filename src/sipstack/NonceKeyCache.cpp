#include "sipstack/NonceKeyCache.h"

#include "platform/DateTimeText.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/DigestCalc.h"
#include "sipstack/SipText.h"

#include <limits>
#include <optional>

namespace zelmora {
namespace {

std::string MakeKey(const std::string& nonce, const std::string& address)
{
    return LowerCase(nonce + "--" + address);
}

// What a use without qop records: above every count, so that the nonce serves its user no more.
constexpr uint64_t kUsedWithoutCount = std::numeric_limits<uint64_t>::max();

// An nc parameter (RFC 2617: eight hexadecimal digits; fewer are taken too), or nothing.
std::optional<uint64_t> ParseNonceCount(const std::string& text)
{
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return std::stoull(text, nullptr, 16);
}

} // namespace

NonceKeyCache::NonceKeyCache(const ZoneTimeData& zoneTime, ReportErrorThread* errorReporter, size_t capacity)
    : Capacity(capacity), ErrorReporter(errorReporter), ZoneTime(zoneTime)
{
}

// In each operation the lock guard lives inside the try block, so it is
// released before the handler reports.

// When recording fails (reported), the nonce goes out all the same: its
// answer is then challenged again.
std::string NonceKeyCache::IssuePubKey(const std::string& address)
{
    std::string nonce;
    try {
        const std::lock_guard<std::mutex> guard(Lock);
        const int64_t now = ZoneTime.GetSeconds();
        const auto latest = LatestIssue.find(address);
        if (latest != LatestIssue.end() && now < latest->second.issuedSeconds + NonceReuseSeconds &&
            !NonceUses.contains(latest->second.key))
            return latest->second.nonce;
        nonce = NewDigestNonce();
        AddLocked(nonce, address, now);
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::AddPubKey", AddPubKeyReportLine, error);
    }
    return nonce;
}

void NonceKeyCache::AddPubKey(const std::string& nonce, const std::string& address)
{
    try {
        const std::lock_guard<std::mutex> guard(Lock);
        // Read under the lock, so the issues stay in the order of their times.
        AddLocked(nonce, address, ZoneTime.GetSeconds());
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::AddPubKey", AddPubKeyReportLine, error);
    }
}

void NonceKeyCache::AddLocked(const std::string& nonce, const std::string& address, int64_t now)
{
    Issue issue{MakeKey(nonce, address), nonce, address, now};
    KeyList[issue.key] = now;
    LatestIssue[address] = issue;
    IssueOrder.push_back(std::move(issue));
    // Every nonce has at least one issue, so this bounds all three.
    while (IssueOrder.size() > Capacity)
        DropOldestLocked();
}

NonceKeyCache::NonceState NonceKeyCache::FindPubKey(const std::string& nonce, const std::string& address)
{
    try {
        const std::string key = MakeKey(nonce, address);
        const std::lock_guard<std::mutex> guard(Lock);
        const auto found = KeyList.find(key);
        if (found == KeyList.end())
            return NonceState::Unknown;
        return ZoneTime.GetSeconds() < found->second + NonceLifeSeconds ? NonceState::Fresh : NonceState::Expired;
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::FindPubKey", FindPubKeyReportLine, error);
    }
    return NonceState::Unknown;
}

bool NonceKeyCache::TakeNonceUse(const std::string& nonce, const std::string& address, const std::string& user,
                                 const std::string& cnonce, const std::string& nonceCount)
{
    try {
        std::optional<uint64_t> count = kUsedWithoutCount;
        if (!nonceCount.empty())
            count = ParseNonceCount(nonceCount);
        if (!count)
            return false;
        const std::string key = MakeKey(nonce, address);
        const std::lock_guard<std::mutex> guard(Lock);
        if (!KeyList.contains(key))
            return false;
        auto& uses = NonceUses[key];
        // Without qop the digest does not cover a cnonce, so a copy could
        // name any: it does not count. "\n" is in no header value, so no
        // user and cnonce pair reads as another.
        const std::string useKey = user + "\n" + (nonceCount.empty() ? "" : cnonce);
        const auto [taken, isFirst] = uses.try_emplace(useKey, *count);
        if (isFirst) {
            ++UseCount;
            while (UseCount > Capacity && !IssueOrder.empty())
                DropOldestLocked();
            return true;
        }
        // A count is above the one taken last; an answer without one comes
        // once, and no count follows it.
        if (*count == kUsedWithoutCount || *count <= taken->second)
            return false;
        taken->second = *count;
        return true;
    } catch (const std::exception& error) {
        ReportFailure("NonceKeyCache::TakeNonceUse", TakeNonceUseReportLine, error);
    }
    return false;
}

void NonceKeyCache::PubKeyTimeOut()
{
    try {
        const int64_t now = ZoneTime.GetSeconds();
        const std::lock_guard<std::mutex> guard(Lock);
        while (!IssueOrder.empty() &&
               now >= IssueOrder.front().issuedSeconds + NonceLifeSeconds + ExpiredNonceKeptSeconds)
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
    if (latest != KeyList.end() && latest->second == oldest.issuedSeconds) {
        KeyList.erase(latest);
        const auto uses = NonceUses.find(oldest.key);
        if (uses != NonceUses.end()) {
            UseCount -= uses->second.size();
            NonceUses.erase(uses);
        }
    }
    const auto latestToAddress = LatestIssue.find(oldest.address);
    if (latestToAddress != LatestIssue.end() && latestToAddress->second.key == oldest.key &&
        latestToAddress->second.issuedSeconds == oldest.issuedSeconds)
        LatestIssue.erase(latestToAddress);
    IssueOrder.pop_front();
}

void NonceKeyCache::ReportFailure(const char* function, int line, const std::exception& error)
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), function, line, error.what());
}

} // namespace zelmora
