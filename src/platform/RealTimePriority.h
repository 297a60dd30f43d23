#pragma once

namespace zelmora {

// How urgent a media thread is. Pacing threads (the media timer, the wave
// players) must run above the many RTP receive threads, so that a burst of
// incoming RTP never delays an outgoing packet.
enum class RealTimeRank {
    Receive, // lowest real-time priority, round-robin among equals
    Pacing,  // a middle real-time priority
};

// Asks for real-time scheduling of the calling thread. Best effort: without
// the privilege the thread keeps its normal priority and the call returns false.
bool RequestRealTimePriority(RealTimeRank rank);

} // namespace zelmora
