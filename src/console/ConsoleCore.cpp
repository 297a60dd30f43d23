/*
 * Holds the records, the engine's parts and the SIP sending path of ConsoleCore. The constructor
 * opens "Config.a" and "history.ini" in the program folder and routes the peer-host list's read
 * failures through a repeat limiter. OpenSipSocket installs a UdpStack whose receiver calls
 * UdpRecv. UdpSend, LogSent and ReportRefusedSend send and log under a shared hold of
 * m_udpSendLock, while StopEngine takes the socket out under an exclusive hold. Settings records
 * are read and written under m_recordLock and handed out as copies; the station sound list has its
 * own lock, and sessions live in an owning array mirrored by an atomic view.
 */
#include "console/ConsoleCore.h"

#include "console/ExternalProgram.h"
#include "console/WindowSink.h"
#include "schedule/EarthquakeAlarmFiles.h"
#include "media/SNTPthread.h"
#include "media/UdpStack.h"
#include "platform/AlsaAudioBackend.h"
#include "platform/DateTimeText.h"
#include "platform/MediaTimer.h"
#include "runtime/BillingTimer.h"
#include "runtime/CommonTimerA.h"
#include "runtime/HCallDetector.h"
#include "runtime/HZoneTimer.h"
#include "runtime/SipTimer.h"
#include "schedule/GetPlanThread.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"
#include "platform/EventLog.h"
#include "registration/RegisterClient.h"
#include "registration/RegisterSessionPool.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ReportIpMsgThread.h"
#include "runtime/ReportWarningThread.h"
#include "runtime/Reporter.h"
#include "runtime/TextHelpers.h"
#include "session/CallSession.h"
#include "sipstack/Sipapi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace zelmora {

ConsoleCore::ConsoleCore(const std::string& programFolder, WindowSink* windowSink)
    : m_programFolder(programFolder), m_database(programFolder + "Config.a"),
      m_settings(programFolder + "history.ini"), m_windowSink(windowSink),
      m_peerHosts(m_database,
                  [this](const std::string& message) {
                      // Only a message that m_peerHostReadFailures.Admit hands back is reported,
                      // so a read failure that keeps recurring passes through the limiter.
                      if (const auto entry = m_peerHostReadFailures.Admit(message))
                          ReportError("TMainForm::UdpRecv", __LINE__, "Peer hosts not read: " + *entry);
                  }),
      m_alarmFiles(std::make_unique<EarthquakeAlarmFiles>(m_settings))
{
    // Stopped by StopSystem, while the reporter still lives.
    m_database.LogRows().SetErrorReporter(&m_ownErrorReporter);
}

ConsoleCore::~ConsoleCore()
{
    // Joins every started thread before the members they use are destroyed; StopSystem may already
    // have run, since a second call is allowed.
    StopSystem();
}

// The socket is taken out under the send lock, so no send uses it any more,
// and closed after: closing joins the receive thread, which may itself be
// waiting for the send lock to answer a request.
void ConsoleCore::StopEngine()
{
    std::unique_ptr<UdpStack> udpStack;
    {
        std::lock_guard guard(m_udpSendLock);
        udpStack = std::move(m_udpStack);
    }
    udpStack.reset();
    // The client is only stopped and stays owned, while the registrar pool is destroyed here.
    if (m_registerClient)
        m_registerClient->Stop();
    m_registerPool.reset();
    // Sessions are only terminated, not destroyed: they stay in m_callSessions and m_sessionView,
    // which engine threads read without the lock.
    for (auto& session : m_callSessions) {
        if (session)
            session->Terminate();
    }
}

void ConsoleCore::SetReporters(ReportErrorThread* errorReporter, ReportWarningThread* warningReporter,
                               ReportIpMsgThread* ipMsgReporter)
{
    m_errorReporter = errorReporter;
    m_warningReporter = warningReporter;
    m_ipMsgReporter = ipMsgReporter;
}

