#pragma once

// One call session: a thread that carries one broadcast or dial-in call, with
// one caller leg and up to MAX_CALLED_LEGS station legs. Other threads hand it
// work as event records (DispatchNewMem); its thread takes them every 10 ms,
// or at once when woken by a new record, and handles them one at a time.
//
// The class is split into units by concern: CallSession.cpp (construction,
// media start and teardown, queue and thread), CallSessionEvents.cpp (event
// lines and reports), CallSessionDispatch.cpp (the event table, the clear
// and disconnect sequences), CallSessionDecode.cpp (the two SIP decoders),
// CallSessionReset.cpp (resets and leg-state queries), CallSessionMedia.cpp
// (players, sockets, timers), CallSessionStationRequests.cpp (the texts sent
// to stations), CallSessionStationLegs.cpp (stations' answers, refusals and
// hang-ups), CallSessionTimers.cpp (retransmission and answer time-outs),
// CallSessionAudio.cpp (the audio callbacks: station packets, relay,
// telephone events, monitor), CallSessionSetup.cpp (console and schedule
// broadcast set-up, the station legs and queries of every set-up),
// CallSessionDialInSetup.cpp (the dial-in set-ups), CallSessionProgress.cpp
// (the steps at the end of each station-side file, sound-file conversion,
// capture-device choice), CallSessionLog.cpp (the broadcast-log row),
// CallSessionVoiceMenu.cpp (the dial-in voice menu: prompts, digits, checks,
// the caller's go-ahead).
//
// Ownership: the session owns every dialog, socket, codec, packet, player
// and sound device it uses; its owner constructs it, calls Resume and, at
// the end, Terminate (or destroys it). Nothing deletes itself.
//
// Threads: every handler runs on the session thread, or on the test's thread
// when a test calls HandleEvent directly. The console reads leg states and the
// flow (atomics) at any time, and the texts it shows through GetShownInfo.

#include "config/DatabaseRow.h"
#include "config/SqlValue.h"
#include "media/UdpEvents.h"
#include "platform/AudioBackend.h"
#include "platform/LoopThread.h"
#include "platform/UdpFanOut.h"
#include "runtime/CallState.h"
#include "runtime/EventQueue.h"
#include "session/CallSessionCustomerInfo.h"
#include "session/DmzInfo.h"
#include "session/FlowState.h"
#include "session/SessionConstants.h"
#include "session/StationReachability.h"
#include "session/UaInfo.h"
#include "sipstack/SdpOrigin.h"
#include "sipstack/SipFromHeader.h"
#include "sipstack/SipProxyAuthorizationHeader.h"
#include "sipstack/SipRemotePartyIdValue.h"
#include "sipstack/SipToHeader.h"
#include "sipstack/SipUaDialogState.h"
#include "sipstack/Sipapi.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class AudioInformation;
class CommonTimerA;
class ConsoleServices;
class DatabaseConnection;
class G711Codec;
class MiscellaneousInfo;
class NonceKeyCache;
class RFC2833Packet;
class RTPPacket;
class ReportErrorThread;
class ReportEventThread;
class ReportWarningThread;
class SDPPacket;
class SipTimer;
class SipUaDialogState;
class UDPSource;
class WaveDeviceReader;
class WaveDeviceWriter;
class WaveFileReader;
class ZoneTimeData;

class CallSession final : private LoopThread {
public:
    // Blocks the session thread for the given milliseconds; tests make it return at once.
    using Sleeper = std::function<void(int milliseconds)>;
    // The system's millisecond tick count, the stem of every timer key.
    using TickSource = std::function<uint32_t()>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // What the console hands a session, in the console's order of wiring.
    // The pointed-to objects are shared, not owned, and outlive the session.
    struct Wiring {
        TUdpSendEvent OnSend;                        // one SIP message; unassigned: nothing is sent
        int Seat = 0;                                // 0 .. SessionCount - 1: ports, timer index, log lines
        SipTimer* TimerA = nullptr;                  // SIP timer 1: retransmissions of every leg
        CommonTimerA* DigitalTimer = nullptr;        // general timer 2: voice-menu digits
        SipTimer* CallProgressTimer = nullptr;       // SIP timer 3: a station's answer time-out
        SipTimer* MicrophoneTimer = nullptr;         // SIP timer 4: length of a microphone schedule
        SipTimer* SpeakerConnTimer = nullptr;        // SIP timer 5: the 50 ms connection poll
        ZoneTimeData* ZoneTime = nullptr;            // seconds clock of call times and time-outs; required
        AudioInformation* AudioInfo = nullptr;       // codec switches
        MiscellaneousInfo* MiscInfo = nullptr;       // ports, counts, music folder; required
        ReportErrorThread* ErrorReporter = nullptr;  // null: nothing is reported
        ReportWarningThread* WarningReporter = nullptr;
        ReportEventThread* EventReporter = nullptr;  // null: no event lines
        NonceKeyCache* NonceCache = nullptr;         // nonces of the digest challenges to ATA callers
        ConsoleServices* Console = nullptr;          // window messages, station sounds, alarm flag, PBX data
        AudioBackend* Audio = nullptr;               // sound devices; null: the system's (ALSA)
        Sleeper Sleep;                               // empty: really sleeps
        TickSource Tick;                             // empty: the system's tick count
        WallClock Clock;                             // empty: the system clock (time of day of event lines)
        std::string ProgramFolder;                   // ending in '/'; empty: GetProgramFolder()
        std::string SoxProgram;                      // the sound converter; empty: "sox" on the PATH
    };

