#pragma once

// A session with a configuration database, for the tests of calls that come
// in: the caller's requests as a PBX, peer host or account sends them, and
// what the session answers.

#include "SessionHarness.h"

#include "config/SchemaUpgrades.h"
#include "platform/Base64.h"
#include "support/NewConfigFileOnce.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

inline constexpr const char* kPeer = "10.1.1.9";
inline constexpr const char* kPbx = "10.1.1.20";
inline constexpr const char* kAta = "10.1.1.30";
inline constexpr const char* kServer = "10.0.0.1";
inline constexpr const char* kCallID = "caller-1@10.1.1.9";

inline std::string Offer(const std::string& payloads, const std::string& extra = "")
{
    return "v=0\r\no=- 1 1 IN IP4 10.1.1.9\r\ns=-\r\nc=IN IP4 10.1.1.9\r\nt=0 0\r\nm=audio 4000 RTP/AVP " + payloads +
           "\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n" + extra;
}

// One request of the caller's dialog, from tag "ct".
inline std::string CallerRequest(const std::string& method, int cseq, const std::string& headers = "",
                                 const std::string& body = "", const std::string& uri = "sip:10@10.0.0.1")
{
    return method + " " + uri + " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 10.1.1.9:5060;branch=z9hG4bK" + method + std::to_string(cseq) + ";rport\r\n"
           "From: \"Front desk\" <sip:801@10.1.1.9>;tag=ct\r\n"
           "To: <sip:10@10.0.0.1>\r\n"
           "Call-ID: " + std::string(kCallID) + "\r\n"
           "CSeq: " + std::to_string(cseq) + " " + method + "\r\n"
           "Contact: <sip:801@10.1.1.9:5060>\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string Invite(const std::string& headers = "", const std::string& body = Offer("8 101"))
{
    return CallerRequest("INVITE", 1, headers, body);
}

// A session whose console has a configuration database with one peer host,
// one account, one enabled registered station "301" and a group "10" holding it.
struct CallerHarness : SessionHarness {
    CallerHarness()
    {
        MakeNewConfigFileOnce(folder.File("Config.a"), "admin-test");
        if (!RunSchemaUpgrades(console.GetConfigDatabase(), std::chrono::system_clock::now()))
            throw std::runtime_error("schema upgrades failed");
        Database().Execute("INSERT INTO DMZ (HostAddr,HostName,UseState,PromptMusic,EndMusic,Volume,DefaultVolume) "
                           "VALUES (?,?,?,?,?,?,?)",
                           {kPeer, "Branch office", "true", "/music/p.wav", "/music/e.wav", 20, "false"});
        Database().Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                           {"ata1", Base64Encode("secret"), "true", "Reception"});
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,UseState,UserName,ETime,UserInfo,HostInfo,HostPort,"
                           "LocalIP,LocalPort,Volume) VALUES (?,?,?,?,?,?,?,?,?,?)",
                           {"301", "true", "Lobby", "2999/01/01 00:00:00", "301", "10.2.0.5", "5060", kServer,
                            "5060", "30"});
        Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES (?,?)", {"10", "301"});
        misc.SetLocalIP(kServer);
        misc.SetLocalPort(5060);
        misc.SetMusicFolder(folder.Path());
        PBX_INFO pbx;
        pbx.ServerIP = kPbx;
        console.SetPbxInfo(pbx);
        CallSessionProbe::SetLegState(*session, CALLER_INDEX, INCOMING);
    }

    ConfigDatabase& Database() { return console.GetConfigDatabase(); }

    void FromCaller(const std::string& text, const std::string& address = kPeer, int port = 5060)
    {
        Handle(SIP_REQUEST_EVENT, kCallID, address, port, text);
    }

    // The start lines of everything sent, in order.
    std::vector<std::string> SentStartLines() const
    {
        std::vector<std::string> lines;
        for (const auto& datagram : console.SentDatagrams())
            lines.push_back(datagram.Message.substr(0, datagram.Message.find("\r\n")));
        return lines;
    }
    std::string LastSent() const { return console.SentDatagrams().back().Message; }
    void ClearSent() { console.ClearSent(); }

    int Reached(const std::string& method) const
    {
        const auto errors = reports.Errors();
        return static_cast<int>(std::count_if(errors.begin(), errors.end(), [&](const std::string& line) {
            return line.find("fn:" + method + " ") != std::string::npos;
        }));
    }

    // Keys the voice menu took: each restarts the digit timer, or ("#") has the entry checked at once.
    int MenuKeysTaken() const
    {
        int taken = 0;
        for (const std::string& message : reports.Messages()) {
            if (message.starts_with("Caller Receive Digital TimerA Start.") || message.starts_with("Caller Digitals:"))
                ++taken;
        }
        return taken;
    }

    // A caller from the PBX, answered and acknowledged: caller CONNECTED in the voice menu.
    void ConnectPbxCaller()
    {
        FromCaller(Invite(), kPbx);
        FromCaller(CallerRequest("ACK", 1), kPbx);
    }

    std::string AccountsText()
    {
        std::string text;
        for (const DatabaseRow& row : Database().Query("SELECT CustomerNO,CustomerPwd,UseState FROM AtaList"))
            text += row.Text(0) + "|" + row.Text(1) + "|" + row.Text(2) + "\n";
        return text;
    }
};

} // namespace zelmora::test