bool ConsoleCore::OpenSipSocket(const std::string& localIP, int localPort)
{
    auto udpStack = std::make_unique<UdpStack>();
    udpStack->SetName("SipUdp");
    udpStack->SetLocalIP(localIP);
    udpStack->SetLocalPort(localPort);
    // The receiver captures this; StopEngine closes the socket before the core's members go.
    udpStack->OnUdpRecv = [this](const std::string& address, int port, const uint8_t* data, int length) {
        UdpRecv(address, port, data, length);
    };
    // Opening, which binds, happens before the lock is taken, so concurrent senders wait only for
    // the swap. A stack that failed to open is still stored; UdpSend then skips it, because its
    // state is not UDPSTACK_OPENED.
    const bool opened = udpStack->Open();
    std::lock_guard guard(m_udpSendLock);
    m_failedSipAddress = opened ? "" : localIP;
    m_failedSipPort = opened ? 0 : localPort;
    // Zero means "no failure" to GetSipSocketFailure, so a failed open whose reported error is 0
    // is recorded as 1 to stay visible.
    m_failedSipError = opened ? 0 : std::max(udpStack->GetOpenError(), 1);
    m_udpStack = std::move(udpStack);
    return opened;
}

std::string ConsoleCore::GetSipSocketFailure(int language) const
{
    const std::shared_lock guard(m_udpSendLock);
    if (m_failedSipError == 0)
        return "";
    const std::string where = m_failedSipAddress + ":" + std::to_string(m_failedSipPort);
    const std::string why = std::strerror(m_failedSipError);
    // Language 1 gives Chinese; every other value gives English.
    if (language == 1)
        return "SIP 連接埠 " + where + " 無法綁定 (" + why + ")，系統無法服務，程式結束。";
    return "The SIP socket cannot be bound to " + where + " (" + why + "). The system cannot serve and ends.";
}

int ConsoleCore::GetSipSocketPort() const
{
    const std::shared_lock guard(m_udpSendLock);
    // No stack, or a stack without a socket, reads as -1, the same as a failed getsockname.
    const int socket = m_udpStack ? m_udpStack->GetSocket() : -1;
    if (socket < 0)
        return -1;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return -1;
    // getsockname returns the port actually bound, which differs from the requested one when 0 let
    // the system choose; ntohs converts it from network order.
    return ntohs(local.sin_port);
}

void ConsoleCore::UdpSend(const std::string& remoteAddress, const std::string& message, int remotePort)
{
    // An empty address or message is dropped silently, with nothing logged.
    if (remoteAddress.empty() || message.empty())
        return;
    // The length is checked before the lock is taken, so an over-long message is reported without
    // holding up other senders.
    if (message.size() > LongestSipDatagram) {
        ReportRefusedSend(remoteAddress, remotePort, message.size());
        return;
    }
    const std::shared_lock guard(m_udpSendLock);
    // After StopEngine, or after a failed open, messages are dropped without a report.
    if (!m_udpStack || m_udpStack->GetState() != UDPSTACK_OPENED)
        return;
    // An exception from SendTo is reported instead of reaching the engine thread that called. Only
    // a send that returned true is logged.
    try {
        if (m_udpStack->SendTo(remoteAddress, remotePort, message.data(), static_cast<int>(message.size())))
            LogSent(remoteAddress, remotePort, message);
    } catch (const std::exception& error) {
        ReportError("TMainForm::UdpSend", __LINE__, error.what());
    }
}