    // What the console shows of a session, copied under a lock after every record.
    struct ShownInfo {
        CallSessionCustomerInfo CustomerInfo;
        std::string CallerDTMF;
        std::string CalledDTMF;
        zelmora::UaInfo CallerUaInfo;
        std::array<zelmora::UaInfo, MAX_CALLED_LEGS> CalledUaInfo;
    };

    // Failure report line numbers.
    static constexpr int ExecuteNullRecordLine = 715;
    static constexpr int ExecuteCountLine = 725;
    static constexpr int ExecuteLine = 733;
    static constexpr int ClearRuntimeDataForCalledLine = 769;
    static constexpr int ClearRuntimeDataForCallerLine = 791;
    static constexpr int DispatchNewMemLine = 817;
    static constexpr int SendEventLine = 899;
    static constexpr int SendEventLegLine = 1009;
    static constexpr int SendEventRemoteLine = 1093;
    static constexpr int SendEventLegRemoteLine = 1205;
    static constexpr int GetQueueCountLine = 1332;

    static constexpr int TickMs = 10;
    static constexpr int TimerAMs = 1000;
    static constexpr int SpeakerConnPollMs = 50;
    // Seconds after the invitation after which the prompt starts with the stations that have answered.
    static constexpr int ConnectionWaitSeconds = 5;
    static constexpr int MonitorOffPauseMs = 50;
    // From the end of a console broadcast's prompt to telling its page that it is live.
    static constexpr int LiveAnnounceDelayMs = 650;

    // Constructs the session with every leg idle: dialogs, codecs and packets
    // exist from here on; sockets and players come with Resume.
    explicit CallSession(Wiring wiring);
    ~CallSession() override;
    CallSession(const CallSession&) = delete;
    CallSession& operator=(const CallSession&) = delete;

    // Thread start: opens the station legs' and the caller's RTP sockets, the
    // monitor output and both players, resets the call data and starts the
    // thread. Call once.
    void Resume();
    // Ends the thread and tears down: both players stopped and destroyed,
    // every socket closed and its thread joined. Records queued later are
    // dropped. Safe to call more than once.
    void Terminate();

    // Any thread: queues the record and wakes the session; after Terminate the record is freed.
    void DispatchNewMem(std::unique_ptr<CallSessionEventData> record);
    int GetQueueCount() const;

    // Handles one record on the calling thread, as the session thread does
    // (errors reported, the session returned to idle). For tests and for the
    // session's own loop.
    void HandleEvent(const CallSessionEventData& record);

    // True while the session thread is handling records it has taken.
    bool IsBusy() const { return m_busy; }
    // The console's idle rule: flow FLOW_IDLE, every leg IDLE, nothing queued
    // and nothing being handled. For other threads than the session's own.
    bool IsIdle() const;
    // The schedule search's reservation, made only when the session is idle:
    // caller leg CALL_OUT, flow FLOW_PLAN_INVITING, PlanTargetID = the list.
    bool ReserveForPlanBroadcast(const std::string& targetID);
    // The INVITE search's reservation, made only when the session is idle:
    // caller leg INCOMING, its dialog holding the Call-ID and the caller's
    // From tag as its local tag, so the INVITE's retransmissions find it.
    bool ReserveForInvite(const std::string& callID, const std::string& fromTag)
    {
        return ReserveIfIdle(INCOMING, FLOW_IDLE, [&] {
            UaDialog[CALLER_INDEX]->SetCallID(callID);
            UaDialog[CALLER_INDEX]->SetLocalTag(fromTag);
        });
    }
    // The console microphone pages' reservation: caller leg CALL_OUT, flow
    // FLOW_DIRECT_INVITING, DirectTargetID = the list, BroadcastKind = the kind.
    bool ReserveForDirectBroadcast(const std::string& targetList, int kind)
    {
        return ReserveIfIdle(CALL_OUT, FLOW_DIRECT_INVITING, [&] {
            CustomerInfo.DirectTargetID = targetList;
            CustomerInfo.BroadcastKind = kind;
        });
    }
    // The reserving console or poller writes its broadcast fields through this
    // before it queues START_BROADCAST_EVENT; it waits while a record is handled.
    void UpdateCustomerInfo(const std::function<void(CallSessionCustomerInfo&)>& write);
    ShownInfo GetShownInfo() const;
    // Whether the session still carries the schedule broadcast of that kind,
    // row and second (as PlanBroadcast wrote it); any thread, without copying the rest.
    bool ShowsPlanBroadcast(int planKind, int planLogID, const std::string& planDateTime) const;

