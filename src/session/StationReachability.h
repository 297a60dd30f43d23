#pragma once

#include <atomic>

namespace zelmora {

// Whether a station leg's audio kept failing to reach the station: its sends
// were refused locally or came back as ICMP unreachable errors. A receive-only
// station gives no other sign, so only these errors count, never silence.
// A run of failures counts once it holds kFailuresToName of them with fewer
// than kSendsThatClear good sends since the last one: one refused datagram
// among good ones is no failure, and remote hosts send their ICMP errors at
// about one a second while the audio goes out at fifty.
//
// Sent runs on the sending thread, Failed on the sending or the receiving
// thread, the rest on the session thread; all fields are atomic.
class StationReachability {
public:
    static constexpr int kFailuresToName = 3;
    // Five seconds of 20 ms frames.
    static constexpr int kSendsThatClear = 250;

    // A datagram went out to the station.
    void Sent();
    // A datagram could not be sent, or came back refused.
    void Failed();
    bool KeptFailing() const;
    void Clear();

private:
    std::atomic<int> m_failures{0};
    std::atomic<int> m_sentSinceFailure{0};
};

} // namespace zelmora