// A refusal or challenge (a response of 400 or more) is logged by its first
// line, at most once a second: a stranger's flood draws one for every request.
void ConsoleCore::LogSent(const std::string& remoteAddress, int remotePort, const std::string& message)
{
    // The pointer is read once, so the null check and the use see the same reporter.
    ReportIpMsgThread* reporter = m_ipMsgReporter;
    if (reporter == nullptr)
        return;
    const std::string head = ReportTimeText() + " Send To:" + remoteAddress + ":" + std::to_string(remotePort) +
                             " Len:" + std::to_string(message.size());
    const std::string firstLine = FirstLineForLog(message);
    // Requests and responses below 400 are logged whole. For example, "SIP/2.0 486 Busy Here"
    // yields code 486 and goes through m_refusalsSent, while "SIP/2.0 200 OK" is logged with its
    // full text.
    if (!message.starts_with("SIP/2.0 ") || GetSipResponseCode(firstLine) < 400) {
        reporter->ReportIpMsgThreadSafe(head + " Data:\n" + message);
        return;
    }
    if (const auto entry = m_refusalsSent.Admit(head + " First line:" + firstLine))
        reporter->ReportIpMsgThreadSafe(*entry);
}

void ConsoleCore::ReportRefusedSend(const std::string& remoteAddress, int remotePort, size_t length)
{
    // The text may carry what a peer sent (a long Via or URI), so a peer
    // could make every answer too long: the first refusal, then a count.
    const auto entry = m_refusedSends.Admit("Refused a SIP message of " + std::to_string(length) + " bytes to " +
                                            remoteAddress + ":" + std::to_string(remotePort) +
                                            ": longer than " + std::to_string(LongestSipDatagram) + " bytes.");
    // No entry means the limiter is holding this repeat back.
    if (!entry)
        return;
    // Without an error reporter, before SetReporters or when it was given null, the refusal goes
    // to the system event log instead.
    if (ReportErrorThread* reporter = m_errorReporter)
        reporter->ReportErrorThreadSafe(ReportTimeText(), "TMainForm::UdpSend", __LINE__, *entry);
    else
        WriteEventLog(EventLogType::Error, CATEGORY_EXCEPTION,
                      FunctionLineText(ReportTimeText(), "TMainForm::UdpSend", __LINE__, *entry));
}

CallSession* ConsoleCore::GetCallSession(int seat)
{
    // Valid seats are 0 to kCallSessionSlots - 1 (899); any other seat gives null.
    if (seat < 0 || seat >= kCallSessionSlots)
        return nullptr;
    // Read from the atomic view without m_sessionLock, so engine threads never wait on a table
    // search.
    return m_sessionView[static_cast<size_t>(seat)];
}

void ConsoleCore::SetCallSession(int seat, std::unique_ptr<CallSession> session)
{
    if (seat < 0 || seat >= kCallSessionSlots)
        return;
    // The view is pointed at the new session before the owning slot is replaced. The session
    // previously at that seat is destroyed by this assignment, after the view has stopped naming
    // it.
    std::lock_guard guard(m_sessionLock);
    m_sessionView[static_cast<size_t>(seat)] = session.get();
    m_callSessions[static_cast<size_t>(seat)] = std::move(session);
}

void ConsoleCore::SetRegisterSessionPool(std::unique_ptr<RegisterSessionPool> pool)
{
    // No lock is taken; the header's rule is that this runs at stage two, before the SIP socket
    // opens.
    m_registerPool = std::move(pool);
}

void ConsoleCore::SetRegisterClient(std::unique_ptr<RegisterClient> client)
{
    m_registerClient = std::move(client);
}

void ConsoleCore::ShowInformation(const std::string& text)
{
    if (m_windowSink != nullptr)
        m_windowSink->ShowInformation(text);
}

void ConsoleCore::ReportWarning(int line, const std::string& message) const
{
    // Every warning is reported under the method name "TMainForm::UdpRecv", whichever caller
    // raised it.
    if (m_warningReporter != nullptr)
        m_warningReporter->ReportWarningThreadSafe(ReportTimeText(), "TMainForm::UdpRecv", line, message);
}

void ConsoleCore::ReportError(const char* method, int line, const std::string& message) const
{
    if (m_errorReporter != nullptr)
        m_errorReporter->ReportErrorThreadSafe(ReportTimeText(), method, line, message);
}

