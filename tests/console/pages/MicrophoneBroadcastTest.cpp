/*
 * Tests MicrophoneBroadcast, a page that moves between Idle, Connecting and OnAir over a
 * MicrophoneEngine, here a fake that records reservations, starts, stops and log lines. Press
 * either reserves a seat and starts a session or, when OnAir, stops it and begins a wait that
 * ContinueStop completes. WindowMessage acts only on messages of the page's kind for its reserved
 * seat. Refresh and CutOff return the page to Idle. ExpectLook compares every visible part of the
 * page at once, and KeepPlayableTones is checked on its own.
 */
#include "console/pages/MicrophoneBroadcast.h"

#include "config/WindowMessages.h"
#include "session/BroadcastKind.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zelmora {
namespace {

// Sessions by seat: a reservation takes the lowest free seat, a stop frees it
// at once (as a session that has taken its end record).
class FakeMicrophoneEngine : public MicrophoneEngine {
public:
    // When false, the page refuses a press without any box.
    bool Running() override { return running; }
    // The reservation is recorded before a seat is searched for, so a refused one still counts.
    // The lowest seat not in live is returned, or -1 when all of them are taken; seats = 0 always
    // gives -1.
    int Reserve(const std::string& targetIds, int kind) override
    {
        reservations.push_back(targetIds + "/" + std::to_string(kind));
        for (int seat = 0; seat < seats; ++seat) {
            if (live.count(seat) == 0) {
                live.insert(seat);
                return seat;
            }
        }
        return -1;
    }
    void Start(int seat, const MicrophoneStart& start) override
    {
        startedSeats.push_back(seat);
        starts.push_back(start);
    }
    // Frees the seat at once, so the next reservation can take it again.
    void Stop(int seat, const std::string& targetIds) override
    {
        stops.push_back(std::to_string(seat) + ":" + targetIds);
        live.erase(seat);
    }
    // Refresh relies on this to notice a session that ended without sending a message.
    bool SessionIdle(int seat) override { return live.count(seat) == 0; }
    void WriteSystemLog(const std::string& text) override { log.push_back(text); }

