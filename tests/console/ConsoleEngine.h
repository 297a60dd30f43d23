/*
 * Builds and tears down an in-process console core for tests and wires the shared helpers around
 * it. Member declaration order sets construction order: the folder, sink and reporters exist
 * before the core, and everything that reads the core's zone time is declared after it. The
 * constructor then fills the configuration and network settings, creates the sessions and the
 * register client, opens the socket, and only then starts the timers, the clock and the sweeper
 * before enabling the core. Every outgoing datagram from a session or the register client goes
 * through `core.UdpSend`. Every timer expiry is forwarded to one of the core's handlers.
 */
#pragma once

// A whole console core on 127.0.0.1 as start-up stage two wires it: the SIP
// socket at a port the kernel chose, five running call sessions, the
// registrar workers, the PBX client and the timers whose expiries come back
// through the core, with "Config.a" in a temporary folder. SNTP is not
// started, the sound card is a fake, and the clock runs only when asked to,
// so a test can set it.

#include "console/ConsoleCore.h"
#include "console/RecordingWindowSink.h"
#include "support/FakeAudioBackend.h"
#include "support/RtpPortBlock.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "platform/Base64.h"
#include "registration/RegisterClient.h"
#include "registration/RegisterSessionPool.h"
#include "runtime/CommonTimerA.h"
#include "runtime/HZoneTimer.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/SipTimer.h"
#include "session/CallSession.h"
#include "sipstack/AudioInformation.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelmora::test {

class ConsoleEngine {
public:
    // Used as the configured session count, the loop bound for seats, the size of the RTP lease
    // and the register client's ID offset.
    static constexpr int kSessions = 5;
    static constexpr int kStationLegs = 3;

    // Without a sound card the sessions get the fake one (`audio`).
    explicit ConsoleEngine(bool runClock, AudioBackend* soundCard = nullptr)
        : m_soundCard(soundCard != nullptr ? soundCard : &audio)
    {
        // The configuration file is written into the folder the core was given, and its schema is
        // upgraded with the current wall-clock time. Either failure throws before any session or
        // thread has been started.
        MakeNewConfigFile(folder.File("Config.a"), "admin-test");
        if (!RunSchemaUpgrades(core.GetConfigDatabase(), std::chrono::system_clock::now()))
            throw std::runtime_error("console engine: schema upgrades failed");
        // The reporter gets its info before the core is handed the reporter.
        errorReporter.SetInfo(&errorInfo);
        core.SetReporters(&errorReporter, nullptr, nullptr);

        // The codec switches as start-up leaves them: PCMA on.
        audioInfo.SetPCMA(1);
        MiscellaneousInfo& misc = core.GetMiscInfo();
        misc.SetLocalIP("127.0.0.1");
        misc.SetSessionCount(kSessions);
        misc.SetCalledLegCount(kStationLegs);
        misc.SetRtpTimeout(180);
        // Leases the ports before any session is created and throws if no block is free.
        ChooseRtpPorts(misc);

        core.SetRegisterSessionPool(std::make_unique<RegisterSessionPool>(core, nonceCache, &errorReporter, nullptr));
        core.SetNonceCache(nonceCache);

        // Each seat gets its own wiring. The session is resumed and then handed over to the core
        // at that seat index.
        for (int seat = 0; seat < kSessions; ++seat) {
            auto session = std::make_unique<CallSession>(SessionWiring(seat));
            session->Resume();
            core.SetCallSession(seat, std::move(session));
        }

        RegisterClient::Wiring client;
        client.OnSend = Sender();
        client.Console = &core;
        client.MiscInfo = &misc;
        client.ZoneTime = &core.GetZoneTime();
        client.SipTimer = &registerTimerA;
        client.ErrorReporter = &errorReporter;
        // The client's ID is one past the session range: REGISTER_CLIENT_ID_BASE + 5.
        auto registerClient = std::make_unique<RegisterClient>(REGISTER_CLIENT_ID_BASE + kSessions, client);
        registerClient->Start();
        core.SetRegisterClient(std::move(registerClient));

        // Port 0 lets the kernel pick the port. The chosen port is read back into the settings, so
        // the rest of the core sees the real one.
        if (!core.OpenSipSocket("127.0.0.1", 0))
            throw std::runtime_error("console engine: the SIP socket did not open");
        misc.SetLocalPort(core.GetSipSocketPort());
        // The timers start only once the socket is open, since their expiries call back into the
        // core.
        for (KeyedTimer* timer : Timers())
            timer->Start();
        // With runClock false the zone time stays where a test sets it, for example with
        // SetElapsedMs.
        if (runClock)
            clockThread.Start();
        sweeper.Start();
        // Enabling comes last, after every worker is running.
        misc.SetEnabled(true);
    }

    ~ConsoleEngine()
    {
        // The core stops before the timers whose callbacks call into it. Members are then
        // destroyed in reverse declaration order, so rtpPorts goes last.
        core.StopEngine();
        for (KeyedTimer* timer : Timers())
            timer->Stop();
        sweeper.Stop();
        clockThread.Stop();
    }

