/*
 * Tests the error, warning, event and IP-message reporters against a temporary Logs folder and a
 * fixed clock. The cases cover setting defaults, line shapes, CR LF endings, file names from
 * folder and date modes, size splitting and the per-file cap. They also cover fallback reports to
 * the event log and debugger when the folder, the file or the event log fails. A ReportCapture
 * member receives every sink call, a loopback socket checks the UDP channel, and eight writer
 * threads check that lines stay whole.
 */
#include "ReportCapture.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ReportEventThread.h"
#include "runtime/ReportIpMsgThread.h"
#include "runtime/ReportWarningThread.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zelmora;
namespace fs = std::filesystem;

namespace {

// 12 December 2026, 14:05:03 local time.
std::chrono::system_clock::time_point TestNow()
{
    tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 12;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 3;
    // A value of -1 lets mktime decide on daylight saving, so the result is this wall-clock time
    // in any zone and season; the expected file names depend on that local date.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(mktime(&local));
}

// The file layout has no setters in the program; tests reach it here.
class LayoutErrorInfo : public ReportErrorInfo {
public:
    // Writes the protected layout fields directly; the layout and size-split tests use it to pick
    // folder and date modes and a size limit in MB.
    void SetLayout(int folderMode, int fileDateMode, int maxFileSizeMB)
    {
        FolderMode = folderMode;
        FileDateMode = fileDateMode;
        MaxFileSizeMB = maxFileSizeMB;
    }
};

// Reads in binary so CR LF stays as written; a file that cannot be opened yields an empty string
// instead of an error.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ReporterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, hence the writable string; each test gets its own
        // root, removed in TearDown.
        std::string pattern = testing::TempDir() + "reporterXXXXXX";
        m_root = mkdtemp(pattern.data());
        m_logs = m_root / "Logs";
        fs::create_directory(m_logs);
        // The console's settings: the program folder's "Logs/" and logging switched on.
        for (ReportInfo* info : std::initializer_list<ReportInfo*>{&errorInfo, &warningInfo, &eventInfo, &ipInfo}) {
            info->SetLogFolder(m_logs.string() + "/");
            info->SetWriteToFile(true);
            // Port 0 replaces each reporter's default local port, which the defaults test shows as
            // 4, 6, 8 and 10.
            info->SetLocalPort(0);
        }
        // The reporters are given addresses of these settings, so a setter called later on an Info
        // object changes how the next line is handled.
        error.SetInfo(&errorInfo);
        warning.SetInfo(&warningInfo);
        event.SetInfo(&eventInfo);
        ipMsg.SetInfo(&ipInfo);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // The default folder mode 2 puts day files in a year-and-month subfolder, so they are read
    // from there.
    std::string LogFile(const std::string& name) const { return ReadFile(m_logs / "202612" / name); }

    // Declared first, so it is destroyed last, after the reporters that write to its sinks.
    ReportCapture capture;
    fs::path m_root;
    fs::path m_logs;
    LayoutErrorInfo errorInfo;
    ReportWarningInfo warningInfo;
    ReportEventInfo eventInfo;
    ReportIpMsgInfo ipInfo;
    // Each reporter takes TestNow as its clock, which fixes file names and the time stamps of its
    // own failure reports.
    ReportErrorThread error{TestNow};
    ReportWarningThread warning{TestNow};
    ReportEventThread event{TestNow};
    ReportIpMsgThread ipMsg{TestNow};
};

} // namespace

