// The built program with its window shown on an X display of the test's own
// (Xvfb), as an operator at a desktop starts it.

#include "ProgramProcess.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "platform/HostAddresses.h"
#include "support/ChildProcess.h"
#include "support/OutsideWriteLock.h"
#include "support/PortProbe.h"
#include "support/Sanitizers.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace zelmora {
namespace {

using test::ProgramProcess;
using test::ReadFile;
using test::TempFolder;

// Generous: CI runs every suite at once, also under the sanitizers.
constexpr auto kWindowStartLimit = std::chrono::seconds(60);
constexpr auto kWindowStopLimit = std::chrono::seconds(30);

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// An X server of the test's own on a display number that no other server
// uses: Xvfb picks the number and writes it once it takes connections. It
// listens on no network port and ends with the object.
class VirtualDisplay {
public:
    VirtualDisplay() : m_xvfb({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"})
    {
        std::string number;
        if (m_xvfb.ReadLine(number, std::chrono::seconds(30)) && !number.empty())
            m_name = ":" + number;
    }
    ~VirtualDisplay()
    {
        m_xvfb.Signal(SIGTERM);
        m_xvfb.Wait(std::chrono::seconds(10));
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The display's name for DISPLAY (":N"); "" when the server did not come up.
    const std::string& Name() const { return m_name; }

private:
    test::ChildProcess m_xvfb;
    std::string m_name;
};

// The built program in a folder of its own with a new "Config.a" from the
// configuration maker (its first start upgrades it), clock synchronisation
// off, two station legs per session and a free SIP port, shown on the
// display.
class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(ZELMORA_TEST_THREAD_SANITIZER)
        // Qt's own threads on an X display (the X event reader, D-Bus) hand
        // their data over in Qt's code, which is not built for the sanitizer:
        // it reports races that are not there. The engine's threads are the
        // same as without a window, and the headless tests run them here.
        GTEST_SKIP() << "Qt's X and D-Bus threads are not built for ThreadSanitizer";
#endif
        if (!OnPath("Xvfb"))
            GTEST_SKIP() << "Xvfb was not found (Debian package xvfb): the window has no display to show on";
        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not come up";
        ProgramProcess maker;
        ASSERT_TRUE(maker.Start(ZELMORA_MAKE_CONFIG, {folder.Path()}, {{"ZELMORA_ADMIN_PASSWORD", "admin-test"}},
                                folder.File("make-config.log")));
        ASSERT_EQ(maker.Wait(std::chrono::seconds(30)), 0) << maker.Output();
        std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=2\n";
        const std::vector<std::string> addresses = GetHostIPv4Addresses();
        ASSERT_FALSE(addresses.empty());
        port = test::ClosedLoopbackPort();
        ASSERT_NE(port, 0);
        ConfigDatabase(folder.File("Config.a"))
            .Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", {addresses.front(), port});
    }

    bool StartProgram(ProgramProcess& program, const std::string& logName)
    {
        return program.Start(ZELMORA_PROGRAM, {},
                             {{"ZELMORA_HOME", folder.Path() + "/"},
                              {"QT_QPA_PLATFORM", "xcb"},
                              {"DISPLAY", display->Name()},
                              // A session bus address that leads nowhere: given none, D-Bus would
                              // start a bus for the display (autolaunch), a process the test did not start.
                              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.File("no-session-bus")},
                              {"ALSA_CONFIG_PATH", ZELMORA_FIXTURES "/asound-test.conf"}},
                             folder.File(logName));
    }

    size_t SystemLogRows(const std::string& text)
    {
        try {
            return ConfigDatabase(folder.File("Config.a"))
                .Query("SELECT * FROM SystemLogs WHERE ContentText=?", {text})
                .size();
        } catch (const DatabaseError&) {
            return 0; // no log table before the first start's upgrades
        }
    }

    TempFolder folder;
    std::unique_ptr<VirtualDisplay> display;
    int port = 0;
};

// A first start beside another program's write transaction waits for the
// file; once it is free the engine starts with nobody at the window: its
// notice is shown in a box that waits for no click, and is in the system log.
TEST_F(ProgramWindowTest, AStartThatWaitedForAHeldFileStartsTheEngineWithoutAClick)
{
    test::OutsideWriteLock sqlite(folder.File("Config.a"), folder.File("sqlite3.out"));
    ASSERT_TRUE(sqlite.Held());
    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "window.log"));
    const auto saysItWaits = [&] {
        return program.Output().find("the start waits until it is free") != std::string::npos;
    };
    ASSERT_TRUE(test::WaitFor(saysItWaits, kWindowStartLimit)) << program.Output();
    EXPECT_TRUE(test::CanBind(port)) << "the SIP port was bound while the upgrades waited";
    sqlite.Release();
    ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));

    EXPECT_TRUE(test::WaitFor([&] { return !test::CanBind(port); }, kWindowStartLimit))
        << "the SIP port was not bound: the start waits for someone at the window\n" << program.Output();
    const std::string notice = "Another program held \"Config.a\": the start waited until it was free.";
    EXPECT_TRUE(test::WaitFor([&] { return SystemLogRows(notice) == 1; }, kWindowStartLimit)) << program.Output();
    EXPECT_NE(program.Output().find("zelmora: " + notice), std::string::npos) << program.Output();

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kWindowStopLimit), 0) << program.Output();
}

} // namespace
} // namespace zelmora