    // The console's media timer paces both players through this: a player
    // whose packet is due is woken. Returns the microseconds until the next
    // packet of either player is due (WaveFileReader::NothingDue when none
    // plays, or while the session thread holds the players), so that the
    // timer can tick then. Never waits; a player torn down is no longer reached.
    int64_t PacePlayers();

    int GetSeat() const { return m_wiring.Seat; }
    int GetFlow() const { return Flow; }
    CALL_STATE GetLegState(int leg) const;
    // The dialog of a leg (CALLER_INDEX: the caller's); every dialog exists for the session's life.
    SipUaDialogState& GetDialog(int leg) const;
    bool HasSockets() const;
    // The local RTP port of a leg (CALLER_INDEX: the caller's) that its SDP
    // names: the bound one after a fallback. The sockets are made by Resume
    // and removed by Terminate, on the owner's thread, so the owner's window
    // may read this while the session runs (the port itself is atomic).
    uint16_t GetLocalRtpPort(int leg) const;
    // RTP datagrams dropped on the leg (CALLER_INDEX: the caller's) because
    // they came from another address than the leg's signalled one.
    int GetForeignRtpCount(int leg) const { return ForeignRtpCount[static_cast<size_t>(leg)].load(); }
    // The caller's telephone events queued and not yet handled are at most
    // this many; the ones beyond are dropped and counted.
    static constexpr int MaxPendingToneEvents = 32;
    int GetDroppedToneEventCount() const { return DroppedToneEvents.load(); }

    // The four forms of the event line, as handed to the event reporter.
    std::string EventLine(const std::string& message) const;
    std::string EventLine(const std::string& message, int leg) const;
    std::string EventLine(const std::string& remoteAddress, const std::string& message) const;
    std::string EventLine(int leg, const std::string& remoteAddress, const std::string& message) const;

    // Event-line texts of the key presses: 0 .. 15 give "0" .. "9", "*", "#", "A" .. "D".
    static std::string Convert2833ToneTochar(int eventCode);
    static std::string ConvertDtmfRelayToneTochar(const std::string& text);

    // Station legs in use: MiscellaneousInfo's CalledLegCount within 0 .. MAX_CALLED_LEGS.
    int CalledLegCount() const;

    // The RTP-loss rule of the caller leg, for the console's check once a
    // second: a connected caller that has sent no RTP for `rtpTimeoutSeconds`
    // is lost; so is a peer host or account caller, whose voice the stations
    // hear, that has sent no RTP at all SilentCallerSeconds after its ACK (its
    // address alone lets it in, and a forged one never speaks).
    bool IsCallerRtpLost(int64_t now, int64_t rtpTimeoutSeconds) const;
    static constexpr int64_t SilentCallerSeconds = 20;

    // Leg-state queries over the station legs in use.
    bool HasCalledInviting() const;
    bool HasCalledActive() const;
    bool HasCalledConnected() const;
    // The stations (CustomerNO) of the station legs that are not idle; any thread.
    std::vector<std::string> StationsInCall() const;

    // Resets.
    void ClearCustomerInfo();
    void ClearDmzInfo();
    void ClearUaInboundInfo();
    void ClearUaOutboundInfo(int leg);
    void ClearRuntimeDataForCalled(int leg);
    void ClearRuntimeDataForCaller();

