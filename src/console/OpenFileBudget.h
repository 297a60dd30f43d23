#pragma once

#include <cstdint>
#include <string>

namespace zelmora {

// The open files the engine holds at once, against the process's limit.
// Every session keeps one RTP socket per leg (its caller's and each
// station's) for the program's life; then comes the SIP socket, and a
// margin for the database connections with their journal files, the log
// files, the sound device, the lock file, the window system and the sox
// runs. Short of that, pages fail one by one (no socket for a leg, a peer
// table that cannot be read, nothing logged), so the start is refused
// instead, naming what is needed.
struct OpenFileBudget {
    static constexpr uint64_t kMargin = 64;

    int Sessions = 0;
    int LegsPerSession = 0; // station legs; the caller's leg comes on top
    uint64_t Needed = 0;
    uint64_t Limit = 0;

    static OpenFileBudget For(int sessions, int stationLegs, uint64_t limit);
    bool Suffices() const { return Limit >= Needed; }
    // The start failure, in the language (0 English, 1 Chinese).
    std::string Shortage(int language) const;
};

} // namespace zelmora