void ConsoleCore::PostWindowMessage(int message, int seat)
{
    if (m_windowSink != nullptr)
        m_windowSink->PostWindowMessage(message, seat);
}

PBX_INFO ConsoleCore::GetPbxInfo() const
{
    std::lock_guard guard(m_recordLock);
    return m_pbxInfo;
}

void ConsoleCore::SetPbxInfo(const PBX_INFO& pbxInfo)
{
    std::lock_guard guard(m_recordLock);
    m_pbxInfo = pbxInfo;
}

void ConsoleCore::SetPbxRegisterState(int registerState, const std::string& registerText)
{
    std::lock_guard guard(m_recordLock);
    // Only the two registration fields change; the rest of the PBX record stays as SetPbxInfo left
    // it.
    m_pbxInfo.RegisterState = registerState;
    m_pbxInfo.RegisterText = registerText;
}

EARTHQUAKE_WARNING ConsoleCore::GetEarthquake() const
{
    std::lock_guard guard(m_recordLock);
    EARTHQUAKE_WARNING earthquake = m_earthquake;
    // InProgress is taken from the atomic flag, not from the stored record, so SetEarthquake can
    // never change it.
    earthquake.InProgress = m_earthquakeInProgress;
    return earthquake;
}

void ConsoleCore::SetEarthquake(const EARTHQUAKE_WARNING& earthquake)
{
    std::lock_guard guard(m_recordLock);
    m_earthquake = earthquake;
}

bool ConsoleCore::SaveEarthquakeSettings(const EARTHQUAKE_WARNING& settings)
{
    // The file is written first, so on failure the record stays as it was.
    if (!m_settings.WriteEarthquake(settings))
        return false;
    // GetEarthquake takes m_recordLock itself, so it must be called before the guard below;
    // std::mutex is not recursive and taking it twice would deadlock.
    if (settings.Path != GetEarthquake().Path)
        RecordAlarmFilesPresent(settings.Path);
    // Fields are copied one by one so that FolderPresent and InProgress keep their values.
    std::lock_guard guard(m_recordLock);
    m_earthquake.Path = settings.Path;
    m_earthquake.AlarmFile = settings.AlarmFile;
    m_earthquake.GroupID = settings.GroupID;
    m_earthquake.Active = settings.Active;
    m_earthquake.Day = settings.Day;
    m_earthquake.OnTime = settings.OnTime;
    m_earthquake.OffTime = settings.OffTime;
    return true;
}

bool ConsoleCore::SaveSntpSettings(const SNTP_SETTINGS& sntp)
{
    if (!m_settings.WriteSntp(sntp))
        return false;
    // SetSntpSettings keeps LastSyncTime, so a Save does not erase the SNTP thread's last sync
    // time.
    SetSntpSettings(sntp);
    return true;
}

SNTP_SETTINGS ConsoleCore::GetSntpSettings() const
{
    std::lock_guard guard(m_recordLock);
    return m_sntp;
}

void ConsoleCore::SetSntpSettings(const SNTP_SETTINGS& sntp)
{
    std::lock_guard guard(m_recordLock);
    // LastSyncTime is saved and put back, so only SetSntpLastSyncTime ever changes it.
    const std::string lastSyncTime = m_sntp.LastSyncTime;
    m_sntp = sntp;
    m_sntp.LastSyncTime = lastSyncTime;
}

void ConsoleCore::SetSntpLastSyncTime(const std::string& lastSyncTime)
{
    std::lock_guard guard(m_recordLock);
    m_sntp.LastSyncTime = lastSyncTime;
}

std::string ConsoleCore::GetMonitoredStation() const
{
    std::lock_guard guard(m_recordLock);
    return m_monitoredStation;
}

void ConsoleCore::SetMonitoredStation(const std::string& customerNO)
{
    std::lock_guard guard(m_recordLock);
    m_monitoredStation = customerNO;
}

