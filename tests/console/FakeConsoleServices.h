/*
 * Implements ConsoleServices for engine tests by recording each outgoing call (datagrams, posted
 * messages, log lines, password verdicts, cut-offs) and answering each query from a field the test
 * fills through its setters. The engine calls the overrides from its own threads while the test
 * reads the recorders, so every recorded and served field sits behind the one mutex m_lock,
 * reached through the Get and Set helpers or an explicit guard. The config database and settings
 * file are the exception: they are built from the folder on construction and handed out by
 * reference with no locking. Plan seats come from a queue first, then from a single fallback seat.
 */
#pragma once

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "config/SettingsFile.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelmora::test {

// A stand-in console for engine tests: it records what the engine sends and
// posts, and serves settings that the test sets. The database and the
// settings file live in the folder given (make "Config.a" there with
// MakeNewConfigFile when the test needs one). Safe to use from any thread.
class FakeConsoleServices : public ConsoleServices {
public:
    // One datagram that UdpSend captured while no send routine was set, kept with its destination
    // address and port.
    struct SentDatagram {
        std::string Address;
        std::string Message;
        int Port = 0;
    };

    // Both members are built from the folder path: the database at Config.a and the settings file
    // at history.ini inside that folder.
    explicit FakeConsoleServices(const std::string& folder)
        : m_database(folder + "/Config.a"), m_settings(folder + "/history.ini")
    {
    }

    using SendRoutine = std::function<void(const std::string& address, const std::string& message, int port)>;

