#pragma once

// The nonces that the server has handed out in its digest challenges (401 to
// a REGISTER, 407 to an INVITE), each with the address of the peer it went
// to. A peer's credentials are checked only when their nonce was issued to
// that peer's address and is still fresh: the sweeper removes every nonce five
// seconds after it was issued. A nonce is not used up by a check, so a
// retransmitted request still passes.
//
// One cache serves every call session, registrar worker and the sweeper; one
// lock guards it. Failures are reported after the lock is released.
//
// Look-ups are hashed, and the cache holds at most its capacity: every
// unauthenticated request adds a nonce, so a flood of them must cost neither
// memory nor look-up time without bound. When full, the oldest nonce goes
// first; its peer is simply challenged again.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zelmora {

class ReportErrorThread;
class ZoneTimeData;

class NonceKeyCache {
public:
    static constexpr int64_t NonceLifeSeconds = 5;
    // Room for 14,000 challenges a second over a nonce's longest stay (its
    // life plus one sweep interval).
    static constexpr size_t DefaultCapacity = 100'000;
    static constexpr int AddPubKeyReportLine = 43;
    static constexpr int PubKeyTimeOutReportLine = 73;
    static constexpr int FindPubKeyReportLine = 94;

    // `errorReporter` may be null: failures are then silent.
    NonceKeyCache(const ZoneTimeData& zoneTime, ReportErrorThread* errorReporter,
                  size_t capacity = DefaultCapacity);
    NonceKeyCache(const NonceKeyCache&) = delete;
    NonceKeyCache& operator=(const NonceKeyCache&) = delete;

    // Records a nonce issued to a peer address (dotted IPv4, no port) at the
    // clock's current second; issuing it again starts its life again. Call it
    // before the challenge goes out, so the answer can never arrive first.
    // When the cache is full the oldest nonce is dropped.
    void AddPubKey(const std::string& nonce, const std::string& address);
    // True when the nonce (in any letter case) was issued to this address and
    // has not been swept yet.
    bool FindPubKey(const std::string& nonce, const std::string& address);
    // Removes every nonce issued NonceLifeSeconds or more ago; the sweeper's work.
    void PubKeyTimeOut();

    size_t GetCount();

private:
    struct Issue {
        std::string key; // lower-case nonce, "--", address
        int64_t issuedSeconds;
    };

    // Call with the lock held: removes the oldest issue, and its nonce unless
    // that was issued again later.
    void DropOldestLocked();
    void ReportFailure(const char* function, int line, const std::exception& error);

    const size_t Capacity;
    std::unordered_map<std::string, int64_t> KeyList; // key -> second of its latest issue
    std::deque<Issue> IssueOrder;                      // every issue, oldest first
    std::mutex Lock;
    ReportErrorThread* const ErrorReporter;
    const ZoneTimeData& ZoneTime;
};

} // namespace zelmora
