#include "runtime/Reporter.h"

#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "runtime/TextHelpers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmora {
namespace {

// Date parts of folder and file names, by FolderMode and FileDateMode.
const char* DateFormat(int mode)
{
    switch (mode) {
    case 1:
        return "yyyy";
    case 2:
        return "yyyymm";
    case 3:
        return "mmdd";
    case 4:
        return "yyyymmdd";
    default:
        return nullptr;
    }
}

bool IsFolder(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// Every line feed in a log file is stored as CR LF. One that already has its
// CR (a SIP datagram's line ends) keeps just that one, so datagrams are stored
// as they travelled.
std::string WithCrLfLineEnds(const std::string& line)
{
    std::string text;
    text.reserve(line.size() + 2);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\n' && (i == 0 || line[i - 1] != '\r'))
            text += '\r';
        text += line[i];
    }
    if (text.back() != '\n')
        text += "\r\n";
    return text;
}

std::string WithLineFeed(const std::string& line)
{
    return line.back() == '\n' ? line : line + '\n';
}

void AppendToFile(int file, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(file, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        written += static_cast<size_t>(count);
    }
}

} // namespace

Reporter::Reporter(ReporterVariant variant, WallClock clock) : m_variant(variant), m_clock(std::move(clock)) {}

void Reporter::WriteLine(const char* entryPoint, const std::string& line)
{
    std::string capNotice;
    std::string cappedFile;
    FileCapHandler onCapReached;
    {
        std::lock_guard guard(m_lock);
        try {
            capNotice = WriteToFile(line);
            cappedFile = capNotice.empty() ? "" : m_cappedFile;
            SendToRemoteServer(line);
            SendToSystemEventLog(line);
            SendToDebugOutput(line);
        } catch (const std::exception& error) {
            OutputDebugTrace(NowText(), OperationName(entryPoint), __LINE__, error.what());
        } catch (...) {
            OutputDebugTrace(NowText(), OperationName(entryPoint), __LINE__, "unknown exception");
        }
        onCapReached = m_onFileCapReached;
    }
    // Outside the lock: the error reporter may announce its own file's cap to
    // itself, and then finds the file announced already.
    if (!capNotice.empty() && onCapReached)
        onCapReached(cappedFile, capNotice);
}

void Reporter::SetOnFileCapReached(FileCapHandler onCapReached)
{
    std::lock_guard guard(m_lock);
    m_onFileCapReached = std::move(onCapReached);
}

std::string Reporter::GetFileName()
{
    const auto now = m_clock();
    const ReportInfo* info = m_info;
    if (info == nullptr)
        return "";
    std::string folder = info->GetLogFolder();
    if (folder.empty() || !IsFolder(folder))
        return "";
    if (folder.back() != '/')
        folder += '/';
    if (const char* format = DateFormat(info->GetFolderMode()))
        folder += FormatDateTime(format, now) + '/';

    // LogFolder exists, so at most the date folder is missing. Another
    // reporter may create it at the same moment: an existing folder is fine.
    if (mkdir(folder.c_str(), 0750) != 0 && !IsFolder(folder)) {
        ReportOwnFailure(OperationName("GetFileName"), __LINE__, "failed to create directory",
                         CATEGORY_DIRECTORY_FAILED);
        return folder;
    }

    std::string name = info->GetFilePrefix();
    if (const char* format = DateFormat(info->GetFileDateMode()))
        name += FormatDateTime(format, now);
    if (info->GetHourlyFile())
        name += "H" + FormatDateTime("hh", now);

    const int maxFileSizeMB = info->GetMaxFileSizeMB();
    if (maxFileSizeMB <= 0)
        return folder + name + ".log";
    const int64_t splitBytes = int64_t{maxFileSizeMB} * 1000000;
    char candidate[16];
    for (int n = 0; n <= 98; ++n) {
        std::snprintf(candidate, sizeof candidate, "S%02d.log", n);
        const int length = GetFileLength(folder + name + candidate);
        if (length < 0 || length < splitBytes)
            break;
    }
    // When all 99 are full the last one goes on growing.
    return folder + name + candidate;
}