void ConsoleCore::SetStationSound(const std::string& userInfo, const std::string& value)
{
    std::lock_guard guard(m_stationSoundLock);
    // An empty value removes the entry, so a station without an entry and one whose value was
    // cleared both read as "".
    if (value.empty())
        m_stationSoundList.erase(userInfo);
    else
        m_stationSoundList[userInfo] = value;
}

std::string ConsoleCore::GetStationSound(const std::string& userInfo) const
{
    std::lock_guard guard(m_stationSoundLock);
    const auto entry = m_stationSoundList.find(userInfo);
    return entry == m_stationSoundList.end() ? std::string() : entry->second;
}

std::map<std::string, std::string> ConsoleCore::GetStationSoundList() const
{
    std::lock_guard guard(m_stationSoundLock);
    return m_stationSoundList;
}

int ConsoleCore::GetMicrophoneVolume(const std::string& captureDevice) const
{
    return m_microphoneInfo.GetMicrophoneVolume(captureDevice);
}

void ConsoleCore::SetMicrophoneVolume(const std::string& captureDevice, int volume)
{
    m_microphoneInfo.SetMicrophoneVolume(captureDevice, volume);
}

std::array<MICROPHONE_INFO, kMicrophoneInfoCount> ConsoleCore::GetMicrophoneInfo() const
{
    return m_microphoneInfo.GetEntries();
}

int ConsoleCore::GetCaptureDeviceIndex(const std::string& captureDevice) const
{
    // An empty name is never searched for and gives -1.
    if (captureDevice.empty())
        return -1;
    std::lock_guard guard(m_recordLock);
    const auto found = std::find(m_captureDevices.begin(), m_captureDevices.end(), captureDevice);
    // The position follows the order given to SetCaptureDevices: with the list {"a", "b"}, "b"
    // gives 1 and a name not in the list gives -1.
    return found == m_captureDevices.end() ? -1 : static_cast<int>(found - m_captureDevices.begin());
}

void ConsoleCore::SetCaptureDevices(const std::vector<std::string>& devices)
{
    std::lock_guard guard(m_recordLock);
    m_captureDevices = devices;
}

AudioBackend& ConsoleCore::GetAudioBackend() const
{
    // A start-up environment without a sound system falls back to the ALSA singleton.
    return m_environment.Audio != nullptr ? *m_environment.Audio : AlsaAudioBackend::Instance();
}

std::vector<std::string> ConsoleCore::GetCaptureDevices() const
{
    std::lock_guard guard(m_recordLock);
    return m_captureDevices;
}

std::string ConsoleCore::GetDefaultMicrophoneSource() const
{
    std::lock_guard guard(m_recordLock);
    return m_defaultMicrophoneSource;
}

void ConsoleCore::SetDefaultMicrophoneSource(const std::string& device)
{
    std::lock_guard guard(m_recordLock);
    m_defaultMicrophoneSource = device;
}

SHORT_DATA ConsoleCore::GetShortData(int index) const
{
    // kQuickBroadcastSlotCount bounds the index; an index out of range reads as {-1, ""} and is
    // never an error.
    if (index < 0 || index >= kQuickBroadcastSlotCount)
        return SHORT_DATA{-1, ""};
    std::lock_guard guard(m_recordLock);
    return m_shortData[static_cast<size_t>(index)];
}

void ConsoleCore::SetShortData(int index, const SHORT_DATA& data)
{
    // A write to an index out of range is ignored without a report.
    if (index < 0 || index >= kQuickBroadcastSlotCount)
        return;
    std::lock_guard guard(m_recordLock);
    m_shortData[static_cast<size_t>(index)] = data;
}

LOGIN_INFO ConsoleCore::GetLogin() const
{
    std::lock_guard guard(m_recordLock);
    return m_login;
}

void ConsoleCore::SetLogin(const LOGIN_INFO& login)
{
    std::lock_guard guard(m_recordLock);
    m_login = login;
}

} // namespace zelmora