    // The session's own data, for its own thread and for tests; other threads use GetShownInfo.
    const CallSessionCustomerInfo& GetCustomerInfo() const { return CustomerInfo; }
    const DMZ_INFO& GetDmzInfo() const { return DmzInfo; }
    const zelmora::UaInfo& GetUaInfo(int leg) const { return UaInfo[static_cast<size_t>(leg)]; }
    const zelmora::UaInfo& GetCallerUaInfo() const { return CallerUaInfo; }
    const std::string& GetTimerAKey(int leg) const { return TimerAKey[static_cast<size_t>(leg)]; }
    const std::string& GetProgressKey(int leg) const { return ProgressKey[static_cast<size_t>(leg)]; }
    const std::string& GetCallerTimerAKey() const { return CallerTimerAKey; }
    const std::string& GetMicrophoneTimerKey() const { return MicrophoneTimerKey; }
    const std::string& GetSpeakerConnTimerKey() const { return SpeakerConnTimerKey; }
    int GetRetransCount(int leg) const { return RetransCount[static_cast<size_t>(leg)]; }
    // The decoded parts of the message in hand.
    const Sip_Start_URL& GetRecvStartLine() const { return RecvStartLine; }
    const std::string& GetRecvViaText() const { return RecvViaText; }
    const std::vector<std::string>& GetRecvRouteList() const { return RecvRouteList; }
    const SipFromHeader& GetRecvFrom() const { return RecvFrom; }
    const SipToHeader& GetRecvTo() const { return RecvTo; }
    const std::string& GetRecvCallID() const { return RecvCallID; }
    const Sip_CSeq& GetRecvCSeq() const { return RecvCSeq; }
    const Sip_Contact_URL& GetRecvContact() const { return RecvContact; }
    const SipRemotePartyIdValue& GetRecvRemotePartyId() const { return RecvRemotePartyId; }
    const SipProxyAuthorizationHeader& GetRecvProxyAuthorization() const { return RecvProxyAuthorization; }
    const std::string& GetRecvContentType() const { return RecvContentType; }
    const std::vector<std::string>& GetRecvBody() const { return RecvBody; }

    // Decoding (CallSessionDecode.cpp): fills the working fields from
    // SipLines, then runs the leg logic.
    void DecodeSipMessageFromCaller(const std::string& remoteIP, int remotePort);
    void DecodeSipMessageFromCalled(int leg);

private:
    // Tests reach the keys, the working lines and the sockets through it.
    friend struct CallSessionProbe;

    // One reservation: under the handling lock and only while idle, the
    // caller leg state, the flow and what `write` fills, in one step.
    template <typename Write>
    bool ReserveIfIdle(CALL_STATE callerState, int flow, const Write& write)
    {
        std::unique_lock guard(m_handlingLock, std::try_to_lock);
        if (!guard.owns_lock() || m_busy || EventQueue.Size() != 0 || Flow != FLOW_IDLE)
            return false;
        for (const auto& state : UaState) {
            if (state != IDLE)
                return false;
        }
        write();
        UaState[CALLER_INDEX] = callerState;
        Flow = flow;
        RefreshShownInfo();
        return true;
    }

    // Thread.
    void RunPass() override;
    void OnThreadStart() override;
    void OnPassException(const std::exception& error) override;
    void HandleRecords(std::deque<std::unique_ptr<CallSessionEventData>> records);
    void HandleEventGuarded(const CallSessionEventData& record);
    void RefreshShownInfo();
    void ReturnToIdle();
    void OpenMedia();
    void OpenCalledRtpSource(int leg);
    void OpenCallerRtpSource();
    std::unique_ptr<WaveFileReader> MakePlayer(bool forCaller);
    void CloseMedia();

    // Event lines and reports (CallSessionEvents.cpp).
    void SendEvent(const std::string& message);
    void SendEvent(const std::string& message, int leg);
    void SendEvent(const std::string& remoteAddress, const std::string& message);
    void SendEvent(int leg, const std::string& remoteAddress, const std::string& message);
    void WriteEventLine(const std::string& line);
    void ReportError(const char* method, int line, const std::string& message) const;
    std::string LegStateName(int leg) const;
    std::string CalledLegPart(int leg) const;

    // Dispatch (CallSessionDispatch.cpp).
    void Dispatch(const CallSessionEventData& record);
    void OnTimerADone(const std::string& key);
    void OnSipMessage(const CallSessionEventData& record, bool isRequest);
    void OnDirectCallFree();
    void OnStartBroadcast(const CallSessionEventData& record);
    void OnWavePlayDone(bool callerPlayer);
    void OnMicrophoneTimerDone(const std::string& key);
    void OnMonitorVoice(const std::string& customerNO, bool on);
    void OnSpeakerConnTimerDone(const std::string& key);
    void ResumeConnectedLegs();
    void ClearSequence();
    void DisconnectSequence();
    void DeleteConvertedFiles();
    void EndCallerSide();
    void ReleaseStationLeg(int leg);
    void SignOffStationLeg(int leg);
    void StartCalledTimerA(int leg);
    std::string MakeTimerKey(const std::string& suffix) const;
    bool IsLegInviting(int leg) const;

    // Decoding helpers (CallSessionDecode.cpp).
    void DecodeSipMessage(bool fromCaller, const char* method);
    void ResetWorkingFields(bool fromCaller);
    void DecodeHeaderLine(const std::string& line, bool fromCaller);
    void AddRouteEntries(const std::string& value, bool fromCaller);

    // Resets: the leg tables' own part.
    void ResetLegTables();

    void Sleep(int milliseconds) const;

