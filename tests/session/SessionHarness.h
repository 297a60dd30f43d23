#pragma once

// A call session wired for tests: no thread, no sockets, no sound card. A
// test hands records to HandleEvent on its own thread and reads what the
// session did: event lines and error reports, sent datagrams, console calls,
// timer entries (made to expire by moving the clock and scanning), sleeps.

#include "console/FakeConsoleServices.h"
#include "support/FakeAudioBackend.h"
#include "support/ReportLines.h"
#include "support/TempFolder.h"

#include "platform/DebugTrace.h"
#include "media/UDPSource.h"
#include "runtime/CommonTimerA.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ReportEventInfo.h"
#include "runtime/ReportEventThread.h"
#include "runtime/SipTimer.h"
#include "runtime/ZoneTimeData.h"
#include "session/CallSession.h"
#include "sipstack/AudioInformation.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zelmora {

// The test's view of a session's private state.
struct CallSessionProbe {
    static std::string& CallerTimerAKey(CallSession& s) { return s.CallerTimerAKey; }
    static std::string& TimerAKey(CallSession& s, int leg) { return s.TimerAKey[static_cast<size_t>(leg)]; }
    static std::string& ProgressKey(CallSession& s, int leg) { return s.ProgressKey[static_cast<size_t>(leg)]; }
    static std::string& SpeakerConnTimerKey(CallSession& s) { return s.SpeakerConnTimerKey; }
    static CallSessionCustomerInfo& CustomerInfo(CallSession& s) { return s.CustomerInfo; }
    // The records queued on a session that does not run.
    static std::deque<std::unique_ptr<CallSessionEventData>> TakeQueued(CallSession& s) { return s.EventQueue.TakeAll(); }
    static void SetSentRtpCount(CallSession& s, int leg, int count)
    {
        s.SentRtpCount[static_cast<size_t>(leg)] = count;
    }
    // A leg or the flow as a set-up or a reservation leaves it.
    static void SetLegState(CallSession& s, int leg, CALL_STATE state)
    {
        s.UaState.at(static_cast<size_t>(leg)) = state;
    }
    static void SetFlow(CallSession& s, int flow) { s.Flow = flow; }
    static void SetUaInfo(CallSession& s, int leg, const UaInfo& info)
    {
        s.UaInfo.at(static_cast<size_t>(leg)) = info;
    }
    static void StartMicrophoneTimer(CallSession& s) { s.StartMicrophoneTimer(); }
    // The requests and answers to a station leg.
    static void SendInviteToCalled(CallSession& s, int leg) { s.SendInviteToCalled(leg); }
    static void SendCancelToCalled(CallSession& s, int leg) { s.SendCancelToCalled(leg); }
    static void SendAckFor487ToCalled(CallSession& s, int leg) { s.SendAckFor487ToCalled(leg); }
    static void SendAckFor200ToCalled(CallSession& s, int leg) { s.SendAckFor200ToCalled(leg); }
    static void SendAckForErrorToCalled(CallSession& s, int leg) { s.SendAckForErrorToCalled(leg); }
    static void SendByeToCalled(CallSession& s, int leg) { s.SendByeToCalled(leg); }
    static void Send200ForByeToCalled(CallSession& s, const std::string& viaText, int leg)
    {
        s.Send200ForByeToCalled(viaText, leg);
    }
    static void SetVolumeMessageToCalled(CallSession& s, int leg, int volume)
    {
        s.SetVolumeMessageToCalled(leg, volume);
    }
    static void StartCallerTimerA(CallSession& s, int milliseconds) { s.StartCallerTimerA(milliseconds); }
    // The requests to the caller and its codec choice.
    static void SendByeToCaller(CallSession& s) { s.SendByeToCaller(); }
    static void SendCancelToCaller(CallSession& s) { s.SendCancelToCaller(); }
    static bool CompareCodecRecv183ForCaller(CallSession& s, const std::string& body)
    {
        return s.CompareCodecRecv183ForCaller(body);
    }
    // The invitation of a prepared leg as the broadcast set-up makes it:
    // the INVITE in a new transaction, the leg CALL_OUT, Timer A armed.
    static void InviteStation(CallSession& s, int leg)
    {
        SipUaDialogState& dialog = s.GetDialog(leg);
        dialog.IncLocalCSeq();
        dialog.NewBranch();
        s.UaState.at(static_cast<size_t>(leg)) = CALL_OUT;
        s.SendInviteToCalled(leg);
        s.RetransCount.at(static_cast<size_t>(leg)) = 0;
        s.StartCalledTimerA(leg);
    }
    static void WriteBroadcastLog(CallSession& s) { s.WriteBroadcastLog(); }
    // The station rows of a console broadcast to its legs, as its set-up hands them over; the legs invited.
    static int SetUpDirectStationLegs(CallSession& s, const DatabaseRows& rows)
    {
        CallSessionCustomerInfo& info = s.CustomerInfo;
        return s.SetUpStationLegs(rows, {"DirectBroadcast", std::nullopt, false, &info.DirectStationAccounts,
                                         &info.DirectStationNames});
    }
    // What the session thread does on its next pass: every queued record handled in order.
    static void HandleQueued(CallSession& s)
    {
        for (auto& record : s.EventQueue.TakeAll())
            s.HandleEvent(*record);
    }
    // The dial-in set-ups, as the caller's handler and the voice menu call them.
    static DMZ_INFO& DmzInfo(CallSession& s) { return s.DmzInfo; }
    static bool GetIvrBroadcastData(CallSession& s) { return s.GetIvrBroadcastData(); }
    static bool GetDmzBroadcastData(CallSession& s) { return s.GetDmzBroadcastData(); }
    static bool GetUserBroadcastData(CallSession& s) { return s.GetUserBroadcastData(); }
    static bool InspectMicrophoneSource(CallSession& s) { return s.InspectMicrophoneSource(); }
    // The audio callbacks, called as the sockets' and players' threads call them.
    static void SendWaveDataToCalled(CallSession& s, const uint8_t* data, int length)
    {
        s.SendWaveDataToCalled(data, length);
    }
    static void SendWaveDataToCaller(CallSession& s, const uint8_t* data, int length)
    {
        s.SendWaveDataToCaller(data, length);
    }
    static void UdpReadDataFromCalled(CallSession& s, int leg, const std::string& address, int port,
                                      const std::string& bytes)
    {
        s.UdpReadDataFromCalled(leg, address, port, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<int>(bytes.size()));
    }
    static void UdpReadDataFromCaller(CallSession& s, const std::string& address, int port, const std::string& bytes)
    {
        s.UdpReadDataFromCaller(address, port, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<int>(bytes.size()));
    }
    static int RelayedPackets(CallSession& s, int leg) { return s.SentRtpCount[static_cast<size_t>(leg)].load(); }
    static bool KeptFailing(CallSession& s, int leg) { return s.LegReach.at(static_cast<size_t>(leg)).KeptFailing(); }
    // A leg's socket switched as the station-leg handlers switch it when the station answers.
    static void SwitchLegSocket(CallSession& s, int leg, bool on)
    {
        UDPSource* source = s.RtpSource[static_cast<size_t>(leg)].get();
        source->SetRecvEnabled(on);
        source->SetSendEnabled(on);
    }
    static std::string ConvertVoiceFile(CallSession& s, const std::string& first, const std::string& second,
                                        const std::string& third, int delaySeconds, int repeat)
    {
        return s.ConvertVoiceFile(first, second, third, delaySeconds, repeat).Wave;
    }
    static UDPSource& LegRtpSource(CallSession& s, int leg) { return *s.RtpSource.at(static_cast<size_t>(leg)); }
    // The leg's socket; -2 when the leg has no socket object.
    static int SocketOf(CallSession& s, int leg)
    {
        const UDPSource* source =
            leg == CALLER_INDEX ? s.CallerRtpSource.get() : s.RtpSource[static_cast<size_t>(leg)].get();
        return source != nullptr ? source->Socket.load() : -2;
    }
};

} // namespace zelmora