TEST_F(ReporterTest, SettingsStartWithEachReportersDefaults)
{
    // A fresh object is used because SetUp has already changed the fixture's settings.
    const ReportErrorInfo fresh;
    EXPECT_EQ(fresh.GetFolderMode(), 2);
    EXPECT_EQ(fresh.GetFileDateMode(), 4);
    EXPECT_EQ(fresh.GetMaxFileSizeMB(), 0);
    EXPECT_EQ(fresh.GetFileSizeCap(), 25'000'000);
    EXPECT_EQ(fresh.GetLogFolder(), "");
    EXPECT_FALSE(fresh.GetWriteToFile() || fresh.GetHourlyFile() || fresh.GetSendToRemote() ||
                 fresh.GetSendToEventLog() || fresh.GetSendToDebugOutput());
    EXPECT_EQ(fresh.GetRemoteHost(), "");
    EXPECT_EQ(fresh.GetRemotePort(), 12);

    EXPECT_EQ(ReportErrorInfo().GetFilePrefix() + std::to_string(ReportErrorInfo().GetLocalPort()), "Err_4");
    EXPECT_EQ(ReportWarningInfo().GetFilePrefix() + std::to_string(ReportWarningInfo().GetLocalPort()), "Wrn_6");
    EXPECT_EQ(ReportEventInfo().GetFilePrefix() + std::to_string(ReportEventInfo().GetLocalPort()), "Evn_8");
    EXPECT_EQ(ReportIpMsgInfo().GetFilePrefix() + std::to_string(ReportIpMsgInfo().GetLocalPort()), "IP_10");

    ReportEventInfo ports;
    // Out-of-range ports are ignored rather than clamped: 70000 and -1 leave the defaults 12 and
    // 8, while 65535 and 0 are accepted as the range's ends.
    ports.SetRemotePort(70000);
    ports.SetLocalPort(-1);
    EXPECT_EQ(ports.GetRemotePort(), 12);
    EXPECT_EQ(ports.GetLocalPort(), 8);
    ports.SetRemotePort(65535);
    ports.SetLocalPort(0);
    EXPECT_EQ(ports.GetRemotePort(), 65535);
    EXPECT_EQ(ports.GetLocalPort(), 0);
}

TEST_F(ReporterTest, EachReporterWritesItsLineShapeToItsDayFile)
{
    // Error and warning lines take the shape time, fn:function, LN:line, text, and event lines
    // take the shape time, text. The caller's time string is written unchanged, and each line ends
    // in CR LF.
    error.ReportErrorThreadSafe("2026/12/12 14:05:03", "CallSession::Execute", 72, "List index out of bounds");
    error.ReportErrorNonThreadSafe("2026/12/12 14:05:04", "TMainForm::Timer1Timer", 9, "second");
    warning.ReportWarningThreadSafe("T", "TMainForm::UdpRecv", 5, "No Call-ID StartLine:INVITE sip:1@h SIP/2.0");
    event.ReportEventThreadSafe("14:05:03.250", "Session 2 connected");
    ipMsg.ReportIpMsgThreadSafe("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\n");
    ipMsg.ReportIpMsgThreadSafe("");

    EXPECT_EQ(LogFile("Err_20261212.log"),
              "2026/12/12 14:05:03 fn:CallSession::Execute LN:72 List index out of bounds\r\n"
              "2026/12/12 14:05:04 fn:TMainForm::Timer1Timer LN:9 second\r\n");
    EXPECT_EQ(LogFile("Wrn_20261212.log"),
              "T fn:TMainForm::UdpRecv LN:5 No Call-ID StartLine:INVITE sip:1@h SIP/2.0\r\n");
    EXPECT_EQ(LogFile("Evn_20261212.log"), "14:05:03.250 Session 2 connected\r\n");
    // A datagram's own CR LF line ends stay as they are; the empty text writes nothing.
    EXPECT_EQ(LogFile("IP_20261212.log"), "SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\n");
    // Permissions are masked to the permission bits: 0750 for a created folder, 0640 for a log
    // file.
    EXPECT_EQ(fs::status(m_logs / "202612").permissions() & fs::perms::all, fs::perms(0750));
    EXPECT_EQ(fs::status(m_logs / "202612" / "Err_20261212.log").permissions() & fs::perms::all, fs::perms(0640));
    // Successful writes put nothing in the event log.
    EXPECT_TRUE(capture.Events().empty());
}