    // Players, sockets and devices (CallSessionMedia.cpp).
    void StartCalledVoicePlayer(const std::string& file, bool loop, bool resume);
    void StartCallerVoicePlayer(const std::string& file, bool loop, bool resume);
    void StopCalledVoicePlayer(bool free);
    void StopCallerVoicePlayer(bool free);
    void StopCalledRtpPort(int leg);
    void StopCallerRtpPort();
    bool LacksRtpSocket(UDPSource* source);
    uint16_t CalledRtpPortOf(int leg) const;
    uint16_t CallerRtpPortOf() const;
    void SwitchCallerReceiveRtp(bool on);
    void SwitchCallerSendRtp(bool on);
    void StopSpeaker();
    void StopMicrophone();
    // Timers.
    template <typename Timer>
    void StartTimerEntry(Timer* timer, std::string& key, const std::string& suffix, int milliseconds);
    template <typename Timer>
    void StopTimerEntry(Timer* timer, std::string& key, const std::string& stopText,
                        std::optional<int> leg = std::nullopt);
    void StartCallerTimerA(int milliseconds);
    void StopCallerTimerA();
    void StartSpeakerConnTimer();
    void StopSpeakerConnTimer();
    void StartMicrophoneTimer();
    void StopMicrophoneTimer();
    void StartCallerDigitalTimer(int milliseconds);
    void StopCallerDigitalTimer();