    void UdpSend(const std::string& remoteAddress, const std::string& message, int remotePort) override
    {
        // The routine is copied under the lock, so a concurrent SetUdpSendRoutine cannot swap it
        // out while it runs.
        SendRoutine send;
        {
            std::lock_guard guard(m_lock);
            // With no routine set, the datagram is only recorded and never leaves the process.
            if (!m_sendRoutine) {
                m_sent.push_back({remoteAddress, message, remotePort});
                return;
            }
            send = m_sendRoutine;
        }
        // Outside the lock: the routine may block on a socket or throw.
        send(remoteAddress, message, remotePort);
    }
    // Returned by reference and not guarded by m_lock; every caller shares the one object.
    ConfigDatabase& GetConfigDatabase() override { return m_database; }
    SettingsFile& GetSettingsFile() override { return m_settings; }
    // Null for any seat that SetCallSession never named; the session pointers are stored, not
    // owned or deleted here.
    CallSession* GetCallSession(int seat) override
    {
        std::lock_guard guard(m_lock);
        const auto found = m_sessions.find(seat);
        return found == m_sessions.end() ? nullptr : found->second;
    }
    // Every call is logged in m_planReservations, even one that finds no seat. Example: after
    // SetIdlePlanSeats({3, 5}) with the fallback left at -1, four calls answer 3, 5, -1, -1.
    int FindIdleHandleForPlanBroadcast(const std::string& targetID) override
    {
        std::lock_guard guard(m_lock);
        m_planReservations.push_back(targetID);
        // The fallback seat is not consumed, so it is answered again on every later call.
        if (m_idlePlanSeats.empty())
            return m_idlePlanSeat;
        const int seat = m_idlePlanSeats.front();
        m_idlePlanSeats.pop_front();
        return seat;
    }
    // A seat is idle while FindIdleHandleForPlanBroadcast would still hand it out.
    bool IsSessionIdle(int seat) override
    {
        std::lock_guard guard(m_lock);
        // Checks the same two sources the finder uses: the fallback seat, then any seat still
        // queued.
        return seat == m_idlePlanSeat || std::find(m_idlePlanSeats.begin(), m_idlePlanSeats.end(), seat) !=
                                             m_idlePlanSeats.end();
    }
    bool AnySessionIdle() override
    {
        std::lock_guard guard(m_lock);
        // True when either source could hand out a seat; a fallback of -1 counts as none.
        return m_idlePlanSeat >= 0 || !m_idlePlanSeats.empty();
    }
    // A copy of the set from SetStationsInCalls, empty until it is set.
    std::set<std::string> StationsInCalls() override { return Get(m_stationsInCalls); }
    void CutOffAllBroadcasts() override
    {
        std::lock_guard guard(m_lock);
        ++m_cutOffs;
    }
    // Message and seat go into parallel vectors, so the same index pairs them.
    void PostWindowMessage(int message, int seat) override
    {
        std::lock_guard guard(m_lock);
        m_posted.push_back(message);
        m_postedSeats.push_back(seat);
    }
    void ShowInformation(const std::string& text) override
    {
        std::lock_guard guard(m_lock);
        m_information.push_back(text);
    }
    int GetLanguage() const override { return Get(m_language); }
    void WriteSystemLog(const std::string& text) override
    {
        std::lock_guard guard(m_lock);
        m_systemLog.push_back(text);
    }
    void CallerPasswordChecked(const std::string& address, int port, bool proved) override
    {
        std::lock_guard guard(m_lock);
        m_passwordChecks.push_back({address, proved});
        m_passwordCheckPorts.push_back(port);
    }
    PBX_INFO GetPbxInfo() const override { return Get(m_pbxInfo); }
    void SetPbxRegisterState(int registerState, const std::string& registerText) override
    {
        std::lock_guard guard(m_lock);
        m_pbxInfo.RegisterState = registerState;
        m_pbxInfo.RegisterText = registerText;
    }
    EARTHQUAKE_WARNING GetEarthquake() const override { return Get(m_earthquake); }
    // Copies the whole warning record under the lock and keeps only its flag.
    bool GetEarthquakeInProgress() const override { return GetEarthquake().InProgress; }
    void SetEarthquakeInProgress(bool inProgress) override
    {
        std::lock_guard guard(m_lock);
        m_earthquake.InProgress = inProgress;
    }
    SNTP_SETTINGS GetSntpSettings() const override { return Get(m_sntp); }
    void SetSntpLastSyncTime(const std::string& lastSyncTime) override
    {
        std::lock_guard guard(m_lock);
        m_sntp.LastSyncTime = lastSyncTime;
    }
    std::string GetMonitoredStation() const override { return Get(m_monitoredStation); }
    void SetStationSound(const std::string& userInfo, const std::string& value) override
    {
        std::lock_guard guard(m_lock);
        // An empty value removes the station's entry rather than storing an empty string.
        if (value.empty())
            m_stationSounds.erase(userInfo);
        else
            m_stationSounds[userInfo] = value;
    }
    int GetMicrophoneVolume(const std::string& captureDevice) const override
    {
        std::lock_guard guard(m_lock);
        const auto found = m_microphoneVolumes.find(captureDevice);
        // A device never given a volume reads as 10.
        return found == m_microphoneVolumes.end() ? 10 : found->second;
    }
    int GetCaptureDeviceIndex(const std::string& captureDevice) const override
    {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_captureDevices.size(); ++i) {
            // An empty name never matches; the first matching position wins, and -1 means not
            // found.
            if (!captureDevice.empty() && m_captureDevices[i] == captureDevice)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::string GetDefaultMicrophoneSource() const override { return Get(m_defaultMicrophoneSource); }

    // What the engine did.
    std::vector<SentDatagram> SentDatagrams() const { return Get(m_sent); }
    // Clears only the recorded datagrams; the other recorders keep their history.
    void ClearSent()
    {
        std::lock_guard guard(m_lock);
        m_sent.clear();
    }
    std::vector<int> PostedMessages() const { return Get(m_posted); }
    std::vector<std::string> Information() const { return Get(m_information); }
    // The seat each posted message carried, in the same order.
    std::vector<int> PostedSeats() const { return Get(m_postedSeats); }
    std::map<std::string, std::string> StationSounds() const { return Get(m_stationSounds); }
    std::vector<std::string> PlanReservations() const { return Get(m_planReservations); }
    std::vector<std::string> SystemLog() const { return Get(m_systemLog); }
    int CutOffCount() const { return Get(m_cutOffs); }
    // Each verdict on a caller's password: its address and whether it was right.
    std::vector<std::pair<std::string, bool>> PasswordChecks() const { return Get(m_passwordChecks); }
    std::vector<int> PasswordCheckPorts() const { return Get(m_passwordCheckPorts); }

    // What the engine is to see.
    // Datagrams go to `send` instead of being recorded (a real socket, a
    // test's own sender); an empty routine records them again.
    void SetUdpSendRoutine(SendRoutine send) { Set(m_sendRoutine, send); }
    void SetCallSession(int seat, CallSession* session) { Set(m_sessions[seat], session); }
    // The seat that FindIdleHandleForPlanBroadcast answers; -1 (none idle) unless set.
    void SetIdlePlanSeat(int seat) { Set(m_idlePlanSeat, seat); }
    // Seats that FindIdleHandleForPlanBroadcast answers one per call, in
    // order, before it falls back to the one of SetIdlePlanSeat.
    void SetIdlePlanSeats(const std::deque<int>& seats) { Set(m_idlePlanSeats, seats); }
    // The stations that StationsInCalls answers; none unless set.
    void SetStationsInCalls(const std::set<std::string>& stations) { Set(m_stationsInCalls, stations); }
    void SetLanguage(int language) { Set(m_language, language); }
    void SetPbxInfo(const PBX_INFO& pbxInfo) { Set(m_pbxInfo, pbxInfo); }
    void SetEarthquake(const EARTHQUAKE_WARNING& earthquake) { Set(m_earthquake, earthquake); }
    void SetSntpSettings(const SNTP_SETTINGS& sntp) { Set(m_sntp, sntp); }
    void SetMonitoredStation(const std::string& customerNO) { Set(m_monitoredStation, customerNO); }
    void SetMicrophoneVolume(const std::string& captureDevice, int volume)
    {
        Set(m_microphoneVolumes[captureDevice], volume);
    }
    void SetCaptureDevices(const std::vector<std::string>& devices) { Set(m_captureDevices, devices); }
    void SetDefaultMicrophoneSource(const std::string& device) { Set(m_defaultMicrophoneSource, device); }

private:
    // Returns a copy taken under the lock, so the caller never holds a reference into guarded
    // state.
    template <typename T>
    T Get(const T& field) const
    {
        std::lock_guard guard(m_lock);
        return field;
    }
    template <typename T>
    void Set(T& field, const T& value)
    {
        std::lock_guard guard(m_lock);
        field = value;
    }

    ConfigDatabase m_database;
    SettingsFile m_settings;
    // Mutable so the const getters can lock it too.
    mutable std::mutex m_lock;
    std::vector<SentDatagram> m_sent;
    SendRoutine m_sendRoutine;
    std::vector<int> m_posted;
    std::vector<int> m_postedSeats;
    std::vector<std::string> m_information;
    std::map<int, CallSession*> m_sessions;
    std::vector<std::string> m_planReservations;
    std::vector<std::string> m_systemLog;
    // -1 means no idle seat, so by default FindIdleHandleForPlanBroadcast finds none and
    // AnySessionIdle is false.
    int m_idlePlanSeat = -1;
    std::deque<int> m_idlePlanSeats;
    std::set<std::string> m_stationsInCalls;
    int m_cutOffs = 0;
    std::vector<std::pair<std::string, bool>> m_passwordChecks;
    std::vector<int> m_passwordCheckPorts;
    int m_language = 0;
    PBX_INFO m_pbxInfo;
    EARTHQUAKE_WARNING m_earthquake;
    SNTP_SETTINGS m_sntp;
    std::string m_monitoredStation;
    std::map<std::string, std::string> m_stationSounds;
    std::map<std::string, int> m_microphoneVolumes;
    std::vector<std::string> m_captureDevices;
    std::string m_defaultMicrophoneSource;
};

} // namespace zelmora::test
