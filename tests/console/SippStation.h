#pragma once

// Loudspeaker stations played by SIPp for the tests that run a whole console
// engine: each a UAS on 127.0.0.1 (station.xml) entered in the engine's
// database as an on-line member of a group.

#include "console/ConsoleEngine.h"
#include "registration/SippProcess.h"
#include "support/TextFile.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

// Starts SIPp as station `number`, whose answer names the test's RTP port
// `rtpPort`, and enters it in group `groupID`: enabled, registered until
// 2999, volume 30, reached from the engine's SIP port. SIPp ends after
// `calls` calls (a broadcast costs two: the volume MESSAGE and the INVITE);
// with a `messageFile` it writes there every message it sends or receives.
// It plays `scenario` of the SIPp fixtures, station.xml unless told.
// `address` is where the station signals from, 127.0.0.1 unless another
// loopback address is given; its answer names that address too, or
// `answerAddress` when one is given (a station behind NAT). Throws when
// SIPp never listens; its output goes to `log`. The engine's database and
// SIP port are given, or a test console engine.
// When each request of the method reached a station, as SIPp stamped it in
// the station's message file ("----- 2026-12-15 15:36:01.564261", local
// time): on a loaded machine the test itself may look much later.
inline std::vector<std::chrono::system_clock::time_point> SippRequestTimes(const std::string& messageFile,
                                                                           const std::string& method)
{
    const std::string text = ReadFile(messageFile);
    const std::string requestLine = "\n" + method + " sip:";
    const std::string stampLine = "----------------------------------------------- ";
    std::vector<std::chrono::system_clock::time_point> times;
    for (size_t at = text.find(requestLine); at != std::string::npos; at = text.find(requestLine, at + 1)) {
        const size_t stamp = text.rfind(stampLine, at);
        if (stamp == std::string::npos)
            continue;
        std::tm fields{};
        fields.tm_isdst = -1;
        std::istringstream line(text.substr(stamp + stampLine.size(), 26));
        double seconds = 0;
        line >> std::get_time(&fields, "%Y-%m-%d %H:%M:") >> seconds;
        const auto minute = std::chrono::system_clock::from_time_t(std::mktime(&fields));
        times.push_back(minute + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                     std::chrono::duration<double>(seconds)));
    }
    return times;
}

inline std::unique_ptr<SippProcess> StartSippStation(ConfigDatabase& db, int enginePort, const std::string& number,
                                                     const std::string& groupID, int rtpPort, const std::string& log,
                                                     int calls = 2, const std::string& messageFile = "",
                                                     const std::string& scenario = "station.xml",
                                                     const std::string& address = "127.0.0.1",
                                                     const std::string& answerAddress = "")
{
    std::vector<std::string> arguments{"-sf", std::string(ZELMORA_FIXTURES) + "/sipp/" + scenario, "-key",
                                       "answer_rtp_port", std::to_string(rtpPort), "-m", std::to_string(calls),
                                       "-timeout", "60s", "-timeout_error", "-nostdin"};
    if (!messageFile.empty())
        arguments.insert(arguments.end(), {"-trace_msg", "-message_file", messageFile});
    if (!answerAddress.empty())
        arguments.insert(arguments.end(), {"-mi", answerAddress});
    int port = 0;
    auto sipp = StartSippServer(arguments, log, port, address);
    if (!sipp)
        throw std::runtime_error("SIPp did not start listening:\n" + ReadFile(log));
    db.Execute("INSERT INTO DeviceLists (CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort,LocalIP,"
               "LocalPort,Volume,UserName,UseState,ETime) VALUES (?,?,?,?,'','',?,?,'30',?,?,?)",
               {number, number, address, std::to_string(port), "127.0.0.1", std::to_string(enginePort),
                "Station " + number, SqlBool(true), "2999/01/01 00:00:00"});
    db.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,?)",
               {groupID, number, SqlBool(true)});
    return sipp;
}

inline std::unique_ptr<SippProcess> StartSippStation(ConsoleEngine& engine, const std::string& number,
                                                     const std::string& groupID, int rtpPort, const std::string& log,
                                                     int calls = 2, const std::string& messageFile = "",
                                                     const std::string& scenario = "station.xml")
{
    return StartSippStation(engine.core.GetConfigDatabase(), engine.Port(), number, groupID, rtpPort, log, calls,
                            messageFile, scenario);
}

} // namespace zelmora::test
