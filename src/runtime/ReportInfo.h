#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace zelmora {

// The settings of one reporter: where its lines go. The console sets them
// (from the window thread, also while lines are being written); the reporter
// reads them on every caller's thread, so every field is safe to read from
// any thread and a line sees either the old or the new value.
//
// ReportErrorInfo, ReportWarningInfo, ReportEventInfo and ReportIpMsgInfo
// differ only in their file prefix and UDP local port.
class ReportInfo {
public:
    void SetHourlyFile(bool hourlyFile) { HourlyFile = hourlyFile; }
    void SetLogFolder(const std::string& logFolder);
    void SetWriteToFile(bool writeToFile) { WriteToFile = writeToFile; }
    void SetRemoteHost(const std::string& remoteHost);
    // The two port setters ignore values outside 0..65535.
    void SetRemotePort(int remotePort);
    void SetLocalPort(int localPort);
    void SetSendToRemote(bool sendToRemote) { SendToRemote = sendToRemote; }
    void SetSendToEventLog(bool sendToEventLog) { SendToEventLog = sendToEventLog; }
    void SetSendToDebugOutput(bool sendToDebugOutput) { SendToDebugOutput = sendToDebugOutput; }
    // The size at which a log file stops taking lines; 0: no limit.
    void SetFileSizeCap(int64_t bytes) { FileSizeCap = bytes; }

    int GetFolderMode() const { return FolderMode; }
    const std::string& GetFilePrefix() const { return FilePrefix; }
    int GetFileDateMode() const { return FileDateMode; }
    int GetMaxFileSizeMB() const { return MaxFileSizeMB; }
    int64_t GetFileSizeCap() const { return FileSizeCap; }
    bool GetHourlyFile() const { return HourlyFile; }
    std::string GetLogFolder() const;
    bool GetWriteToFile() const { return WriteToFile; }
    std::string GetRemoteHost() const;
    int GetRemotePort() const { return RemotePort; }
    int GetLocalPort() const { return LocalPort; }
    bool GetSendToRemote() const { return SendToRemote; }
    bool GetSendToEventLog() const { return SendToEventLog; }
    bool GetSendToDebugOutput() const { return SendToDebugOutput; }

protected:
    ReportInfo(std::string filePrefix, int localPort);

    // No setters: the folder and file layout is fixed for the program's life.
    std::atomic<int> FolderMode{2};
    const std::string FilePrefix;
    std::atomic<int> FileDateMode{4};
    std::atomic<int> MaxFileSizeMB{0};

private:
    mutable std::mutex m_textLock;
    std::atomic<bool> HourlyFile{false};
    std::string LogFolder;
    std::atomic<bool> WriteToFile{false};
    std::string RemoteHost;
    std::atomic<int> RemotePort{12};
    std::atomic<int> LocalPort;
    std::atomic<bool> SendToRemote{false};
    std::atomic<bool> SendToEventLog{false};
    std::atomic<bool> SendToDebugOutput{false};
    // Each reporter writes one file a day: with four of them the log folder
    // grows by at most 100 MB a day whatever the network sends.
    std::atomic<int64_t> FileSizeCap{25'000'000};
};

} // namespace zelmora