namespace zelmora::test {

// A timer whose expiries the test collects by moving the clock and scanning.
struct TimerExpiries {
    std::vector<std::pair<int, std::string>> fired;
    TOnTimeEvent Callback()
    {
        return [this](int32_t index, const std::string& key) { fired.emplace_back(index, key); };
    }
};

// Every list, name and date of every kind set to a text of its own.
inline CallSessionCustomerInfo FilledCustomerInfo()
{
    CallSessionCustomerInfo info;
    info.DirectGroupNames = "DG";
    info.DirectStationNames = "DS";
    info.DirectDateTime = "2026/12/13 10:00:00";
    info.DirectFailedStations = "DF";
    info.PlanTypeText = "Weekly";
    info.PlanGroupNames = "PG";
    info.PlanStationNames = "PS";
    info.PlanDateTime = "2026/12/13 11:00:00";
    info.PlanFailedStations = "PF";
    info.IvrGroupNames = "IG";
    info.IvrStationNames = "IS";
    info.IvrDateTime = "2026/12/13 12:00:00";
    info.IvrFailedStations = "IF";
    info.Called.GroupNames = "CG";
    info.Called.StationNames = "CS";
    info.Called.CalloutDateTime = 46004.5;
    info.Called.FailedStations = "CF";
    return info;
}


class SessionHarness {
public:
    static constexpr uint32_t kTick = 5230125;