std::string Reporter::WriteToFile(const std::string& line)
{
    const ReportInfo* info = m_info;
    if (line.empty() || info == nullptr || !info->GetWriteToFile())
        return "";
    const std::string operation = ChannelName("Write", "ToFile");
    try {
        const std::string fileName = GetFileName();
        if (fileName.empty())
            return "";
        const std::string text = WithCrLfLineEnds(line);
        const int64_t cap = info->GetFileSizeCap();
        if (cap > 0 && int64_t{GetFileLength(fileName)} + static_cast<int64_t>(text.size()) > cap)
            return StopAtCap(fileName, cap);
        const int file = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
        if (file < 0) {
            ReportOwnFailure(operation, __LINE__, "Couldn't open file.", CATEGORY_OPEN_FILE_FAILED);
            return "";
        }
        // One write per line on an append-mode file: lines of other writers never land inside it.
        try {
            AppendToFile(file, text);
        } catch (...) {
            close(file);
            throw;
        }
        close(file);
    } catch (const std::exception& error) {
        ReportOwnFailure(operation, __LINE__, error.what(), CATEGORY_EXCEPTION);
    }
    return "";
}

// A file at its cap takes no more lines, so that no sender can fill the
// disk; the first line refused ends the file with a notice, which also goes
// to the system log and is handed back for the error log. Once per file:
// the next period's file starts empty.
std::string Reporter::StopAtCap(const std::string& fileName, int64_t cap)
{
    if (fileName == m_cappedFile)
        return "";
    m_cappedFile = fileName;
    const std::string notice = "The log file " + fileName + " has reached its limit of " + std::to_string(cap) +
                               " bytes; no more lines are written to it.";
    const int file = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file >= 0) {
        try {
            AppendToFile(file, WithCrLfLineEnds(NowText() + " " + notice));
        } catch (const std::exception&) {
            // The system log below still says it.
        }
        close(file);
    }
    SendMessageToSysLog(NowText(), ChannelName("Write", "ToFile"), __LINE__, notice, CATEGORY_REPORT);
    return notice;
}

void Reporter::SendToRemoteServer(const std::string& line)
{
    const ReportInfo* info = m_info;
    if (line.empty() || info == nullptr || !info->GetSendToRemote())
        return;
    const std::string remoteHost = info->GetRemoteHost();
    if (remoteHost.empty())
        return;
    try {
        m_udpSender.Send(info->GetLocalPort(), remoteHost, info->GetRemotePort(), WithLineFeed(line));
    } catch (const ReportUdpSender::SetUpError& error) {
        ReportOwnFailure(ChannelName("Send", "ToRemoteServer"), __LINE__, error.what(), CATEGORY_EXCEPTION);
    } catch (const std::exception& error) {
        if (const auto entry = m_udpFailures.Admit(error.what()))
            ReportOwnFailure(ChannelName("Send", "ToRemoteServer"), __LINE__, *entry, CATEGORY_EXCEPTION);
    }
}

void Reporter::SendToSystemEventLog(const std::string& line)
{
    const ReportInfo* info = m_info;
    if (line.empty() || info == nullptr || !info->GetSendToEventLog())
        return;
    const std::string operation = ChannelName("Send", "ToSystemEventLog");
    try {
        if (!WriteEventLog(m_variant.eventType, CATEGORY_REPORT, WithLineFeed(line)))
            OutputDebugTrace(NowText(), operation, __LINE__, "Could not report the event.");
    } catch (const std::exception& error) {
        OutputDebugTrace(NowText(), operation, __LINE__, error.what());
    }
}

void Reporter::SendToDebugOutput(const std::string& line)
{
    const ReportInfo* info = m_info;
    if (line.size() <= 1 || info == nullptr || !info->GetSendToDebugOutput())
        return;
    WriteDebugOutput(line.back() == '\n' ? line.substr(0, line.size() - 1) : line);
}

void Reporter::SendMessageToSysLog(const std::string& time, const std::string& function, int lineNumber,
                                   const std::string& message, int category)
{
    const std::string operation = OperationName("SendMessageToSysLog");
    try {
        if (!WriteEventLog(m_variant.eventType, category, FunctionLineText(time, function, lineNumber, message)))
            OutputDebugTrace(NowText(), operation, __LINE__, "Could not report the event.");
    } catch (const std::exception& error) {
        OutputDebugTrace(NowText(), operation, __LINE__, error.what());
    }
}

void Reporter::ReportOwnFailure(const std::string& function, int lineNumber, const std::string& message, int category)
{
    const std::string time = NowText();
    SendMessageToSysLog(time, function, lineNumber, message, category);
    OutputDebugTrace(time, function, lineNumber, message);
}

std::string Reporter::OperationName(const std::string& operation) const
{
    return std::string(m_variant.className) + "::" + operation;
}

std::string Reporter::ChannelName(const char* before, const char* after) const
{
    return OperationName(before + std::string(m_variant.channelWord) + after);
}

std::string Reporter::NowText() const
{
    return ReportTimeText(m_clock());
}

} // namespace zelmora