    // The handlers of the session's events and the steps of its broadcasts.
    void ProcessCalledSipTimerADone(int leg);
    void ProcessCallerSipTimerADone();
    void ProcessCallProgressTimerDone(const std::string& key);
    void ProcessReceivedDigitalTimerDone(const std::string& key);
    void ProcessDirectBroadcast(const std::string& targetList, const std::string& promptMusic, int volume);
    void ProcessPlanBroadcast();
    void ProcessCalledWavePlayDone();
    void ProcessCallerWavePlayDone();
    void ProcessCallerReceivedToneEvent(const std::string& digit);
    void ProcessState101RecvTone();
    void ProcessState102RecvTone();
    void WriteBroadcastLog();
    void HandleCallerMessage(const std::string& remoteIP, int remotePort);
    void HandleCalledMessage(int leg);
    void ProcessCalledRS_100(int leg);
    void ProcessCalledRS_180(int leg);
    void ProcessCalledRS_183(int leg);
    void ProcessCalledRS_200(int leg);
    void ProcessCalledRS_487(int leg);
    void ProcessCalledRS_Other(int leg);
    // Requests and answers to the stations.
    void SendInviteToCalled(int leg);
    void SendCancelToCalled(int leg);
    void SendByeToCalled(int leg);
    void Send200ForByeToCalled(const std::string& viaText, int leg);
    void SendAckFor200ToCalled(int leg);
    void SendAckFor487ToCalled(int leg);
    void SendAckForErrorToCalled(int leg);
    void SetVolumeMessageToCalled(int leg, int volume);
    // Responses and requests to the caller.
    void Send100ForCaller();
    void Send180ToCaller();
    void Send200ForInviteToCaller();
    // The answer to a re-INVITE, or to an UPDATE with an offer when `method` says so.
    void Send200ForReInviteToCaller(const std::string& viaText, const char* method = "INVITE");
    void Send200ForByeToCaller(const std::string& viaText);
    void Send200ForInfoToCaller(const std::string& viaText);
    void Send200ForCancelToCaller(const std::string& viaText);
    // `staleNonce`: the challenge says so (stale=true).
    void Send407ForCaller(const std::string& viaText, bool staleNonce);
    void Send487ForInviteToCaller();
    void SendErrorForInviteToCaller(int statusCode, const std::string& reason);
    void SendByeToCaller();
    void SendCancelToCaller();
    bool CompareCodecRecv183ForCaller(const std::string& callerBody);
    std::string OwnViaLineToCaller() const;
    // Set-ups and look-ups.
    bool GetDmzBroadcastData();
    bool GetUserBroadcastData();
    bool GetIvrBroadcastData();
    bool GetDMZData(const std::string& hostAddress, int port);
    std::optional<DatabaseRows> QueryConfig(const char* method, const std::string& sql,
                                            const std::vector<SqlValue>& values) const;
    bool GetCallerDataByUsername(const std::string& userName);
    bool GetDevice(const std::string& number);
    bool GetGroup(const std::string& number);
    // 0 when the credentials prove the password of an enabled AtaList account, else 4.
    int VerifyUser(const SipProxyAuthorizationHeader& credentials, const std::string& method);
    // A converted copy, and why a named file could not be used ("" when every one could).
    struct ConvertedSound {
        std::string Wave;    // the copy in temp/; "" when no file was named
        std::string Failure; // "<file>: <why>" of the first file left out
    };
    ConvertedSound ConvertVoiceFile(const std::string& first, const std::string& second, const std::string& third,
                                    int delaySeconds, int repeat);
    bool InspectMicrophoneSource();
    // Audio callbacks, on the sockets' and players' threads.
    void UdpReadDataFromCalled(int leg, const std::string& remoteAddress, int remotePort, const uint8_t* data,
                               int length);
    void UdpReadDataFromCaller(const std::string& remoteAddress, int remotePort, const uint8_t* data, int length);
    void UdpSendErrorToCalled(int leg, const std::string& address, int port, int error);
    void SendWaveDataToCalled(const uint8_t* data, int length);
    void SendWaveDataToCaller(const uint8_t* data, int length);
    void CalledWavePlayDoneEvent();
    void CallerWavePlayDoneEvent();
    // Flow steps (CallSessionProgress.cpp).
    void GoLiveWithConsoleMicrophone();
    void StartMicrophone(int device);
    void GiveCallerGoAhead();
    void PlayBeepToCaller();
    void EndBroadcast();
    // Parts of the set-ups (CallSessionSetup.cpp).
    // How a set-up's stations are invited: the user of the local URI (also
    // the caller name the seat monitor searches for), the volume sent to
    // each station (none: each station's own), whether the local URI names
    // the configured SIP port instead of the station's, and the lists that
    // take each leg's number and display name.
    struct StationLegRule {
        std::string CallerUser;
        std::optional<int> Volume;
        bool ConfiguredPort = false;
        std::string* Numbers = nullptr;
        std::string* Names = nullptr;
    };
    // The stations of a target: those registered now, which get legs, and
    // the display names of the enabled ones whose registration has run out.
    struct TargetStations {
        DatabaseRows Registered;
        std::vector<std::string> Unregistered;
    };
    bool ReadBroadcastStations(const std::string& targetList, const char* method, TargetStations& stations);
    void ReadGroupNames(DatabaseConnection& connection, const std::vector<std::string>& targets,
                        std::string& names);
    // The numbers of one station row; a text that is no number throws.
    struct StationNumbers {
        bool BehindNat = false;
        int Volume = 0;
        int MediaPort = 0;
        int HostPort = 0;
        int LocalPort = 0;
    };
    int SetUpStationLegs(const DatabaseRows& rows, const StationLegRule& rule);
    StationNumbers ReadStationNumbers(const DatabaseRow& row, std::optional<int> volume) const;
    void SetUpStationLeg(int leg, const DatabaseRow& row, const std::string& callerUser,
                         const StationNumbers& numbers, bool configuredPort);
    // Parts of the dial-in set-ups (CallSessionDialInSetup.cpp; the query in CallSessionSetup.cpp).
    bool ReadDialledStations(const char* method, const std::string& target, bool groups, std::string& groupNames,
                             TargetStations& stations);
    void AddUnregisteredStations(const std::vector<std::string>& names);
    // A schedule whose sound cannot be used calls no station: every station
    // of the target and the reason go into its log row.
    void FailPlanBroadcastForSound(const TargetStations& stations, const std::string& failure);
    // The sound failure in the operator's language, as the log row and the reports give it.
    std::string SoundFailureText(const std::string& failure) const;
    void ReportSoundFailure(const char* method, int line, const std::string& text);
    bool SetUpCallerBroadcast(const char* method, int groupKind, int stationKind, std::string promptMusic,
                              std::string endMusic, bool stationsOwnVolume, int volume);
    bool SetUpDialledBroadcast(const char* method, const std::string& target, int groupKind, int stationKind,
                               std::string& groupNames, StationLegRule rule, const std::function<void()>& prepare);
    std::string ConvertCallerMusic(const std::string& music);
    void WithdrawStationLegs();
    void FailConsoleBroadcast();
    void ResetBroadcastSession();
    void ResetPlanSession();
    void EndEarthquakeAlarm();
    std::chrono::system_clock::time_point Now() const;
    // 32 hexadecimal digits of a new GUID: Call-IDs and converted file names.
    static std::string NewGuidDigits();
    // Parts of the audio callbacks (CallSessionAudio.cpp).
    bool AcceptRtpSource(int leg, const std::string& remoteAddress, int remotePort);
    // The event lines of the RTP a leg drops for its source: where the first
    // dropped datagram came from (on the RTP thread), and how many were
    // dropped in all once the leg ends (on the session thread; nothing when none).
    void SayForeignRtpStarted(int leg, const std::string& remoteAddress, int remotePort);
    void SayForeignRtpCount(int leg);
    bool TakeSdpMedia(int leg, const std::string& address, uint16_t port);
    std::string StationRtpAddress(int leg, const std::string& sdpAddress) const;
    void RelayToStations(const uint8_t* data, int length);
    void AddStationDestination(int leg, const UDPSource& source, const SipUaDialogState& dialog);
    void SendToStationDestinations(const void* data, size_t length);
    void DetectCallerTone(const uint8_t* data, int length);