    explicit SessionHarness(int seat = 2, int calledLegCount = 3)
        : console(folder.Path()),
          timerA(10, zone, nullptr, timerAExpiries.Callback()),
          progressTimer(10, zone, nullptr, progressExpiries.Callback()),
          microphoneTimer(10, zone, nullptr, microphoneExpiries.Callback()),
          speakerConnTimer(10, zone, nullptr, speakerConnExpiries.Callback()),
          digitalTimer(10, zone, nullptr, digitalExpiries.Callback()),
          nonceCache(zone, nullptr)
    {
        // The codec switches as start-up leaves them: PCMA and telephone events on.
        audioInfo.SetPCMA(1);
        audioInfo.SetTelephoneEvent(1);
        audioInfo.SetTelephoneEventPayload(101);
        misc.SetCalledLegCount(calledLegCount);
        misc.SetCallerRtpPortBase(CALLER_RTP_PORT_BASE);
        misc.SetCalledRtpPortBase(CALLED_RTP_PORT_BASE);
        eventInfo.SetSendToDebugOutput(true);
        errorInfo.SetSendToDebugOutput(true);
        eventReporter.SetInfo(&eventInfo);
        errorReporter.SetInfo(&errorInfo);
        session = std::make_unique<CallSession>(MakeWiring(seat));
    }

    CallSession::Wiring MakeWiring(int seat)
    {
        CallSession::Wiring wiring;
        wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
            console.UdpSend(address, message, port);
        };
        wiring.Seat = seat;
        wiring.TimerA = &timerA;
        wiring.DigitalTimer = &digitalTimer;
        wiring.CallProgressTimer = &progressTimer;
        wiring.MicrophoneTimer = &microphoneTimer;
        wiring.SpeakerConnTimer = &speakerConnTimer;
        wiring.ZoneTime = &zone;
        wiring.MiscInfo = &misc;
        wiring.AudioInfo = &audioInfo;
        wiring.ErrorReporter = &errorReporter;
        wiring.EventReporter = &eventReporter;
        wiring.Console = &console;
        wiring.NonceCache = &nonceCache;
        wiring.Audio = &audio;
        wiring.Sleep = [this](int milliseconds) { sleeps.push_back(milliseconds); };
        wiring.Tick = [this] { return tick; };
        wiring.ProgramFolder = folder.Path() + "/";
        return wiring;
    }

    void Handle(int eventType, const std::string& key = "", const std::string& remoteIP = "", int remotePort = -1,
                const std::string& sipMessage = "", const std::string& customerNO = "")
    {
        CallSessionEventData record;
        record.SetEventType(eventType);
        record.SetKey(key);
        record.SetRemoteIP(remoteIP);
        record.SetRemotePort(remotePort);
        record.SetSipMessage(sipMessage);
        record.SetCustomerNO(customerNO);
        session->HandleEvent(record);
    }

