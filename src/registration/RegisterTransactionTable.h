#pragma once

// The recent REGISTER transactions, so that a station's retransmission is
// absorbed as a non-INVITE server transaction absorbs it (RFC 3261 17.2.2):
// while the REGISTER is in hand its copies are dropped, and
// once it is answered each copy gets the same answer again for 32 s (Timer J),
// without a look at the nonce cache or the database. Handled anew, a copy
// would find its nonce's use already taken and be told its nonce is stale,
// before the 200 when it came while the row was being committed; the station
// takes that 401 for its transaction's answer.
//
// A copy is the very same datagram from the same address and port; anything
// else (another Contact or Authorization, another port) is a request of its
// own and meets the credential checks. The key is a SHA-256 digest of the
// three, so an entry costs the same whatever the request's size. A REGISTER
// in hand is always kept: the pool bounds how many it holds, and one
// forgotten while in hand would be handled twice. An answer longer than
// LongestAnswerKept is not kept (its copies are handled anew).
//
// The answers are kept in two parts that never push each other out. The
// answer to a REGISTER whose credentials proved an account's password (its
// 200, or its 500 when the row could not be written) is kept under that
// account, the latest ProvedAnswersPerAccount of each: only a password adds
// to them, so however many requests others send, a station's copy gets its
// answer for the whole 32 s, and their memory is bounded by the accounts, not
// by any rate. Every other answer (challenges, refusals, stale nonces: what
// anyone may cause without a password) is one of at most `capacity`, the
// oldest forgotten first, so a flood of requests cannot grow the table beyond
// a few tens of megabytes. A REGISTER without credentials is kept too: a copy
// answered anew would get another challenge, with another To tag and nonce,
// which a strict client takes for an answer that does not belong to its
// transaction.
//
// Thread-safe: the receive thread begins transactions, the workers and the
// contact writer answer them.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelmora {

class RegisterTransactionTable {
public:
    using Key = std::array<unsigned char, 32>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Timer J for UDP: 64 times T1 (500 ms).
    static constexpr std::chrono::seconds AnswerKeptFor{32};
    // Answers kept of REGISTERs that proved no password: more than a site's
    // stations cause in 32 s; under a flood two seconds or more of them, past
    // a station's first retransmissions (500 ms, 1 s).
    static constexpr size_t DefaultCapacity = 16'384;
    // Answers kept of each account's proved REGISTERs. A station sends its
    // next REGISTER only once the last one is answered (RFC 3261 10.2), so
    // one would do; the rest serve several stations sharing an account, and
    // a load generator that registers each of its accounts eight times a
    // second gets eight seconds of copies answered, past its retransmissions
    // at 0.5, 1.5, 3.5 and 7.5 s.
    static constexpr size_t ProvedAnswersPerAccount = 64;
    // A REGISTER's answer is a few hundred bytes; a request over UDP should
    // stay under 1,300 (RFC 3261 18.1.1).
    static constexpr size_t LongestAnswerKept = 2048;

    enum class Arrival {
        New,      // kept as in hand now: the caller hands it on for its answer
        InHand,   // a copy of one being answered: drop it
        Answered, // a copy of one answered: send the answer again
    };
    struct Seen {
        Arrival arrival;
        std::string answer; // for Answered
    };

    explicit RegisterTransactionTable(size_t capacity = DefaultCapacity,
                                      Clock clock = std::chrono::steady_clock::now);

    static Key KeyOf(const std::string& remoteIP, int remotePort, const std::string& message);

    // A REGISTER as it arrives.
    Seen Begin(const Key& key);
    // The answer kept for a transaction answered, without beginning one; "" for none.
    std::string AnswerOf(const Key& key);
    // The final answer of a transaction in hand, kept for its copies from now
    // on. Nothing for one that is not kept (never begun, answered, or forgotten).
    void Answer(const Key& key, const std::string& answer);
    // As Answer, for a REGISTER whose credentials proved `account`'s password.
    void AnswerProved(const Key& key, const std::string& account, const std::string& answer);
    // A transaction in hand that will not be answered: its next copy is handled as new.
    void Forget(const Key& key);

    size_t GetCount();

private:
    struct Entry {
        Key key;
        bool answered = false;
        std::string answer;
        std::chrono::steady_clock::time_point expires;
        std::string account; // whose password it proved; for an answer in m_proved
    };
    struct KeyHash {
        size_t operator()(const Key& key) const
        {
            size_t hash = 0;
            std::memcpy(&hash, key.data(), sizeof hash); // a digest's bytes are evenly spread already
            return hash;
        }
    };

    using Entries = std::list<Entry>;

    // Call with the lock held. Moves the entry in hand to the answers `answers`;
    // false when the answer is too long to keep (the entry is then forgotten).
    bool KeepAnswerLocked(Entries::iterator entry, const std::string& answer, Entries& answers);
    // Forgets what has expired, oldest first.
    void ForgetExpiredLocked(Entries& entries, std::chrono::steady_clock::time_point now);
    void EraseLocked(Entries& entries, Entries::iterator entry);

    const size_t m_capacity;
    const Clock m_clock;
    std::mutex m_lock;
    // Each list oldest expiry first: an entry lives AnswerKeptFor from its
    // arrival while in hand, then from its answer. Answering moves an entry
    // from the first list to one of the others.
    Entries m_inHand;
    Entries m_answered;
    Entries m_proved;
    std::unordered_map<Key, Entries::iterator, KeyHash> m_entries;
    // Each account's entries of m_proved, oldest first.
    std::unordered_map<std::string, std::vector<Entries::iterator>> m_provedOf;
};

} // namespace zelmora