TEST_F(ReporterTest, EveryLineFeedIsStoredAsCrLf)
{
    // A bare LF becomes CR LF, an existing CR LF is kept, and a missing final line end is added;
    // for example, a then CR LF then b then LF is stored as a, CR LF, b, CR LF.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a\r\n"},         {"a\n", "a\r\n"},           {"a\r\n", "a\r\n"},
        {"a\nb", "a\r\nb\r\n"}, {"a\r\nb\n", "a\r\nb\r\n"}, {"\n", "\r\n"},
    };
    for (const auto& [text, stored] : cases) {
        // Removing the month folder gives each case a fresh file to read.
        fs::remove_all(m_logs / "202612");
        ipMsg.ReportIpMsgThreadSafe(text);
        EXPECT_EQ(LogFile("IP_20261212.log"), stored) << testing::PrintToString(text);
    }
}

TEST_F(ReporterTest, FileNameFollowsTheLayout)
{
    struct Case {
        int folderMode;
        int fileDateMode;
        bool hourly;
        const char* expected;
    };
    // Folder modes 1 to 4 add a year, year-month, month-day or full-date subfolder, while 0 and 5
    // put the file straight in the log folder. Date modes 0 to 4 choose the name's date part in
    // the same way, and hourly appends H and the hour.
    const Case cases[] = {
        {2, 4, false, "202612/Err_20261212.log"},   {1, 4, false, "2026/Err_20261212.log"},
        {3, 4, false, "1212/Err_20261212.log"},     {4, 4, false, "20261212/Err_20261212.log"},
        {0, 4, false, "Err_20261212.log"},          {5, 4, false, "Err_20261212.log"},
        {2, 0, false, "202612/Err_.log"},           {2, 1, false, "202612/Err_2026.log"},
        {2, 2, false, "202612/Err_202612.log"},     {2, 3, false, "202612/Err_1212.log"},
        {2, 4, true, "202612/Err_20261212H14.log"}, {0, 0, true, "Err_H14.log"},
    };
    for (const Case& c : cases) {
        errorInfo.SetLayout(c.folderMode, c.fileDateMode, 0);
        errorInfo.SetHourlyFile(c.hourly);
        // With or without a trailing slash, the folder yields exactly one separator in the result.
        for (const std::string& folder : {m_logs.string(), m_logs.string() + "/"}) {
            errorInfo.SetLogFolder(folder);
            EXPECT_EQ(error.GetFileName(), m_logs.string() + "/" + c.expected)
                << c.folderMode << " " << c.fileDateMode << " " << c.hourly << " " << folder;
        }
    }
}

TEST_F(ReporterTest, WithoutLogFolderNothingIsWrittenOrReported)
{
    // With Logs gone, GetFileName is empty and nothing is created, yet the debugger still gets the
    // line without its CR LF and the event log gets nothing.
    fs::remove(m_logs);
    errorInfo.SetSendToDebugOutput(true);
    error.ReportErrorThreadSafe("T", "F::G", 1, "lost");
    EXPECT_EQ(error.GetFileName(), "");
    EXPECT_FALSE(fs::exists(m_logs));
    EXPECT_TRUE(capture.Events().empty());
    EXPECT_EQ(capture.Debug(), std::vector<std::string>{"T fn:F::G LN:1 lost"});

    errorInfo.SetLogFolder("");
    EXPECT_EQ(error.GetFileName(), "");
    // A reporter that never got SetInfo also yields an empty name and sends nothing, not even to
    // the debugger, so the debug count stays 1.
    ReportErrorThread unset{TestNow};
    EXPECT_EQ(unset.GetFileName(), "");
    unset.ReportErrorThreadSafe("T", "F::G", 1, "no settings");
    EXPECT_EQ(capture.Debug().size(), 1u);
}

