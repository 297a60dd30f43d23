#pragma once

#include <atomic>

namespace zelmora {

// Whether a station leg's audio kept failing to reach the station: its sends
// were refused locally or came back as ICMP unreachable errors. A receive-only
// station gives no other sign, so only these errors count, never silence.
//
// A run of failures holds every failure that came within kSendsThatClear good
// sends of the one before it. It names the station when it holds
// kFailuresToName failures and was still going on when asked: the good sends
// since its last failure are too few to show that the errors have stopped.
// How many that takes follows the pace the errors came at: twice the longest
// spell of good sends between two of the run's failures, so a remote host
// sending its errors about one a second while the audio goes out at fifty is
// still named at the end of its page, while a port that opened late and heard
// the rest of the page is not. One refused datagram among good ones is no
// failure.
//
// Sent runs on the sending thread, Failed on the sending or the receiving
// thread, the rest on the session thread; all fields are atomic.
class StationReachability {
public:
    static constexpr int kFailuresToName = 3;
    // Five seconds of 20 ms frames: a spell this long ends any run.
    static constexpr int kSendsThatClear = 250;
    // A second and a half: more than the second between two errors of a
    // remote host, which may send its first few at once and the next a second
    // later.
    static constexpr int kFewestSendsThatClear = 75;

    // A datagram went out to the station.
    void Sent();
    // A datagram could not be sent, or came back refused.
    void Failed();
    bool KeptFailing() const;
    void Clear();

private:
    std::atomic<int> m_failures{0};
    std::atomic<int> m_sentSinceFailure{0};
    // The longest spell of good sends between two failures of the run.
    std::atomic<int> m_longestSpell{0};
};

} // namespace zelmora