    // The voice menu (CallSessionVoiceMenu.cpp).
    void PlayMenuPrompt(const char* stem);
    std::string MaskPasswordDigits(const std::string& digits) const;
    void OpenConnectedStationsReceive(bool resume);
    void ReleaseMenuCaller();

    // The caller leg (CallSessionCallerLeg.cpp): the INVITE by kind of
    // caller, then the requests and answers of its dialog.
    int64_t SessionSeconds() const;
    void HandleCallerResponse();
    void RecordCallerInvite(const std::string& remoteIP, int remotePort);
    void ProcessCallerInvite(const std::string& remoteIP, int remotePort);
    int DialledBroadcastKind(int groupKind, int stationKind);
    void InviteDialledTarget(int groupKind, int stationKind, bool (CallSession::*setUp)());
    void ProcessPeerHostInvite();
    void ProcessPbxInvite();
    void ProcessAccountInvite(const std::string& remoteIP, int remotePort);
    void ChallengeCaller(bool staleNonce);
    void RefuseUnknownCaller(int statusCode, const std::string& reason);
    void CloseCallerWithError(int statusCode, const std::string& reason);
    void ProcessCallerAck();
    bool TakeCallerAnswerFromAck();
    void EndCallWithoutCallerAnswer();
    void EndAnsweredPeerCall();
    void StartCallerMediaIfOff();
    void TakeCallerAsAcknowledged();
    void StartVoiceMenu();
    void StartPeerPromptMusic();
    void ProcessCallerInfo();
    void ProcessCallerBye();
    void EndInvitingCall(const std::string& promptWave, const std::string& endWave);
    void EndLiveCall(const std::string& endMusic, int endFlow);
    void FollowCallerMedia();
    void ProcessCallerCancel();
    void CancelStationLeg(int leg);
    void CancelInvitingStation(int leg);
    void HangUpStationAndForgetSound(int leg);

    // Station legs: requests (CallSessionStationRequests.cpp), answers,
    // refusal and hang-up (CallSessionStationLegs.cpp), timer expiries
    // (CallSessionTimers.cpp).
    using SipTextPart = std::function<std::string(const SipUaDialogState& dialog)>;
    void SendSipText(int leg, const char* method, const SipTextPart& startLine, const SipTextPart& rest);
    std::string EchoVia(const std::string& viaText, int leg) const;
    std::string MakeOfferForCalled(int leg);
    std::string MakeAnswerForCalled(int leg, uint8_t direction);
    std::string MakeOwnOffer(int leg, uint16_t mediaPort, const std::string& address, uint8_t direction);
    std::string MakeAnswerToCaller(uint16_t mediaPort, const std::string& address);
    // In-dialog requests besides those of the call itself (CallSessionInDialog.cpp).
    void SendAnswerInDialog(int leg, const std::string& status, const std::string& extraLines,
                            const std::string& body = "");
    void AnswerStationRequest(int leg);
    std::string AnswerStationOffer(int leg);
    void FollowStationMedia(int leg, const SDPPacket& offer, uint8_t direction);
    uint8_t CallerAnswerDirection();
    void FollowCallerDirection(uint8_t direction);
    void AnswerOtherCallerRequest();
    void ProcessCalledProvisional(int leg, CALL_STATE newState);
    void RelayRingingToCaller();
    void ProcessCalledBye(int leg);
    void ProcessCalled200ForInvite(int leg);
    void ProcessCalled200Crossing(int leg);
    bool StartCalledMedia(int leg);
    void EndStationWithoutAnswer(int leg);
    void AnswerCrossingBye(int leg);
    void StartStationPrompt(int leg);
    void TakeCalledDialogData(int leg);
    void StopCalledTimerA(int leg);
    void StopCalledProgressTimer(int leg);
    void HangUpStation(int leg);
    void RenewCalledProgressTimer(int leg);
    void StartCalledTimerA(int leg, int milliseconds);
    void AddFailedStation(int leg);
    // A name joins the failure list of the running broadcast's flow family.
    void AddFailedName(const std::string& name);
    void AddRingingStationsToFailed();
    void AddUnreachableStationsToFailed();
    void OnLastStationGone(int statusCode, const std::string& reason);
    void HangUpCaller();
    void EndConsoleOrPlanBroadcast();
    void PostBroadcastMessage(int groupMessage, int deviceMessage);
    void ResendToCalled(int leg, void (CallSession::*send)(int));

    const Wiring m_wiring;
    AudioBackend& m_audio;

