#pragma once

#include <string>

namespace zelmora {

// What a microphone page hands to the session it reserved, written into the
// session before the start record is queued.
struct MicrophoneStart {
    std::string targetIds;   // Key of the start record
    std::string promptMusic; // RemoteIP: a file path, empty for none
    int volume = -1;         // RemotePort: -1 each station's own volume, else 0..64
    std::string endMusic;    // the session's DirectEndMusic
    bool promptBeepTone = true;
};

// The engine as a microphone page sees it; the window binds it to the console
// core, the tests to a fake.
class MicrophoneEngine {
public:
    virtual ~MicrophoneEngine() = default;
    virtual bool Running() = 0;
    // Reserves an idle session for the broadcast; its seat, or -1 when none is free.
    virtual int Reserve(const std::string& targetIds, int kind) = 0;
    // Writes the end music and the beep-tone choice into the session, then queues the start.
    virtual void Start(int seat, const MicrophoneStart& start) = 0;
    // Queues the end of the broadcast on the session.
    virtual void Stop(int seat, const std::string& targetIds) = 0;
    // The session has gone back to idle and holds no work.
    virtual bool SessionIdle(int seat) = 0;
    virtual void WriteSystemLog(const std::string& text) = 0;
};

} // namespace zelmora
