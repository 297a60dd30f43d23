#pragma once

// The nonces that the server has handed out in its digest challenges (401 to
// a REGISTER, 407 to an INVITE), each with the address of the peer it went
// to. A peer's credentials are checked only when their nonce was issued to
// that peer's address and is still fresh. Looking a nonce up does not use it
// up; credentials that proved a password are then taken as one use of their
// nonce (TakeNonceUse), so that a request copied off the wire and sent again
// passes no more: with qop the nonce count must rise with every use of a
// nonce by one user and cnonce, and without qop (RFC 2069 answers) a nonce
// serves each user once. The peer whose answer is refused so is told its nonce is stale,
// with a new one: a station that reuses its nonce simply answers again.
//
// A nonce lives five minutes: long enough that an answer to a challenge which
// waited in a queue under overload, or was retransmitted a few times, still
// finds it. After its life it is kept as long again, so that a peer that
// returns with it is told its nonce is stale (and retries with a new one
// without asking its user) instead of being refused as a stranger.
//
// One cache serves every call session, registrar worker, the receive routine
// and the sweeper; one lock guards it. Failures are reported after the lock is
// released.
//
// Memory stays bounded under a flood of unauthenticated requests: a peer
// address challenged again within a minute gets the same nonce, so one
// address holds at most a nonce a minute for as long as nonces are kept
// (and every station behind one address translation shares them); and the
// cache never holds more than its capacity. When full, the oldest nonce goes
// first; its peer is simply challenged again. A nonce once used is not handed
// out again (a client starts its count anew with every challenge), so an
// address gets a new nonce after each use, which only a proved password (or a
// copy of one, answered with that one new nonce until it is used) can cause.
// A nonce's uses go with it, and the uses together are held to the same
// capacity.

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
    // What the cache knows of a nonce that a peer presents.
    enum class NonceState {
        Unknown, // never issued to this address, or forgotten
        Fresh,   // issued to this address and within its life
        Expired, // issued to this address, but its life is over: the peer is told it is stale
    };

    static constexpr int64_t NonceLifeSeconds = 300;
    // How long an expired nonce is still known as ours.
    static constexpr int64_t ExpiredNonceKeptSeconds = 300;
    // A peer challenged again within this time gets the nonce it got last, so
    // every nonce handed out has at least four minutes of its life left.
    static constexpr int64_t NonceReuseSeconds = 60;
    // At most a nonce a minute for each of 10,000 peer addresses over the
    // time nonces are kept.
    static constexpr size_t DefaultCapacity = 100'000;
    static constexpr int AddPubKeyReportLine = 43;
    static constexpr int PubKeyTimeOutReportLine = 73;
    static constexpr int FindPubKeyReportLine = 94;
    static constexpr int TakeNonceUseReportLine = 120;

    // `errorReporter` may be null: failures are then silent.
    NonceKeyCache(const ZoneTimeData& zoneTime, ReportErrorThread* errorReporter,
                  size_t capacity = DefaultCapacity);
    NonceKeyCache(const NonceKeyCache&) = delete;
    NonceKeyCache& operator=(const NonceKeyCache&) = delete;

    // The nonce to challenge a peer address with: the one issued to it within
    // the last NonceReuseSeconds when nobody has used it yet, else a new one, recorded as AddPubKey does
    // before it is returned, so that the answer can never arrive first. ""
    // when it cannot be recorded.
    std::string IssuePubKey(const std::string& address);
    // Records a nonce issued to a peer address (dotted IPv4, no port) at the
    // clock's current second; issuing it again starts its life again. It
    // becomes the address's nonce that IssuePubKey hands out again. When the
    // cache is full the oldest nonce is dropped.
    void AddPubKey(const std::string& nonce, const std::string& address);
    // Whether the nonce (in any letter case) was issued to this address, and
    // whether it is still fresh.
    NonceState FindPubKey(const std::string& nonce, const std::string& address);
    // Takes one use of a nonce issued to this address, by credentials of
    // `user` that proved its password. With qop the answer names its cnonce
    // and nonce count (nc, one to eight hexadecimal digits); without, both are
    // "". True when the use counts: with a count, it must be above every count
    // this user took with this nonce and cnonce before (a client may pick a
    // new cnonce for each request, and run several at once on one nonce; the
    // digest covers both, so a copy cannot change them); without one, this
    // user must not have answered the nonce without qop before. False for a
    // replay, a count that is no count, and a nonce the cache no longer holds.
    bool TakeNonceUse(const std::string& nonce, const std::string& address, const std::string& user,
                      const std::string& cnonce, const std::string& nonceCount);
    // Forgets every nonce whose life and time kept after it are over; the sweeper's work.
    void PubKeyTimeOut();

    size_t GetCount();

private:
    struct Issue {
        std::string key; // lower-case nonce, "--", address
        std::string nonce;
        std::string address;
        int64_t issuedSeconds;
    };

    // Call with the lock held.
    void AddLocked(const std::string& nonce, const std::string& address, int64_t now);
    // Call with the lock held: removes the oldest issue, and its nonce and
    // the nonce's uses unless that was issued again later.
    void DropOldestLocked();
    void ReportFailure(const char* function, int line, const std::exception& error);

    const size_t Capacity;
    std::unordered_map<std::string, int64_t> KeyList; // key -> second of its latest issue
    std::deque<Issue> IssueOrder;                      // every issue, oldest first
    std::unordered_map<std::string, Issue> LatestIssue; // address -> the latest issue to it
    // key -> user and cnonce -> the highest nonce count taken (an answer without qop: its own mark)
    std::unordered_map<std::string, std::unordered_map<std::string, uint64_t>> NonceUses;
    size_t UseCount = 0; // entries of all NonceUses' inner maps
    std::mutex Lock;
    ReportErrorThread* const ErrorReporter;
    const ZoneTimeData& ZoneTime;
};

} // namespace zelmora
