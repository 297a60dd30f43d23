/*
 * Builds a call session on seat 1 beside a freshly made, upgraded configuration database filled
 * with stations and group memberships, so broadcast set-ups have real rows to look up. The
 * constructor must keep its order: the config file is created, schema upgrades add the tables, and
 * only then do the rows go in. StartDirect puts the session into the state a console broadcast
 * expects and then delivers the start event; tests read the results through the harness h.
 */
#pragma once

// A session beside a real "Config.a" that holds stations and groups for the
// broadcast set-ups to find.

#include "SessionHarness.h"

#include "config/SchemaUpgrades.h"
#include "session/BroadcastKind.h"
#include "support/NewConfigFileOnce.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace zelmora::test {

// Three legs, seat 1, and a database with these usable stations:
// 101 "Hall" (groups 01 and 03), 102 "O'Neil's desk" (group 03, behind NAT),
// 103 without a name (group 03), 104 "Yard" (group 03), and 105 "Old" whose
// registration has run out (group 01).
class SetupFixture {
public:
    explicit SetupFixture(int calledLegCount = 3) : h(1, calledLegCount)
    {
        MakeNewConfigFileOnce(h.folder.File("Config.a"), "secret");
        ConfigDatabase& db = h.console.GetConfigDatabase();
        // A failed upgrade throws, so the test stops at construction instead of running against
        // missing tables.
        if (!RunSchemaUpgrades(db, std::chrono::system_clock::now()))
            throw std::runtime_error("schema upgrades failed");
        // Rows that clash on a unique key are replaced instead of failing the insert; group 03 is
        // given an empty name.
        db.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('01','Main hall'),('03','')");
        AddStation("101", "Hall", "", "", "20");
        AddStation("102", "O'Neil's desk", "203.0.113.9", "40000", "30");
        AddStation("103", "", "", "", "40");
        AddStation("104", "Yard", "", "", "50");
        AddStation("105", "Old", "", "", "50", "2000/01/01 00:00:00");
        // Each entry is a group and a station joined by a bar. For "03|102", characters 0–1 give
        // group "03" and character 3 onward gives station "102", so every group ID must be exactly
        // two characters long.
        for (const char* member : {"01|101", "03|101", "03|102", "03|103", "03|104", "01|105"}) {
            const std::string text = member;
            AddMember(text.substr(0, 2), text.substr(3));
        }
    }

    // The user and host are derived from the number: "101" gets user "u101" and a host ending in
    // "01", its number without the first digit. Every row is put in use, and the expiry defaults
    // to far in the future.
    void AddStation(const std::string& number, const std::string& name, const std::string& recvAddr,
                    const std::string& recvPort, const std::string& volume,
                    const std::string& expires = "2999/01/01 00:00:00")
    {
        h.console.GetConfigDatabase().Execute(
            "INSERT INTO DeviceLists (CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort,LocalIP,LocalPort,"
            "Volume,UserName,UseState,ETime) VALUES (?,?,?,?,?,?,?,?,?,?,'true',?)",
            {number, "u" + number, "192.0.2." + number.substr(1), "5062", recvAddr, recvPort, "192.0.2.1", "5060",
             volume, name, expires});
    }

    void AddMember(const std::string& group, const std::string& number)
    {
        h.console.GetConfigDatabase().Execute(
            "INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,'true')", {group, number});
    }

    void StartDirect(int kind, const std::string& targets, int volume = -1)
    {
        // The broadcast kind, the flow and the caller's CALL_OUT state are set before the event,
        // so the handler finds a direct broadcast still inviting.
        CallSessionProbe::CustomerInfo(*h.session).BroadcastKind = kind;
        CallSessionProbe::SetFlow(*h.session, FLOW_DIRECT_INVITING);
        CallSessionProbe::SetLegState(*h.session, CALLER_INDEX, CALL_OUT);
        h.Handle(START_BROADCAST_EVENT, targets, "", volume);
    }

    SessionHarness h;
};

} // namespace zelmora::test
