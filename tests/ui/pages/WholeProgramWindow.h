#pragma once

// The whole program inside the test process, as main() builds it: the main
// window over a running engine in a program folder of its own, ALSA on the
// test devices (tests/fixtures/asound-test.conf), the SIP socket at a port
// the kernel chose and the sessions' RTP ports leased, so that such tests
// run side by side. Loudspeaker stations are SIPp processes on 127.0.0.1.
// Pages are driven through their controls, as an operator drives them.

#include "console/SippStation.h"
#include "support/AlsaTestConfig.h"
#include "support/RtpPortBlock.h"
#include "support/TempFolder.h"
#include "ui/RecordingMainForm.h"

#include "config/NewConfigFile.h"
#include "platform/HostAddresses.h"
#include "session/SessionConstants.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

// The main window with its boxes written down and its questions answered by the test.
class WholeProgramForm : public RecordingMainForm {
public:
    using RecordingMainForm::RecordingMainForm;
    std::vector<QString> questions;
    bool answer = true;

    bool AskYesNo(const QString& text) override
    {
        questions.push_back(text);
        return answer;
    }
};

class WholeProgramWindow {
public:
    static constexpr int kSeats = 5;

    // `language` as the settings file stores it: 1 Chinese, 2 English.
    explicit WholeProgramWindow(int calledLegCount = 2, int language = 2)
    {
        UseAlsaTestConfig();
        MakeNewConfigFile(folder.File("Config.a"), "admin-test");
        std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=" << calledLegCount
                                                  << "\nLanguage=" << language << "\n";
        const std::vector<std::string> addresses = GetHostIPv4Addresses();
        if (addresses.empty())
            throw std::runtime_error("this host has no IPv4 address");
        ConfigDatabase(folder.File("Config.a"))
            .Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", {addresses.front(), 0});
        if (!LeaseRtpPorts(rtpPorts, MAX_CALLED_LEGS, kSeats))
            throw std::runtime_error("no free block of RTP ports");

        StartupEnvironment environment;
        environment.Version = "test";
        environment.SntpAllowed = false;
        environment.CallerRtpPortBase = rtpPorts.callerBase;
        environment.CalledRtpPortBase = rtpPorts.calledBase;
        if (!form->FormCreate(environment))
            throw std::runtime_error("the window did not start");
        form->show();
        QCoreApplication::sendPostedEvents(form.get()); // stage two: the engine starts
        if (!form->Core().IsSystemStarted())
            throw std::runtime_error("the engine did not start");
    }

    ConsoleCore& Core() { return form->Core(); }
    ConfigDatabase& Database() { return Core().GetConfigDatabase(); }
    int SipPort() { return Core().GetSipSocketPort(); }

    void LogIn(int userGroup = kAdministratorsGroup)
    {
        LOGIN_INFO login;
        login.UserID = userGroup == kAdministratorsGroup ? "admin" : "operator";
        login.UserGroup = userGroup;
        Core().SetLogin(login);
        form->SetRole(userGroup == kAdministratorsGroup ? LoginRole::Administrators : LoginRole::Users);
    }

    // Shows the page and gives it, or null when the page table has none of that name.
    template <class Page>
    Page* Show(const QString& sheetName)
    {
        form->ShowPage(sheetName);
        return dynamic_cast<Page*>(form->Page(sheetName));
    }

    // A SIPp station on line in `groupID` (created when missing) whose answer names `rtpPort`; see StartSippStation.
    std::unique_ptr<SippProcess> AddStation(const std::string& number, const std::string& groupID, int rtpPort,
                                            int calls = 2, const std::string& messageFile = "")
    {
        Database().Execute("INSERT OR IGNORE INTO GroupInfo (GroupID,Name) VALUES (?,?)", {groupID, "Group " + groupID});
        return StartSippStation(Database(), SipPort(), number, groupID, rtpPort, folder.File("station-" + number + ".log"),
                                calls, messageFile);
    }

    // Runs the window's events until the condition holds or the limit passes; whether it held.
    static bool RunUntil(const std::function<bool()>& condition, int limitMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    RtpPortBlock rtpPorts; // released last, after the window closed its sockets
    TempFolder folder;
    std::unique_ptr<WholeProgramForm> form = std::make_unique<WholeProgramForm>(folder.Path() + "/");
};

} // namespace zelmora::test