    void AddStation(const std::string& customerNO, const std::string& password)
    {
        // The password is stored Base64-encoded and the station is marked in use. For example,
        // "1001" gets the user name "Station 1001".
        core.GetConfigDatabase().Execute(
            "INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
            {customerNO, Base64Encode(password), SqlBool(true), "Station " + customerNO});
    }
    // seat must be in 0..kSessions-1, because the pointer is dereferenced without a check.
    CallSession& Session(int seat) { return *core.GetCallSession(seat); }
    int Port() const { return core.GetSipSocketPort(); }

    // Stops at the first busy seat. Each seat is read separately, so the result is not one
    // snapshot taken at a single moment.
    bool EverySessionIdle()
    {
        for (int seat = 0; seat < kSessions; ++seat) {
            if (!Session(seat).IsIdle())
                return false;
        }
        return true;
    }

    // Declared first, so the ports stay leased until every session has closed them.
    RtpPortBlock rtpPorts;
    TempFolder folder;
    RecordingWindowSink sink;
    ReportErrorInfo errorInfo;
    ReportErrorThread errorReporter;
    FakeAudioBackend audio;
    AudioInformation audioInfo;
    // The path passed to the core ends in '/', the same form the sessions' ProgramFolder gets.
    ConsoleCore core{folder.Path() + "/", &sink};
    HZoneTimer clockThread{core.GetZoneTime(), &errorReporter};
    NonceKeyCache nonceCache{core.GetZoneTime(), &errorReporter};
    NonceKeyTimerThread sweeper{nonceCache};
    // Each lambda captures this and passes the index and key unchanged to its core handler.
    SipTimer timerA{10, core.GetZoneTime(), &errorReporter,
                    [this](int32_t index, const std::string& key) { core.Timer1OnTime(index, key); }};
    SipTimer registerTimerA{10, core.GetZoneTime(), &errorReporter,
                            [this](int32_t index, const std::string& key) { core.RegisterTimer1OnTime(index, key); }};
    SipTimer callProgressTimer{10, core.GetZoneTime(), &errorReporter, [this](int32_t index, const std::string& key) {
                                   core.CallProgressTimerOnTime(index, key);
                               }};
    SipTimer microphoneTimer{10, core.GetZoneTime(), &errorReporter,
                             [this](int32_t index, const std::string& key) { core.MicrophoneOnTime(index, key); }};
    SipTimer speakerConnTimer{10, core.GetZoneTime(), &errorReporter,
                              [this](int32_t index, const std::string& key) { core.SpeakerConnOnTime(index, key); }};
    CommonTimerA digitalTimer{10, core.GetZoneTime(), &errorReporter, [this](int32_t index, const std::string& key) {
                                  core.ReceivedDigitalTimerOnTime(index, key);
                              }};

private:
    // Set once in the constructor to either the caller's card or the fake `audio`.
    AudioBackend* const m_soundCard;

    // Start and stop both use this one list, so the same six timers are started and stopped.
    std::vector<KeyedTimer*> Timers()
    {
        return {&timerA, &registerTimerA, &callProgressTimer, &microphoneTimer, &speakerConnTimer, &digitalTimer};
    }

    TUdpSendEvent Sender()
    {
        return [this](const std::string& address, const std::string& message, int port) {
            core.UdpSend(address, message, port);
        };
    }

    // Apart from Seat, every session receives the same shared timers, settings, nonce cache, sound
    // card and folder.
    CallSession::Wiring SessionWiring(int seat)
    {
        CallSession::Wiring wiring;
        wiring.OnSend = Sender();
        wiring.Seat = seat;
        wiring.TimerA = &timerA;
        wiring.DigitalTimer = &digitalTimer;
        wiring.CallProgressTimer = &callProgressTimer;
        wiring.MicrophoneTimer = &microphoneTimer;
        wiring.SpeakerConnTimer = &speakerConnTimer;
        wiring.ZoneTime = &core.GetZoneTime();
        wiring.AudioInfo = &audioInfo;
        wiring.MiscInfo = &core.GetMiscInfo();
        wiring.ErrorReporter = &errorReporter;
        wiring.NonceCache = &nonceCache;
        wiring.Console = &core;
        wiring.Audio = m_soundCard;
        wiring.ProgramFolder = folder.Path() + "/";
        return wiring;
    }

    // A leased block for every session's RTP ports, so that parallel test
    // programs do not meet on the fixed default ports.
    void ChooseRtpPorts(MiscellaneousInfo& misc)
    {
        // Both RTP bases come from the one leased block and are written into the settings.
        if (!LeaseRtpPorts(rtpPorts, kStationLegs, kSessions))
            throw std::runtime_error("console engine: no free block of RTP ports");
        misc.SetCallerRtpPortBase(rtpPorts.callerBase);
        misc.SetCalledRtpPortBase(rtpPorts.calledBase);
    }
};

} // namespace zelmora::test
