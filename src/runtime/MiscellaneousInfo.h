#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace zelmora {

// Capacity of every station-leg table of a call session; CalledLegCount is
// at most this.
inline constexpr int MAX_CALLED_LEGS = 200;

// Engine parameters: filled by the console at start-up and shared by the call
// sessions, the registrar workers, the PBX client and the schedule poller.
// Only LocalIP changes later (from the system-parameter page) while engine
// threads read it, so every field is safe to read from any thread.
class MiscellaneousInfo {
public:
    void SetLocalIP(const std::string& localIP);
    void SetLocalPort(int localPort) { LocalPort = localPort; }
    void SetRtpTimeout(int rtpTimeout) { RtpTimeout = rtpTimeout; }
    void SetSessionCount(int sessionCount) { SessionCount = sessionCount; }
    void SetCalledLegCount(int calledLegCount) { CalledLegCount = calledLegCount; }
    void SetMusicFolder(const std::string& musicFolder);
    void SetCallerRtpPortBase(int port) { CallerRtpPortBase = port; }
    void SetCalledRtpPortBase(int port) { CalledRtpPortBase = port; }
    void SetEnabled(bool enabled) { Enabled = enabled; }

    std::string GetLocalIP() const;
    int GetLocalPort() const { return LocalPort; }
    int GetRtpTimeout() const { return RtpTimeout; }
    int GetSessionCount() const { return SessionCount; }
    int GetCalledLegCount() const { return CalledLegCount; }
    std::string GetMusicFolder() const;
    int GetCallerRtpPortBase() const { return CallerRtpPortBase; }
    int GetCalledRtpPortBase() const { return CalledRtpPortBase; }
    bool GetEnabled() const { return Enabled; }

private:
    mutable std::mutex m_textLock;
    std::string LocalIP = "0.0.0.0";
    std::atomic<int> LocalPort{5060};
    std::atomic<int> RtpTimeout{90};
    std::atomic<int> SessionCount{0};
    std::atomic<int> CalledLegCount{0};
    std::string MusicFolder;
    std::atomic<int> CallerRtpPortBase{0};
    std::atomic<int> CalledRtpPortBase{0};
    std::atomic<bool> Enabled{false};
};

} // namespace zelmora