    bool running = true;
    int seats = 4;
    std::set<int> live;
    std::vector<std::string> reservations;
    std::vector<int> startedSeats;
    std::vector<MicrophoneStart> starts;
    std::vector<std::string> stops;
    std::vector<std::string> log;
};

using Kind = MicrophoneBroadcast::Kind;
using State = MicrophoneBroadcast::State;
using Colour = MicrophoneBroadcast::Colour;

// hasTargets is true only for non-empty ids; the fixed start options let tests check that Press
// passes them through unchanged.
MicrophoneBroadcast::Request Targets(const std::string& ids)
{
    MicrophoneBroadcast::Request request;
    request.targetIds = ids;
    request.hasTargets = !ids.empty();
    request.start.promptMusic = "/music/prompt.wav";
    request.start.endMusic = "/music/end.wav";
    request.start.volume = 12;
    request.start.promptBeepTone = false;
    return request;
}

struct Look {
    State state;
    int picture;
    Colour colour;
    const char* english;
    const char* chinese;
    const char* secondEnglish;
    bool optionsEnabled;
};

// StatusText is compared in both languages, SecondLine only in English.
void ExpectLook(const MicrophoneBroadcast& page, const Look& look)
{
    EXPECT_EQ(look.state, page.GetState());
    EXPECT_EQ(look.picture, page.Look());
    EXPECT_EQ(look.colour, page.StatusColour());
    EXPECT_EQ(look.english, page.StatusText(0));
    EXPECT_EQ(look.chinese, page.StatusText(1));
    EXPECT_EQ(look.secondEnglish, page.SecondLine(0));
    EXPECT_EQ(look.optionsEnabled, page.OptionsEnabled());
}

const Look kIdle = {State::Idle, 0, Colour::Blue, "Push the icon to broadcast.", "請按下麥克風圖示進行廣播", "", true};
const Look kGroupConnecting = {State::Connecting, 1, Colour::Red, "Waiting for connection.", "廣播點接通中...", "", false};
// Differs from kGroupConnecting only in the English text's trailing dots.
const Look kStationConnecting = {State::Connecting, 1, Colour::Red, "Waiting for connection...", "廣播點接通中...", "",
                                 false};
const Look kOnAir = {State::OnAir, 2, Colour::Green, "Broadcasting on line", "可開始廣播...",
                     "Re-push the icon to turn off.", false};

TEST(MicrophoneBroadcastTest, StartsOnTheReservedSeatWithThePageOptions)
{
    FakeMicrophoneEngine engine;
    // Seat 0 is already live, so the lowest free seat is 1.
    engine.live = {0};
    MicrophoneBroadcast page(Kind::Groups, engine);
    ExpectLook(page, kIdle);

    const auto outcome = page.Press(Targets("03,01"), 0);

    EXPECT_TRUE(outcome.errorBox.empty());
    ExpectLook(page, kGroupConnecting);
    EXPECT_EQ(1, page.ReservedSeat());
    // A Groups page reserves with the DIRECT_GROUPS_BROADCAST kind.
    EXPECT_EQ(std::vector<std::string>{"03,01/" + std::to_string(DIRECT_GROUPS_BROADCAST)}, engine.reservations);
    ASSERT_EQ(std::vector<int>{1}, engine.startedSeats);
    EXPECT_EQ("03,01", engine.starts[0].targetIds);
    EXPECT_EQ("/music/prompt.wav", engine.starts[0].promptMusic);
    EXPECT_EQ("/music/end.wav", engine.starts[0].endMusic);
    EXPECT_EQ(12, engine.starts[0].volume);
    EXPECT_FALSE(engine.starts[0].promptBeepTone);
    // The start line is logged only after a start actually happened.
    EXPECT_EQ(std::vector<std::string>{"Start Broadcasting."}, engine.log);
}

TEST(MicrophoneBroadcastTest, RefusedStartsChangeNothingAndLogNothing)
{
    struct Case {
        const char* name;
        bool running;
        int seats;
        std::string targets;
        const char* errorBox;
        int reservations;
    };
    // An engine that is not running refuses silently with no reservation, missing targets give a
    // box before any reservation, and a full engine gives a box after one failed reservation.
    const Case cases[] = {
        {"engine stopped", false, 4, "01", "", 0},
        {"no targets", true, 4, "", "No Objects for broadcasting", 0},
        {"no free session", true, 0, "01", "There is not enough resource for broadcasting.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMicrophoneEngine engine;
        engine.running = c.running;
        engine.seats = c.seats;
        MicrophoneBroadcast page(Kind::Stations, engine);
        const auto outcome = page.Press(Targets(c.targets), 0);
        EXPECT_EQ(c.errorBox, outcome.errorBox);
        ExpectLook(page, kIdle);
        EXPECT_EQ(c.reservations, static_cast<int>(engine.reservations.size()));
        EXPECT_TRUE(engine.starts.empty());
        EXPECT_TRUE(engine.log.empty());
        EXPECT_FALSE(outcome.clearTargets);
    }
}

TEST(MicrophoneBroadcastTest, ErrorBoxesFollowTheLanguage)
{
    FakeMicrophoneEngine engine;
    engine.seats = 0;
    MicrophoneBroadcast page(Kind::Groups, engine);
    // Language 1 picks the Chinese boxes, and a successful start with language 1 logs in Chinese.
    EXPECT_EQ("沒有資料可以廣播", page.Press(Targets(""), 1).errorBox);
    EXPECT_EQ("沒有足夠系統空間可以廣播", page.Press(Targets("01"), 1).errorBox);
    engine.seats = 1;
    page.Press(Targets("01"), 1);
    EXPECT_EQ(std::vector<std::string>{"廣播執行."}, engine.log);
}

// (kind, message offset from the page's first, from the reserved seat?) -> look and box.
TEST(MicrophoneBroadcastTest, SessionMessagesOfTheReservedSeatOnly)
{
    struct Case {
        const char* name;
        Kind kind;
        int message;
        bool ownSeat;
        const Look* look;
        const char* errorBox;
    };
    const Case cases[] = {
        {"group connected", Kind::Groups, WM_GROUP_BROADCAST_CONNECTED, true, &kOnAir, ""},
        {"group failed", Kind::Groups, WM_GROUP_BROADCAST_FAILED, true, &kIdle, "無法接通設備,群組廣播失敗"},
        {"group disconnected", Kind::Groups, WM_GROUP_BROADCAST_DISCONNECTED, true, &kIdle, "設備斷線,群組廣播結束"},
        {"station connected", Kind::Stations, WM_DEVICE_BROADCAST_CONNECTED, true, &kOnAir, ""},
        {"station failed", Kind::Stations, WM_DEVICE_BROADCAST_FAILED, true, &kIdle, "無法接通設備,單點廣播失敗"},
        {"station disconnected", Kind::Stations, WM_DEVICE_BROADCAST_DISCONNECTED, true, &kIdle,
         "設備斷線,單點廣播結束"},
        {"other seat", Kind::Groups, WM_GROUP_BROADCAST_DISCONNECTED, false, &kGroupConnecting, ""},
        {"other page's message", Kind::Groups, WM_DEVICE_BROADCAST_FAILED, true, &kGroupConnecting, ""},
        {"no seat", Kind::Stations, WM_DEVICE_BROADCAST_CONNECTED, false, &kStationConnecting, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMicrophoneEngine engine;
        MicrophoneBroadcast page(c.kind, engine);
        page.Press(Targets("01"), 1);
        // Seat 3 is never reserved because the fresh engine hands out seat 0 first; the "no seat"
        // case sends kNoSeat instead.
        const int seat = c.ownSeat ? page.ReservedSeat() : (c.message == WM_DEVICE_BROADCAST_CONNECTED ? kNoSeat : 3);
        const auto outcome = page.WindowMessage(c.message, seat, 1);
        ExpectLook(page, *c.look);
        EXPECT_EQ(c.errorBox, outcome.errorBox);
        EXPECT_FALSE(outcome.clearTargets);
    }
}

TEST(MicrophoneBroadcastTest, MessagesWhileIdleChangeNothing)
{
    FakeMicrophoneEngine engine;
    MicrophoneBroadcast page(Kind::Groups, engine);
    // While Idle, messages are ignored even for seat 0 and for kNoSeat.
    EXPECT_TRUE(page.WindowMessage(WM_GROUP_BROADCAST_CONNECTED, 0, 0).errorBox.empty());
    EXPECT_TRUE(page.WindowMessage(WM_GROUP_BROADCAST_FAILED, kNoSeat, 0).errorBox.empty());
    ExpectLook(page, kIdle);
}

TEST(MicrophoneBroadcastTest, ConnectingIgnoresPresses)
{
    FakeMicrophoneEngine engine;
    MicrophoneBroadcast page(Kind::Groups, engine);
    page.Press(Targets("01"), 0);
    // A second press while Connecting reserves nothing more and stops nothing.
    page.Press(Targets("01"), 0);
    ExpectLook(page, kGroupConnecting);
    EXPECT_EQ(1u, engine.reservations.size());
    EXPECT_TRUE(engine.stops.empty());
}

TEST(MicrophoneBroadcastTest, StopWaitsThenLogsReturnsToIdleAndKeepsOrClearsTargets)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep data" : "do not keep data");
        FakeMicrophoneEngine engine;
        MicrophoneBroadcast page(Kind::Stations, engine);
        page.Press(Targets("1001,1002"), 0);
        const int seat = page.ReservedSeat();
        page.WindowMessage(WM_DEVICE_BROADCAST_CONNECTED, seat, 0);
        ExpectLook(page, kOnAir);

        // A press while OnAir stops the seat with its targets and starts the wait; the look and
        // the log change only in ContinueStop.
        const auto pressed = page.Press(Targets("1001,1002"), 0);
        EXPECT_TRUE(pressed.stopWaitStarted);
        EXPECT_EQ(std::vector<std::string>{std::to_string(seat) + ":1001,1002"}, engine.stops);
        // Nothing more happens until the wait has run.
        ExpectLook(page, kOnAir);
        EXPECT_EQ(std::vector<std::string>{"Start Broadcasting."}, engine.log);
        // A press while the stop is pending starts no second wait and reserves nothing.
        EXPECT_FALSE(page.Press(Targets("1001"), 0).stopWaitStarted);
        EXPECT_EQ(1u, engine.reservations.size());

        // ContinueStop logs the stop, returns to Idle and clears the targets only when keep is
        // false.
        const auto continued = page.ContinueStop(keep, 0);
        ExpectLook(page, kIdle);
        EXPECT_EQ((std::vector<std::string>{"Start Broadcasting.", "Stop Broadcasting."}), engine.log);
        EXPECT_EQ(!keep, continued.clearTargets);
        EXPECT_TRUE(continued.showTargets);
        EXPECT_FALSE(page.StopPending());
    }
}

// Press, stop, press again quickly: the page holds exactly one live session,
// and a late message of the old one does not touch it.
TEST(MicrophoneBroadcastTest, QuickRestartFollowsTheNewSession)
{
    FakeMicrophoneEngine engine;
    MicrophoneBroadcast page(Kind::Groups, engine);
    page.Press(Targets("01"), 0);
    const int oldSeat = page.ReservedSeat();
    page.WindowMessage(WM_GROUP_BROADCAST_CONNECTED, oldSeat, 0);
    page.Press(Targets("01"), 0);
    page.ContinueStop(true, 0);
    // Marking the old seat live again forces the new reservation onto a different seat.
    engine.live.insert(oldSeat); // the old session still ends its calls
    page.Press(Targets("01"), 0);
    const int newSeat = page.ReservedSeat();
    ASSERT_NE(oldSeat, newSeat);
    page.WindowMessage(WM_GROUP_BROADCAST_CONNECTED, newSeat, 0);

    // A late disconnect from the old seat must leave the new session on air.
    page.WindowMessage(WM_GROUP_BROADCAST_DISCONNECTED, oldSeat, 0);
    ExpectLook(page, kOnAir);

    engine.live.erase(oldSeat);
    page.Press(Targets("01"), 0);
    // The first stop was for the old seat and the second for the new one, so the page stopped only
    // its own sessions.
    EXPECT_EQ((std::vector<std::string>{std::to_string(oldSeat) + ":01", std::to_string(newSeat) + ":01"}),
              engine.stops);
    page.ContinueStop(true, 0);
    EXPECT_TRUE(engine.live.empty());
}

TEST(MicrophoneBroadcastTest, RefreshReturnsToIdleOnlyWhenTheReservedSessionIsIdle)
{
    FakeMicrophoneEngine engine;
    MicrophoneBroadcast page(Kind::Stations, engine);
    page.Press(Targets("1001"), 0);
    // The reserved session is still live, so Refresh keeps the page Connecting.
    page.Refresh();
    ExpectLook(page, kStationConnecting);

    engine.live.erase(page.ReservedSeat()); // the session freed itself without a message
    page.Refresh();
    ExpectLook(page, kIdle);
}

TEST(MicrophoneBroadcastTest, CutOffReturnsToIdleWithoutABox)
{
    for (const bool keep : {true, false}) {
        FakeMicrophoneEngine engine;
        MicrophoneBroadcast page(Kind::Groups, engine);
        page.Press(Targets("01"), 0);
        // CutOff goes straight to Idle with no box and, like ContinueStop, clears the targets only
        // when keep is false.
        const auto outcome = page.CutOff(keep);
        ExpectLook(page, kIdle);
        EXPECT_TRUE(outcome.errorBox.empty());
        EXPECT_EQ(!keep, outcome.clearTargets);
        EXPECT_TRUE(outcome.showTargets);
    }
}

// The tones are checked as the schedules' are: one that could never play
// keeps the stored name, an empty name (no tone) passes.
TEST(MicrophoneBroadcastTest, ATypedToneThatCouldNeverPlayKeepsTheStoredOne)
{
    // bell is a valid PCM wave file and notWave holds two bytes. The stored settings have bell as
    // the prompt tone and no end tone.
    const std::string bell = test::WriteTempFile("mic-bell.wav", test::PcmWave({1, 2, 3}));
    const std::string notWave = test::WriteTempFile("mic-notes.wav", {'h', 'i'});
    const DirectBroadcastSettings stored{bell, "", true, 35, true};
    const struct {
        std::string prompt, end;
        std::string keptPrompt, keptEnd, refusal;
    } cases[] = {
        {"", bell, "", bell, ""},
        {bell, "", bell, "", ""},
        {"/nowhere/a.wav", bell, bell, bell, "The sound file does not exist: /nowhere/a.wav"},
        {"", notWave, "", "", "The sound file is not a wave file with sound: " + notWave},
    };
    for (const auto& c : cases) {
        DirectBroadcastSettings typed{c.prompt, c.end, false, 50, false};
        EXPECT_EQ(MicrophoneBroadcast::KeepPlayableTones(typed, stored, 0), c.refusal) << c.prompt << c.end;
        EXPECT_EQ(typed.PromptMusic, c.keptPrompt);
        EXPECT_EQ(typed.EndMusic, c.keptEnd);
        EXPECT_EQ(typed.Volume, 50);
    }
    DirectBroadcastSettings typed{"/nowhere/a.wav", "", true, 35, true};
    // Language 1 gives the refusal in Chinese.
    EXPECT_EQ(MicrophoneBroadcast::KeepPlayableTones(typed, stored, 1), "音檔不存在: /nowhere/a.wav");
}

} // namespace
} // namespace zelmora
