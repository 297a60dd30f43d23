/*
 * Drives one microphone page through Idle, Connecting and OnAir. Press reserves a session and
 * starts it, a session's window messages move it on or back, and Refresh catches a session that
 * went idle without a message. Stopping takes two calls: Press queues the stop and sets
 * m_stopPending, then ContinueStop, run by the page after kStopWaitMs, logs it and returns to
 * Idle. While m_stopPending is set, further presses and messages are ignored. Each call returns an
 * Outcome that tells the page what to show or clear.
 */
#include "console/pages/MicrophoneBroadcast.h"

#include "config/WindowMessages.h"
#include "console/pages/SaveChecks.h"
#include "session/BroadcastKind.h"

namespace zelmora {

namespace {

constexpr PageText kPushToBroadcast = {"Push the icon to broadcast.", "請按下麥克風圖示進行廣播"};
constexpr PageText kWaitingGroups = {"Waiting for connection.", "廣播點接通中..."};
constexpr PageText kWaitingStations = {"Waiting for connection...", "廣播點接通中..."};
constexpr PageText kBroadcastingOnLine = {"Broadcasting on line", "可開始廣播..."};
constexpr PageText kRepushToTurnOff = {"Re-push the icon to turn off.", "再按一次麥克風圖示可結束廣播"};
constexpr PageText kNoObjects = {"No Objects for broadcasting", "沒有資料可以廣播"};
constexpr PageText kNoResource = {"There is not enough resource for broadcasting.", "沒有足夠系統空間可以廣播"};
constexpr PageText kStartLog = {"Start Broadcasting.", "廣播執行."};
constexpr PageText kStopLog = {"Stop Broadcasting.", "切斷廣播."};
constexpr PageText kGroupFailed = {"Failed to connect", "無法接通設備,群組廣播失敗"};
constexpr PageText kGroupDisconnected = {"Station disconnect, Broadcast is over.", "設備斷線,群組廣播結束"};
constexpr PageText kStationFailed = {"Failed to connect", "無法接通設備,單點廣播失敗"};
constexpr PageText kStationDisconnected = {"Station disconnect, Broadcast is over.", "設備斷線,單點廣播結束"};

// Offsets of the three session messages from the page's first one.
constexpr int kFailedOffset = 0;
// Each page's messages are first+0 failed, first+1 disconnected and first+2 connected, so
// kConnectedOffset also bounds the range that IsOwnMessage accepts.
constexpr int kDisconnectedOffset = 1;
constexpr int kConnectedOffset = 2;

} // namespace

MicrophoneBroadcast::MicrophoneBroadcast(Kind kind, MicrophoneEngine& engine) : m_kind(kind), m_engine(engine) {}

int MicrophoneBroadcast::BroadcastKind() const
{
    // The kind handed to Reserve, chosen by the page's Kind.
    return m_kind == Kind::Groups ? DIRECT_GROUPS_BROADCAST : DIRECT_STATIONS_BROADCAST;
}

// A press while connecting or while a stop is still waiting is ignored, so
// one page never holds two sessions.
MicrophoneBroadcast::Outcome MicrophoneBroadcast::Press(const Request& request, int language)
{
    Outcome outcome;
    // A stopped engine, or a press while connecting or while a stop waits, returns an empty
    // Outcome and changes nothing.
    if (!m_engine.Running() || m_state == State::Connecting || m_stopPending)
        return outcome;
    if (m_state == State::OnAir) {
        // The seat and targets saved at the start name the session to end. The state stays OnAir
        // until ContinueStop runs.
        m_engine.Stop(m_seat, m_targetIds);
        m_stopPending = true;
        outcome.stopWaitStarted = true;
        return outcome;
    }
    if (!request.hasTargets) {
        outcome.errorBox = kNoObjects.In(language);
        return outcome;
    }
    // Reserve returns -1 when no session is free. Nothing is logged then, and the page stays Idle.
    const int seat = m_engine.Reserve(request.targetIds, BroadcastKind());
    if (seat < 0) {
        outcome.errorBox = kNoResource.In(language);
        return outcome;
    }
    // Logged only once a session carries the broadcast.
    m_engine.WriteSystemLog(kStartLog.In(language));
    m_state = State::Connecting;
    m_seat = seat;
    m_targetIds = request.targetIds;
    // The copy's targetIds is overwritten with the request's own, so the start record's key
    // matches the IDs that were reserved.
    MicrophoneStart start = request.start;
    start.targetIds = request.targetIds;
    m_engine.Start(seat, start);
    return outcome;
}

MicrophoneBroadcast::Outcome MicrophoneBroadcast::ContinueStop(bool keepData, int language)
{
    Outcome outcome;
    if (!m_stopPending)
        return outcome;
    // Cleared first, so a second ContinueStop for the same stop returns an empty Outcome.
    m_stopPending = false;
    m_engine.WriteSystemLog(kStopLog.In(language));
    ReturnToIdle();
    outcome.clearTargets = !keepData;
    outcome.showTargets = true;
    return outcome;
}

bool MicrophoneBroadcast::IsOwnMessage(int message, int first) const
{
    // With first = F, the messages F, F+1 and F+2 are accepted, and F+3 is not.
    return message >= first && message <= first + kConnectedOffset;
}

// Only the session this page reserved moves it: a late message of an earlier
// session must not reset a page whose new session is live.
MicrophoneBroadcast::Outcome MicrophoneBroadcast::WindowMessage(int message, int seat, int language)
{
    Outcome outcome;
    const int first = m_kind == Kind::Groups ? WM_GROUP_BROADCAST_FAILED : WM_DEVICE_BROADCAST_FAILED;
    if (!IsOwnMessage(message, first) || m_state == State::Idle || m_stopPending || seat != m_seat)
        return outcome;
    // 0 failed, 1 disconnected, 2 connected.
    const int which = message - first;
    if (which == kConnectedOffset) {
        m_state = State::OnAir;
        return outcome;
    }
    // Both failure and disconnection end the session for the page, and they differ only in the
    // notice shown.
    ReturnToIdle();
    const bool groups = m_kind == Kind::Groups;
    const PageText& notice = which == kFailedOffset ? (groups ? kGroupFailed : kStationFailed)
                                                    : (groups ? kGroupDisconnected : kStationDisconnected);
    outcome.errorBox = notice.In(language);
    return outcome;
}

// A session that ended without a message (no station left to call, the
// database unreadable) would otherwise leave the page connecting for good.
void MicrophoneBroadcast::Refresh()
{
    // While a stop waits, ContinueStop is what returns to Idle, so Refresh leaves the page alone.
    if (m_state != State::Idle && !m_stopPending && m_engine.SessionIdle(m_seat))
        ReturnToIdle();
}

MicrophoneBroadcast::Outcome MicrophoneBroadcast::CutOff(bool keepData)
{
    Outcome outcome;
    // m_stopPending is left as it is, so a waiting stop's ContinueStop still logs and clears it.
    ReturnToIdle();
    outcome.clearTargets = !keepData;
    outcome.showTargets = true;
    return outcome;
}

void MicrophoneBroadcast::ReturnToIdle()
{
    m_state = State::Idle;
    // -1 matches no seat that Reserve hands out.
    m_seat = -1;
    m_targetIds.clear();
}

std::string MicrophoneBroadcast::StatusText(int language) const
{
    switch (m_state) {
    case State::Connecting:
        return (m_kind == Kind::Groups ? kWaitingGroups : kWaitingStations).In(language);
    case State::OnAir:
        return kBroadcastingOnLine.In(language);
    case State::Idle:
        break;
    }
    return kPushToBroadcast.In(language);
}

MicrophoneBroadcast::Colour MicrophoneBroadcast::StatusColour() const
{
    switch (m_state) {
    case State::Connecting:
        return Colour::Red;
    case State::OnAir:
        return Colour::Green;
    case State::Idle:
        break;
    }
    return Colour::Blue;
}

std::string MicrophoneBroadcast::SecondLine(int language) const
{
    return m_state == State::OnAir ? kRepushToTurnOff.In(language) : std::string();
}

std::string MicrophoneBroadcast::KeepPlayableTones(DirectBroadcastSettings& settings,
                                                   const DirectBroadcastSettings& stored, int language)
{
    std::string first;
    // PromptMusic first, then EndMusic. Each edited name that fails is replaced by its stored
    // value, and only the first failure text is kept. If both fail, both are replaced and the
    // prompt's text is returned.
    for (auto [tone, storedTone] : {std::pair{&settings.PromptMusic, &stored.PromptMusic},
                                    std::pair{&settings.EndMusic, &stored.EndMusic}}) {
        const std::string failed = FailedSoundFileCheck({*tone}, language);
        if (failed.empty())
            continue;
        *tone = *storedTone;
        if (first.empty())
            first = failed;
    }
    return first;
}

} // namespace zelmora
