#pragma once

#include "config/SettingsFile.h"
#include "console/pages/MicrophoneEngine.h"
#include "console/pages/PageText.h"

#include <string>

namespace zelmora {

// The rules of one microphone page (groups or stations): its three states,
// what each press and session message does, and the texts of each state.
class MicrophoneBroadcast {
public:
    enum class Kind { Groups, Stations };
    enum class State { Idle, Connecting, OnAir };
    enum class Colour { Blue, Red, Green };

    // What the page does beside showing the new state.
    struct Outcome {
        std::string errorBox;      // shown after the page shows its state; empty: none
        bool clearTargets = false; // empty the target lists and the selection
        bool showTargets = false;  // show the target names again (and, on the group page, refresh the views)
        bool stopWaitStarted = false; // run ContinueStop after kStopWaitMs
    };

    // The options a press reads from the page.
    struct Request {
        std::string targetIds;
        bool hasTargets = false;
        MicrophoneStart start;
    };

    static constexpr int kStopWaitMs = 800;

    MicrophoneBroadcast(Kind kind, MicrophoneEngine& engine);

    // The microphone button.
    Outcome Press(const Request& request, int language);
    // The stop's second half, after the wait.
    Outcome ContinueStop(bool keepData, int language);
    // A window message with the seat of the session that posted it.
    Outcome WindowMessage(int message, int seat, int language);
    // The view refresh: a broadcast whose session has gone idle is over.
    void Refresh();
    // The console's cut of all broadcasts; a stop that is waiting still runs its second half.
    Outcome CutOff(bool keepData);

    State GetState() const { return m_state; }
    bool Broadcasting() const { return m_state != State::Idle; }
    int ReservedSeat() const { return m_seat; }
    bool StopPending() const { return m_stopPending; }
    // 0 idle, 1 connecting, 2 on air: the button's picture.
    int Look() const { return static_cast<int>(m_state); }
    std::string StatusText(int language) const;
    Colour StatusColour() const;
    std::string SecondLine(int language) const;
    // The options box and the prompt-music edit.
    bool OptionsEnabled() const { return m_state == State::Idle; }
    int BroadcastKind() const;

    // The page's settings as they may be stored: a tone name that could never
    // play (a missing file, one without sound; SaveChecks) is replaced by the
    // stored one. The refusal's line of the first such name, "" when both pass.
    static std::string KeepPlayableTones(DirectBroadcastSettings& settings, const DirectBroadcastSettings& stored,
                                         int language);

private:
    void ReturnToIdle();
    bool IsOwnMessage(int message, int first) const;

    Kind m_kind;
    MicrophoneEngine& m_engine;
    State m_state = State::Idle;
    int m_seat = -1;
    std::string m_targetIds;
    bool m_stopPending = false;
};

} // namespace zelmora
