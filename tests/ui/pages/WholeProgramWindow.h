#pragma once

// The whole program inside the test process, as main() builds it: the main
// window over a running engine in a program folder of its own, ALSA on the
// test devices (tests/fixtures/asound-test.conf), the SIP socket at a port
// the kernel chose and the sessions' RTP ports leased, so that such tests
// run side by side. Loudspeaker stations are SIPp processes on 127.0.0.1.
// Pages are driven through their controls, as an operator drives them.

#include "console/SippStation.h"
#include "support/AlsaTestConfig.h"
#include "ui/pages/RunEventsUntil.h"
#include "support/RtpPortBlock.h"
#include "support/TempFolder.h"
#include "ui/RecordingMainForm.h"

#include "config/NewConfigFile.h"
#include "platform/Base64.h"
#include "platform/HostAddresses.h"
#include "session/SessionConstants.h"

#include <QCoreApplication>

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
    bool AskOkCancel(const QString& text) override { return AskYesNo(text); }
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
        AddGroup(groupID);
        return StartSippStation(Database(), SipPort(), number, groupID, rtpPort, folder.File("station-" + number + ".log"),
                                calls, messageFile);
    }

    // A SIPp station, account `number` in `groupID`, that registers at the
    // program's SIP port with its password and stays for five minutes; the
    // calls reaching its registered address are answered as
    // station-reports.xml tells, naming `rtpPort` and reporting `soundLevel`.
    // Returns once the registrar has stored the station's address.
    std::unique_ptr<SippProcess> AddRegisteringStation(const std::string& number, const std::string& groupID,
                                                       int rtpPort, const std::string& soundLevel)
    {
        const std::string password = "secret" + number;
        AddGroup(groupID);
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,Volume,UserName,UseState) "
                           "VALUES (?,?,?,?,?)",
                           {number, Base64Encode(password), "30", "Station " + number, SqlBool(true)});
        Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,?)",
                           {groupID, number, SqlBool(true)});
        const std::string accounts = folder.File("station-" + number + ".csv");
        std::ofstream(accounts) << "SEQUENTIAL\n" << number << ";[authentication username=" << number
                                << " password=" << password << "]\n";
        const std::string fixtures = std::string(ZELMORA_FIXTURES) + "/sipp/";
        const std::string address = Core().GetMiscInfo().GetLocalIP() + ":" + std::to_string(SipPort());
        const std::vector<std::string> arguments{"sipp", address, "-sf", fixtures + "register.xml", "-oocsf",
                                                 fixtures + "station-reports.xml", "-inf", accounts,
                                                 "-key", "expires", "600",
                                                 "-key", "station", number,
                                                 "-key", "answer_rtp_port", std::to_string(rtpPort),
                                                 "-key", "sound_report", ConsoleCore::kSoundReportPrefix + soundLevel,
                                                 "-d", "300000", "-m", "1", "-i", "127.0.0.1", "-p", "0", "-nostdin"};
        const std::string log = folder.File("station-" + number + ".log");
        auto sipp = std::make_unique<SippProcess>(arguments, log);
        const bool registered = RunUntil([&] {
            const DatabaseRows rows = Database().Query("SELECT HostInfo FROM DeviceLists WHERE CustomerNO=?", {number});
            return sipp->HasEnded() || (rows.size() == 1 && !rows[0].Text(0).empty());
        });
        if (!registered || sipp->HasEnded())
            throw std::runtime_error("station " + number + " did not register:\n" + ReadFile(log));
        return sipp;
    }

    // Runs the window's events until the condition holds or the limit passes; whether it held.
    static bool RunUntil(const std::function<bool()>& condition, int limitMs = 30000)
    {
        return RunEventsUntil(condition, limitMs);
    }

    // The group, named "Group " + its ID, unless it exists.
    void AddGroup(const std::string& groupID)
    {
        Database().Execute("INSERT OR IGNORE INTO GroupInfo (GroupID,Name) VALUES (?,?)", {groupID, "Group " + groupID});
    }

    RtpPortBlock rtpPorts; // released last, after the window closed its sockets
    TempFolder folder;
    std::unique_ptr<WholeProgramForm> form = std::make_unique<WholeProgramForm>(folder.Path() + "/");
};

} // namespace zelmora::test