TEST_F(ReporterTest, SizeSplitMovesOnWhenAFileIsFull)
{
    // With folder mode 0, full date and a 1 MB limit, files are numbered S00, S01 and so on. A
    // file counts as full at 1,000,000 bytes, so at 999999 bytes S00 is still chosen.
    errorInfo.SetLayout(0, 4, 1);
    const auto file = [this](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "Err_20261212S%02d.log", n);
        return m_logs / name;
    };
    const auto fill = [](const fs::path& path, uintmax_t size) {
        std::ofstream(path).close();
        fs::resize_file(path, size);
    };
    EXPECT_EQ(error.GetFileName(), file(0).string());
    fill(file(0), 999999);
    EXPECT_EQ(error.GetFileName(), file(0).string());
    fill(file(0), 1000000);
    EXPECT_EQ(error.GetFileName(), file(1).string());
    fill(file(1), 10);
    // With S00 removed and S01 only partly used, the search starts over and takes S00 because it
    // does not exist.
    fs::remove(file(0));
    EXPECT_EQ(error.GetFileName(), file(0).string());
    // With S00 to S98 all full, the name returned is still S98.
    for (int n = 0; n <= 98; ++n)
        fill(file(n), 1000000);
    EXPECT_EQ(error.GetFileName(), file(98).string());
}

// A file at its cap takes no more lines: the first line refused ends it
// with one notice, which also goes to syslog and, with the file's name, to
// the cap's handler; the next day's file takes lines again.
TEST_F(ReporterTest, AFileAtItsCapTakesNoMoreLinesAndSaysSoOnce)
{
    auto now = TestNow();
    // This reporter's clock reads the local now, so the test can move to the next day below.
    ReportIpMsgThread clocked([&now] { return now; });
    clocked.SetInfo(&ipInfo);
    ipInfo.SetFileSizeCap(1000);
    std::vector<std::string> handed;
    clocked.SetOnFileCapReached(
        [&handed](const std::string& fileName, const std::string& notice) { handed.push_back(fileName + "|" + notice); });
    const std::string line(98, 'x'); // 100 bytes with its CR LF
    for (int i = 0; i < 25; ++i)
        clocked.ReportIpMsgThreadSafe(line);

    const std::string fileName = (m_logs / "202612" / "IP_20261212.log").string();
    const std::string notice =
        "The log file " + fileName + " has reached its limit of 1000 bytes; no more lines are written to it.";
    std::string kept;
    for (int i = 0; i < 10; ++i)
        kept += line + "\r\n";
    const std::string file = LogFile("IP_20261212.log");
    EXPECT_EQ(file.substr(0, 1000), kept);
    // The notice follows a space after whatever prefix the reporter writes, and the size bound
    // allows under 40 bytes for that prefix.
    EXPECT_TRUE(file.substr(1000).ends_with(" " + notice + "\r\n")) << file.substr(1000);
    EXPECT_LT(file.size(), 1000u + notice.size() + 40);
    EXPECT_EQ(handed, std::vector<std::string>{fileName + "|" + notice});
    const std::vector<ReportCapture::Entry> events = capture.Events();
    // The notice reaches the event log once, not once for each refused line.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [&notice](const auto& event) { return event.text.find(notice) != std::string::npos; }),
              1);

    // A new day gives a new file name that starts empty and under the cap; the full file stays as
    // it was.
    now += std::chrono::hours(24);
    clocked.ReportIpMsgThreadSafe(line);
    EXPECT_EQ(LogFile("IP_20261213.log"), line + "\r\n");
    EXPECT_EQ(LogFile("IP_20261212.log"), file);
}

