#pragma once

#include <atomic>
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

    int GetFolderMode() const { return FolderMode; }
    const std::string& GetFilePrefix() const { return FilePrefix; }
    int GetFileDateMode() const { return FileDateMode; }
    int GetMaxFileSizeMB() const { return MaxFileSizeMB; }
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
};

} // namespace zelmora
