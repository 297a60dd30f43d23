#pragma once

namespace zelmora {

// How urgent a media thread is. Pacing threads (the media timer, the wave
// players) run above everything else of the program, so that a burst of
// incoming RTP never delays an outgoing packet; the RTP receive threads stay
// at normal priority. The timer is one step above the players: it only wakes
// them, and must do so on time while the players keep the processors busy
// sending.
enum class RealTimeRank {
    Pacing, // a middle real-time priority
    Timer,  // one above Pacing
};

// Asks for real-time scheduling of the calling thread. Best effort: without
// the privilege the thread keeps its normal priority and the call returns false.
bool RequestRealTimePriority(RealTimeRank rank);

} // namespace zelmora