TEST_F(ReporterTest, BlockedMonthFolderIsReportedToTheEventLogOnly)
{
    // A plain file with the month folder's name makes creating that folder fail.
    std::ofstream(m_logs / "202612") << "not a folder";
    errorInfo.SetSendToEventLog(true);
    errorInfo.SetSendToDebugOutput(true);

    error.ReportErrorThreadSafe("T", "F::G", 3, "kept");

    const auto events = capture.Events();
    // The reporter's own failures carry TestNow's stamp and the failing method's name, while the
    // report line keeps the caller's time string and ends in LF.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].category, CATEGORY_DIRECTORY_FAILED);
    EXPECT_TRUE(events[0].text.starts_with("2026/12/12 14:05:03 fn:ReportErrorThread::GetFileName LN:"));
    EXPECT_TRUE(events[0].text.ends_with(" failed to create directory"));
    EXPECT_EQ(events[1].category, CATEGORY_OPEN_FILE_FAILED);
    EXPECT_TRUE(events[1].text.starts_with("2026/12/12 14:05:03 fn:ReportErrorThread::WriteErrorToFile LN:"));
    EXPECT_TRUE(events[1].text.ends_with(" Couldn't open file."));
    // The channels after the file still get the line.
    EXPECT_EQ(events[2].category, CATEGORY_REPORT);
    EXPECT_EQ(events[2].text, "T fn:F::G LN:3 kept\n");
    for (const auto& entry : events)
        EXPECT_EQ(entry.type, EventLogType::Error);

    const auto debug = capture.Debug();
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[0], events[0].text);
    EXPECT_EQ(debug[1], events[1].text);
    // The debugger copies of the two failures match their event-log text, but the report line's
    // copy has no line end.
    EXPECT_EQ(debug[2], "T fn:F::G LN:3 kept");
    EXPECT_TRUE(fs::is_regular_file(m_logs / "202612"));
}

TEST_F(ReporterTest, BrokenEventLogLeavesOnlyADebugLine)
{
    // Every event-log call now returns false, which the reporter treats as a failure to report.
    capture.BreakEventLog();
    std::ofstream(m_logs / "202612") << "not a folder";
    // File writing is off, so the blocked folder plays no part for the warning; only the refused
    // event-log call is reported, on the debugger.
    warningInfo.SetWriteToFile(false);
    warningInfo.SetSendToEventLog(true);

    warning.ReportWarningThreadSafe("T", "F::G", 3, "w");
    ASSERT_EQ(capture.Events().size(), 1u);
    EXPECT_EQ(capture.Events()[0].type, EventLogType::Warning);
    ASSERT_EQ(capture.Debug().size(), 1u);
    EXPECT_TRUE(capture.Debug()[0].ends_with(" Could not report the event."));
    EXPECT_TRUE(
        capture.Debug()[0].starts_with("2026/12/12 14:05:03 fn:ReportWarningThread::SendWarningToSystemEventLog"));

    // An own failure that cannot reach the event log leaves two debugger
    // lines (the event log's and its own), and no further event-log entry.
    event.ReportEventThreadSafe("T", "e");
    // There are two own failures, the folder first and then the file. Each tries the event log,
    // which the capture counts though it is refused, and so adds a Could not report line followed
    // by its own text on the debugger.
    EXPECT_EQ(capture.Events().size(), 3u);
    const auto debug = capture.Debug();
    ASSERT_EQ(debug.size(), 5u);
    EXPECT_TRUE(debug[1].find("fn:ReportEventThread::SendMessageToSysLog") != std::string::npos);
    EXPECT_TRUE(debug[1].ends_with(" Could not report the event."));
    EXPECT_TRUE(debug[2].ends_with(" failed to create directory"));
    EXPECT_TRUE(debug[3].ends_with(" Could not report the event."));
    EXPECT_TRUE(debug[4].ends_with(" Couldn't open file."));
}

TEST_F(ReporterTest, DebugChannelDropsOneCharacterLinesAndTheFinalLineFeed)
{
    // Texts one character long are dropped before anything else, so a and a lone LF yield nothing
    // while a followed by LF keeps a; only the final LF is cut, so a CR before it stays.
    ipInfo.SetWriteToFile(false);
    ipInfo.SetSendToDebugOutput(true);
    for (const char* text : {"a", "\n", "a\n", "ab", "ab\n", "a\r\n"})
        ipMsg.ReportIpMsgThreadSafe(text);
    EXPECT_EQ(capture.Debug(), (std::vector<std::string>{"a", "ab", "ab", "a\r"}));
}

TEST_F(ReporterTest, WriteToFileSwitchTakesEffectAtTheNextLine)
{
    // With file writing off no month folder is created, and turning it back on applies to the next
    // line without another SetInfo.
    eventInfo.SetWriteToFile(false);
    event.ReportEventThreadSafe("T", "off");
    EXPECT_FALSE(fs::exists(m_logs / "202612"));
    eventInfo.SetWriteToFile(true);
    event.ReportEventThreadSafe("T", "on");
    EXPECT_EQ(LogFile("Evn_20261212.log"), "T on\r\n");
}