    // Queue and thread control.
    zelmora::EventQueue EventQueue;
    // Held while records are taken and handled; the console's reservation
    // only tries it, so it never waits for a long set-up.
    mutable std::mutex m_handlingLock;
    std::atomic<bool> m_busy{false};
    std::vector<std::string> SipLines;

    // Leg tables: station legs 0 .. MAX_CALLED_LEGS - 1; entry CALLER_INDEX is the caller leg.
    std::array<std::atomic<uint8_t>, LEG_TABLE_SIZE> UaState{};
    std::array<std::unique_ptr<SipUaDialogState>, LEG_TABLE_SIZE> UaDialog;
    std::array<zelmora::UaInfo, MAX_CALLED_LEGS> UaInfo;
    zelmora::UaInfo CallerUaInfo;
    std::array<std::unique_ptr<UDPSource>, MAX_CALLED_LEGS> RtpSource;
    std::unique_ptr<UDPSource> CallerRtpSource;
    std::array<std::unique_ptr<G711Codec>, MAX_CALLED_LEGS> Codec;
    std::array<std::unique_ptr<RTPPacket>, LEG_TABLE_SIZE> RtpPacket;
    std::array<int, LEG_TABLE_SIZE> RetransCount{};
    std::array<std::atomic<int>, MAX_CALLED_LEGS> SentRtpCount{};
    std::array<std::atomic<int>, LEG_TABLE_SIZE> ForeignRtpCount{};
    std::array<std::string, MAX_CALLED_LEGS> TimerAKey;
    std::array<std::string, MAX_CALLED_LEGS> ProgressKey;
    // The o= line of each leg's descriptions, kept for its whole dialog.
    std::array<SdpOrigin, LEG_TABLE_SIZE> LegSdpOrigin;

    // Other keys and SIP data.
    std::string CallerTimerAKey;
    std::string DigitalTimerKey;
    std::string MicrophoneTimerKey;
    std::string SpeakerConnTimerKey;
    std::atomic<int> Flow{FLOW_IDLE};
    std::string CallerDTMF;
    std::string CalledDTMF;
    // The caller's INVITE made no offer: its 200 carries the server's offer and its ACK the answer.
    bool m_callerOfferDelayed = false;
    std::string m_callerOwnOffer;
    std::unique_ptr<SDPPacket> CallerSdp;
    std::unique_ptr<SDPPacket> OfferSdp;

    // The decoded parts of the SIP message in hand.
    Sip_Start_URL RecvStartLine;
    std::string RecvViaText; // Via values in reverse order: the topmost Via is the last line
    std::vector<std::string> RecvRouteList;
    SipFromHeader RecvFrom;
    SipToHeader RecvTo;
    std::string RecvCallID;
    Sip_CSeq RecvCSeq;
    Sip_Contact_URL RecvContact;
    SipRemotePartyIdValue RecvRemotePartyId;
    SipProxyAuthorizationHeader RecvProxyAuthorization;
    std::string RecvContentType;
    std::vector<std::string> RecvBody;
    std::string RecvSourceAddress; // where the message in hand came from

    // Media objects. The players are created and destroyed under m_playerLock,
    // which the media timer's pacing takes too.
    mutable std::mutex m_playerLock;
    std::unique_ptr<WaveFileReader> CalledPlayer;
    std::unique_ptr<WaveFileReader> CallerPlayer;
    std::unique_ptr<WaveDeviceReader> m_microphone;
    std::unique_ptr<WaveDeviceWriter> m_speaker;
    std::unique_ptr<WaveDeviceWriter> MonitorWriter;
    // A frame for the stations is built once into StationSendPacket and
    // fanned out to the connected legs in one go; all three are used under
    // StationSendLock (players, microphone and the caller's relay share them).
    std::unique_ptr<RTPPacket> StationSendPacket;
    UdpFanOut StationFanOut;
    std::vector<UdpDestination> StationDestinations;
    // The leg of each entry of StationDestinations, and the outcome of its send.
    std::vector<int> StationDestinationLegs;
    std::array<int, MAX_CALLED_LEGS> StationSendErrors{};
    // Whether each station leg's audio keeps coming back refused.
    std::array<StationReachability, MAX_CALLED_LEGS> LegReach;
    std::mutex StationSendLock;
    std::unique_ptr<RTPPacket> CallerRecvPacket;
    std::unique_ptr<RFC2833Packet> ToneDecoder;
    std::atomic<int> PendingToneEvents{0};
    std::atomic<int> DroppedToneEvents{0};
    std::mutex CallerSendLock;

    // Broadcast data and peer host.
    CallSessionCustomerInfo CustomerInfo;
    DMZ_INFO DmzInfo;

    mutable std::mutex m_shownLock;
    ShownInfo m_shown;
    bool m_mediaOpen = false;
    bool m_terminated = false;
};

} // namespace zelmora