    // Moves the clock on and collects what fell due on every session timer.
    // A scan pass does not reach every entry when several fall due at once,
    // so each timer gets as many passes as the thread would make meanwhile.
    void ExpireTimers(int64_t milliseconds)
    {
        zone.SetElapsedMs(zone.GetMilliseconds() + milliseconds);
        for (KeyedTimer* timer : std::initializer_list<KeyedTimer*>{&timerA, &progressTimer, &microphoneTimer,
                                                                    &speakerConnTimer, &digitalTimer}) {
            for (int pass = 0; pass < 4; ++pass)
                timer->ScanOnce();
        }
    }

    // In steps of at most 100 ms, the timer threads' scan interval: every
    // Timer A and call-progress expiry is handed to the session as the
    // console's callbacks would.
    void RunTimers(int64_t milliseconds)
    {
        for (int64_t step = 0; milliseconds > 0; milliseconds -= step) {
            step = std::min<int64_t>(milliseconds, 100);
            ExpireTimers(step);
            auto& timerA = timerAExpiries.fired;
            auto& progress = progressExpiries.fired;
            for (; m_timerADone < timerA.size(); ++m_timerADone)
                Handle(TIMER_A_DONE_EVENT, timerA[m_timerADone].second);
            for (; m_progressDone < progress.size(); ++m_progressDone)
                Handle(CALL_PROGRESS_TIMER_DONE_EVENT, progress[m_progressDone].second);
        }
    }

    // A station leg as a set-up leaves it: identity, dialog Call-ID and state.
    void SetUpLeg(int leg, CALL_STATE state, const std::string& userInfo, const std::string& callID)
    {
        UaInfo info;
        info.UserInfo = userInfo;
        info.CustomerNO = userInfo;
        CallSessionProbe::SetUaInfo(*session, leg, info);
        session->GetDialog(leg).SetCallID(callID);
        CallSessionProbe::SetLegState(*session, leg, state);
    }

    // A station leg as the broadcast set-up prepares it before its MESSAGE:
    // the station's user at address:port, reached from local:localPort.
    void PrepareStationLeg(int leg, const std::string& user, const std::string& address, int port,
                           const std::string& local = "10.0.0.1", int localPort = 3092)
    {
        SipUaDialogState& dialog = session->GetDialog(leg);
        dialog.Clear();
        dialog.SetCallID("call-" + std::to_string(leg) + "@" + local);
        dialog.SetLocalTag("tag" + std::to_string(leg));
        dialog.SetLocalUri(" <sip:DirectBroadcast@" + local + ":" + std::to_string(localPort) + ">");
        dialog.SetRemoteUri(" <sip:" + user + "@" + address + ":" + std::to_string(port) + ">");
        dialog.SetLocalAddress(local);
        dialog.SetLocalPort(static_cast<uint16_t>(localPort));
        dialog.SetRemoteAddress(address);
        dialog.SetRemotePort(static_cast<uint16_t>(port));
        dialog.SetCustomerNO(user);
        UaInfo info;
        info.UserInfo = user;
        info.CustomerNO = user;
        info.DisplayName = "Station " + user;
        CallSessionProbe::SetUaInfo(*session, leg, info);
    }

    TempFolder folder;
    FakeConsoleServices console;
    FakeAudioBackend audio;
    ZoneTimeData zone;
    MiscellaneousInfo misc;
    AudioInformation audioInfo;
    ReportLines reports;
    ReportEventInfo eventInfo;
    ReportErrorInfo errorInfo;
    ReportEventThread eventReporter;
    ReportErrorThread errorReporter;
    TimerExpiries timerAExpiries;
    TimerExpiries progressExpiries;
    TimerExpiries microphoneExpiries;
    TimerExpiries speakerConnExpiries;
    TimerExpiries digitalExpiries;
    SipTimer timerA;
    SipTimer progressTimer;
    SipTimer microphoneTimer;
    SipTimer speakerConnTimer;
    CommonTimerA digitalTimer;
    NonceKeyCache nonceCache;
    std::vector<int> sleeps;
    // The tick count the session reads; a test moves it on to tell timer keys apart.
    uint32_t tick = kTick;
    std::unique_ptr<CallSession> session;

private:
    size_t m_timerADone = 0;
    size_t m_progressDone = 0;
};

// The tick above as timer keys and event lines write it.
inline const std::string kTickText = std::to_string(SessionHarness::kTick);

} // namespace zelmora::test