TEST_F(ReporterTest, UdpChannelSendsOneDatagramPerLine)
{
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    timeval timeout{5, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    // Remote sending is off for first, so only second and third arrive; each datagram ends in a
    // single LF, and the LF that third already has is not doubled.
    eventInfo.SetWriteToFile(false);
    eventInfo.SetRemoteHost("127.0.0.1");
    eventInfo.SetRemotePort(ntohs(address.sin_port));
    event.ReportEventThreadSafe("T", "first");
    eventInfo.SetSendToRemote(true);
    event.ReportEventThreadSafe("T", "second");
    event.ReportEventThreadSafe("T", "third\n");

    char datagram[64];
    for (const char* expected : {"T second\n", "T third\n"}) {
        const ssize_t size = recv(receiver, datagram, sizeof datagram, 0);
        ASSERT_GT(size, 0);
        EXPECT_EQ(std::string(datagram, static_cast<size_t>(size)), expected);
    }

    // A local port that cannot be bound is the reporter's own failure,
    // reported by the first line only; the file and debugger channels still
    // get every line.
    eventInfo.SetLocalPort(ntohs(address.sin_port));
    eventInfo.SetSendToDebugOutput(true);
    eventInfo.SetWriteToFile(true);
    event.ReportEventThreadSafe("T", "fourth");
    event.ReportEventThreadSafe("T", "fifth");
    event.ReportEventThreadSafe("T", "sixth");
    EXPECT_EQ(LogFile("Evn_20261212.log"), "T fourth\r\nT fifth\r\nT sixth\r\n");
    auto events = capture.Events();
    // Although three lines failed to send, the bind failure is reported once, as
    // CATEGORY_EXCEPTION with the Information type.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].category, CATEGORY_EXCEPTION);
    EXPECT_EQ(events[0].type, EventLogType::Information);
    EXPECT_TRUE(events[0].text.find("fn:ReportEventThread::SendEventToRemoteServer") != std::string::npos);
    EXPECT_EQ(capture.Debug().back(), "T sixth");

    // New settings get one new attempt.
    eventInfo.SetRemoteHost("host.invalid");
    event.ReportEventThreadSafe("T", "seventh");
    event.ReportEventThreadSafe("T", "eighth");
    // The changed host brings one more attempt and one more event, after which eighth adds
    // nothing.
    EXPECT_EQ(capture.Events().size(), 2u);
    close(receiver);
}

TEST_F(ReporterTest, LinesFromManyThreadsStayWhole)
{
    // Eight threads write 2000 lines each, alternating the thread-safe and non-thread-safe calls;
    // the thread index in the line number field makes every line unique.
    constexpr int threads = 8;
    constexpr int linesEach = 2000;
    const std::string padding(100, 'x');
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < linesEach; ++i) {
                const std::string message = std::to_string(i) + " " + padding;
                if (i % 2 == 0)
                    error.ReportErrorThreadSafe("T", "W::Run", t, message);
                else
                    error.ReportErrorNonThreadSafe("T", "W::Run", t, message);
            }
        });
    }
    for (auto& writer : writers)
        writer.join();

    std::istringstream file(LogFile("Err_20261212.log"));
    std::set<std::string> seen;
    std::string line;
    // getline splits on LF and leaves the CR, so a whole line ends in the padding plus CR;
    // interleaved writes would break that ending or merge lines and lower the count of 16000
    // distinct lines.
    while (std::getline(file, line)) {
        ASSERT_TRUE(line.ends_with(padding + "\r")) << line;
        seen.insert(line);
    }
    EXPECT_EQ(seen.size(), size_t{threads * linesEach});
    // Thread 7's last line, i = 1999, must be present.
    EXPECT_TRUE(seen.contains("T fn:W::Run LN:7 1999 " + padding + "\r"));
}
