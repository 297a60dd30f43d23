#pragma once

#include "config/SettingsRecords.h"

#include <cstddef>
#include <set>
#include <string>

namespace zelmora {

class CallSession;
class ConfigDatabase;
class SettingsFile;

// What the engine threads (call sessions, registrar workers, the PBX client,
// the schedule poller, the clock synchronisation, the sound-card capture)
// use of the operator console. Every member may be called from any thread.
class ConsoleServices {
public:
    virtual ~ConsoleServices() = default;

    // The longest SIP text UdpSend sends.
    static constexpr size_t LongestSipDatagram = 2048;

    // The one SIP send routine: one datagram to the address and port, one
    // send at a time. Nothing is sent for an empty address or text, nor for a
    // text longer than LongestSipDatagram, which is refused whole, never cut:
    // a sender that must be heard keeps its messages within it.
    virtual void UdpSend(const std::string& remoteAddress, const std::string& message, int remotePort) = 0;

    // "Config.a" with the database lock (m_dbLock) that every access holds.
    virtual ConfigDatabase& GetConfigDatabase() = 0;
    // "history.ini".
    virtual SettingsFile& GetSettingsFile() = 0;

    // A call session by seat; null for an empty seat or one out of range.
    virtual CallSession* GetCallSession(int seat) = 0;
    // The schedule search (schedule poller): reserves an idle call session for
    // a schedule broadcast to the target list and returns its seat; -1 when
    // no session is idle.
    virtual int FindIdleHandleForPlanBroadcast(const std::string& targetID) = 0;
    // Whether the session at the seat is idle (nothing reserved, playing or
    // queued), and whether any session is: the schedule poller asks before it
    // takes a bell that it catches up, which waits rather than being lost.
    virtual bool IsSessionIdle(int seat) = 0;
    virtual bool AnySessionIdle() = 0;
    // The stations (CustomerNO) that a call session is calling or talking to
    // now, whatever started the call: a caught-up bell waits for them.
    virtual std::set<std::string> StationsInCalls() = 0;
    // The cut-off button, also run by the schedule poller before an
    // earthquake alarm: queues CALL_DISCONNECT_EVENT on every call session on
    // the calling thread; the microphone pages are reset later on the window thread.
    virtual void CutOffAllBroadcasts() = 0;

    // Posts one of the WindowMessages to the main window with the seat of
    // the session that posts it (kNoSeat where none does); it is handled
    // later on the window thread.
    virtual void PostWindowMessage(int message, int seat) = 0;
    // A notice in the window's information pane, which the window stamps
    // with the time; shown later on the window thread.
    virtual void ShowInformation(const std::string& text) = 0;
    // 0 English, 1 Traditional Chinese.
    virtual int GetLanguage() const = 0;
    // One row of the system log, stamped now with the operator logged in.
    virtual void WriteSystemLog(const std::string& text) = 0;

    // A caller session's verdict on the digest credentials of a caller at
    // the address and port (an account's password): the receive routine
    // gives seats to that address and port by it.
    virtual void CallerPasswordChecked(const std::string& address, int port, bool proved) = 0;

    // The PBX login and voice menu, as a copy.
    virtual PBX_INFO GetPbxInfo() const = 0;
    // The PBX client's registration state (PBX_REGISTERING ...) and, with it, the text shown beside it.
    virtual void SetPbxRegisterState(int registerState, const std::string& registerText) = 0;

    // The earthquake-alarm settings, as a copy (InProgress included).
    virtual EARTHQUAKE_WARNING GetEarthquake() const = 0;
    virtual bool GetEarthquakeInProgress() const = 0;
    virtual void SetEarthquakeInProgress(bool inProgress) = 0;

    // The clock-synchronisation settings, as a copy; the SNTP thread records its last success.
    virtual SNTP_SETTINGS GetSntpSettings() const = 0;
    virtual void SetSntpLastSyncTime(const std::string& lastSyncTime) = 0;

    // The station the operator listens to on the station monitor (m_monitoredStation); "" none.
    virtual std::string GetMonitoredStation() const = 0;
    // The station sound list (m_stationSoundList), keyed by a station leg's
    // UserInfo: the empty value removes the entry.
    virtual void SetStationSound(const std::string& userInfo, const std::string& value) = 0;

    // Input volume in tenths of a capture device; 10 when unknown. Called on
    // the capture thread for every buffer: it never blocks.
    virtual int GetMicrophoneVolume(const std::string& captureDevice) const = 0;
    // Position of the device in the list of capture devices; -1 when the name is empty or absent.
    virtual int GetCaptureDeviceIndex(const std::string& captureDevice) const = 0;
    // The capture device of the operator's microphone broadcasts (m_defaultMicrophoneSource).
    virtual std::string GetDefaultMicrophoneSource() const = 0;
};

} // namespace zelmora
