/*
 * Runs the three dial-in set-ups of CallSession (PBX voice menu, peer host, ATA account) against a
 * SetupFixture's station tables. It checks the legs invited, the lists and caller names stored,
 * the volumes sent in MESSAGEs and the errors reported. Each DialIn entry holds a set-up's
 * broadcast kinds, lambdas that write its target and volume rule into the session, the set-up
 * call, and member pointers to where it keeps its lists. Dial writes the kind, caller user and
 * target, then runs the set-up, and ListsOf reads the lists back. Most tests loop over kAllDialIns
 * so every set-up meets the same cases.
 */
#include "SetupFixture.h"
#include "StationAnswer.h"

#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

// One of the three dial-in set-ups: how its target, its volume source and
// its broadcast kinds are written, and where its lists and names land.
struct DialIn {
    const char* name;
    int groupKind;
    int stationKind;
    std::function<void(SetupFixture&, const std::string& target)> setTarget;
    // Writes the caller record's volume rule: stations keep their own, or all get `volume`.
    std::function<void(SetupFixture&, bool ownVolume, int volume)> setVolume;
    // Returns the set-up's result; the tests show false whenever no station leg could be invited,
    // which refuses the caller.
    std::function<bool(CallSession&)> run;
    // Null when the set-up keeps its lists in Called.GroupNames, Called.StationNames and
    // Called.StationAccounts, which ListsOf then reads instead.
    std::string CallSessionCustomerInfo::*groupNames;
    std::string CallSessionCustomerInfo::*stationNames;
    std::string CallSessionCustomerInfo::*stationNumbers;
    const char* defaultCaller; // "" : the target itself
};

// The voice menu splits its volume rule: the keep-own flag lives in the console's PBX_INFO, the
// shared volume in the session's customer info.
const DialIn kIvrDialIn{
    "PBX voice menu", EXTENSION_GROUPS_BROADCAST, EXTENSION_STATIONS_BROADCAST,
    [](SetupFixture& f, const std::string& target) { Probe::CustomerInfo(*f.h.session).IvrTargetID = target; },
    [](SetupFixture& f, bool own, int volume) {
        PBX_INFO pbx = f.h.console.GetPbxInfo();
        pbx.DefaultVolume = own;
        f.h.console.SetPbxInfo(pbx);
        Probe::CustomerInfo(*f.h.session).Volume = volume;
    },
    [](CallSession& s) { return Probe::GetIvrBroadcastData(s); }, &CallSessionCustomerInfo::IvrGroupNames,
    &CallSessionCustomerInfo::IvrStationNames, &CallSessionCustomerInfo::IvrStationAccounts, ""};

// The peer host keeps its volume rule in the session's DmzInfo and its lists in Called; with no
// caller identity it names the caller "P2PBroadcast".
const DialIn kPeerHostDialIn{
    "peer host", P2P_GROUPS_BROADCAST, P2P_STATIONS_BROADCAST,
    [](SetupFixture& f, const std::string& target) { Probe::CustomerInfo(*f.h.session).DialledNumber = target; },
    [](SetupFixture& f, bool own, int volume) {
        Probe::DmzInfo(*f.h.session).DefaultVolume = own;
        Probe::DmzInfo(*f.h.session).Volume = volume;
    },
    [](CallSession& s) { return Probe::GetDmzBroadcastData(s); }, nullptr, nullptr, nullptr, "P2PBroadcast"};

// The account set-up keeps its volume rule on the customer info's Caller record and otherwise
// matches the peer host entry.
const DialIn kAccountDialIn{
    "ATA account", ATA_GROUPS_BROADCAST, ATA_STATIONS_BROADCAST,
    [](SetupFixture& f, const std::string& target) { Probe::CustomerInfo(*f.h.session).DialledNumber = target; },
    [](SetupFixture& f, bool own, int volume) {
        Probe::CustomerInfo(*f.h.session).Caller.DefaultVolume = own;
        Probe::CustomerInfo(*f.h.session).Caller.Volume = volume;
    },
    [](CallSession& s) { return Probe::GetUserBroadcastData(s); }, nullptr, nullptr, nullptr, "P2PBroadcast"};

const DialIn* const kAllDialIns[] = {&kIvrDialIn, &kPeerHostDialIn, &kAccountDialIn};

// The dialled group's name and the legs' lists, wherever the set-up keeps them.
struct Lists {
    std::string groupNames;
    std::string stationNames;
    std::string stationNumbers;
};

Lists ListsOf(const DialIn& d, CallSession& session)
{
    CallSessionCustomerInfo& info = Probe::CustomerInfo(session);
    // Member pointers let one reader serve both layouts: `info.*d.groupNames` reads whichever
    // field the entry points to.
    if (d.groupNames == nullptr)
        return {info.Called.GroupNames, info.Called.StationNames, info.Called.StationAccounts};
    return {info.*d.groupNames, info.*d.stationNames, info.*d.stationNumbers};
}

// Runs the set-up for `target` as its caller's handler does: kind chosen,
// the caller's identity as received.
bool Dial(SetupFixture& f, const DialIn& d, const std::string& target, bool group,
          const std::string& callerUser = "")
{
    // The kind decides between a group and a single station before the target is read; an empty
    // callerUser stands for a caller that sent no identity.
    Probe::CustomerInfo(*f.h.session).BroadcastKind = group ? d.groupKind : d.stationKind;
    Probe::CustomerInfo(*f.h.session).CallerUser = callerUser;
    d.setTarget(f, target);
    return d.run(*f.h.session);
}

// The volumes of the MESSAGEs sent, in order.
std::vector<std::string> SentVolumes(const SessionHarness& h)
{
    std::vector<std::string> volumes;
    for (const auto& datagram : h.console.SentDatagrams()) {
        if (!datagram.Message.starts_with("MESSAGE "))
            continue;
        // "Volume=" is seven characters, so a MESSAGE ending in "Volume=30" yields "30"; rfind
        // takes the last occurrence.
        volumes.push_back(datagram.Message.substr(datagram.Message.rfind("Volume=") + 7));
    }
    return volumes;
}

std::string TablesText(ConfigDatabase& db)
{
    std::string text;
    // Every cell is followed by "|" and every row by a newline, so comparing the text before and
    // after a set-up shows any changed, added or deleted row.
    for (const char* sql : {"SELECT CustomerNO,UseState,ETime,Volume FROM DeviceLists ORDER BY CustomerNO",
                            "SELECT GroupID,CustomerNO,UseState FROM DeviceGroup ORDER BY GroupID,CustomerNO",
                            "SELECT GroupID,Name FROM GroupInfo ORDER BY GroupID"}) {
        for (const DatabaseRow& row : db.Query(sql, {})) {
            for (size_t column = 0; column < row.ColumnCount(); ++column)
                text += row.Text(column) + "|";
            text += "\n";
        }
    }
    return text;
}

// The set-up's one error report; "" when there is not exactly one or another routine made it.
std::string OnlyReport(const SetupFixture& f, const std::string& method)
{
    const auto errors = f.h.reports.Errors();
    // A second report, or one from another routine, gives "", so the caller's find on the result
    // fails its EXPECT_NE.
    if (errors.size() != 1 || errors[0].find("fn:" + method + " ") == std::string::npos)
        return "";
    return errors[0];
}

} // namespace

TEST(DialInSetup, AGroupOfThreeGivesThreeNamedLegsAndTheGroupsName)
{
    for (const DialIn* d : kAllDialIns) {
        SCOPED_TRACE(d->name);
        SetupFixture f(5);
        // Group 07 and its three members exist only through these rows, so the expected name and
        // member list come from them alone.
        f.h.console.GetConfigDatabase().Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('07','Lobby')");
        for (const char* number : {"101", "102", "104"})
            f.AddMember("07", number);
        CallSession& session = *f.h.session;

        ASSERT_TRUE(Dial(f, *d, "07", true));

        const Lists lists = ListsOf(*d, session);
        EXPECT_EQ("Lobby", lists.groupNames);
        // Names follow member order 101, 102, 104; the apostrophe in the second name comes through
        // unchanged.
        EXPECT_EQ("Hall,O'Neil's desk,Yard", lists.stationNames);
        EXPECT_EQ("101,102,104", lists.stationNumbers);
        for (int leg = 0; leg < 3; ++leg) {
            SCOPED_TRACE(leg);
            EXPECT_EQ(CALL_OUT, session.GetLegState(leg));
            // Each invited leg has its own Timer A key: the harness tick, then "OUT", then the leg
            // index.
            EXPECT_EQ(std::to_string(SessionHarness::kTick) + "OUT" + std::to_string(leg), session.GetTimerAKey(leg));
        }
        EXPECT_EQ(IDLE, session.GetLegState(3));
        // A caller without a user of its own: the stations and the seat monitor see the default name.
        const std::string caller = *d->defaultCaller != '\0' ? d->defaultCaller : "07";
        // The voice menu falls back to the dialled target "07" and the other two to
        // "P2PBroadcast".
        EXPECT_EQ(caller, session.GetCustomerInfo().CallerUser);
        EXPECT_EQ(caller, session.GetCustomerInfo().CallerDisplayName);
        EXPECT_EQ(" <sip:" + caller + "@192.0.2.1:5060>", session.GetDialog(0).GetLocalUri());
        // The dial-in set-ups start no connection poll and never reset the session.
        EXPECT_EQ("", session.GetSpeakerConnTimerKey());
        EXPECT_EQ(d->groupKind, session.GetCustomerInfo().BroadcastKind);
        EXPECT_TRUE(f.h.reports.Errors().empty());
    }
}

TEST(DialInSetup, TheCallersOwnIdentityNamesItToTheStations)
{
    for (const DialIn* d : kAllDialIns) {
        SCOPED_TRACE(d->name);
        SetupFixture f;

        ASSERT_TRUE(Dial(f, *d, "104", false, "801"));

        EXPECT_EQ("801", f.h.session->GetCustomerInfo().CallerUser);
        EXPECT_EQ("801", f.h.session->GetCustomerInfo().CallerDisplayName);
        EXPECT_EQ(" <sip:801@192.0.2.1:5060>", f.h.session->GetDialog(0).GetLocalUri());
        EXPECT_EQ("Yard", ListsOf(*d, *f.h.session).stationNames);
        // A call to a single station stores no group name.
        EXPECT_EQ("", ListsOf(*d, *f.h.session).groupNames);
    }
}

TEST(DialInSetup, TheStationsKeepTheirOwnVolumeOrAllGetTheCallersVolume)
{
    for (const DialIn* d : kAllDialIns) {
        for (bool own : {true, false}) {
            SCOPED_TRACE(std::string(d->name) + (own ? ", own volume" : ", caller's volume"));
            SetupFixture f;
            d->setVolume(f, own, 12);

            ASSERT_TRUE(Dial(f, *d, "03", true));

            // With own volumes, each of group 03's three invited stations gets its stored volume
            // of 20, 30 or 40; otherwise all three get the 12 given above.
            const std::vector<std::string> expected =
                own ? std::vector<std::string>{"20", "30", "40"} : std::vector<std::string>{"12", "12", "12"};
            EXPECT_EQ(expected, SentVolumes(f.h));
        }
    }
}

TEST(DialInSetup, MoreStationsThanLegsInvitesAsManyAsThereAreLegs)
{
    SetupFixture f(3);

    // Group 03 has more members than the three legs, so only the first three in member order are
    // invited and listed.
    ASSERT_TRUE(Dial(f, kPeerHostDialIn, "03", true));

    EXPECT_EQ("101,102,103", ListsOf(kPeerHostDialIn, *f.h.session).stationNumbers);
    // Station 103 has no stored name, so its number appears in its place.
    EXPECT_EQ("Hall,O'Neil's desk,103", ListsOf(kPeerHostDialIn, *f.h.session).stationNames);
    // Group 03 is listed by its ID, where group 07 in the first test, which has a GroupInfo row,
    // was listed by name.
    EXPECT_EQ("03", ListsOf(kPeerHostDialIn, *f.h.session).groupNames);
    EXPECT_EQ(3u, SentVolumes(f.h).size());
}

TEST(DialInSetup, AMembershipListedTwiceGivesTwoLegs)
{
    SetupFixture f;
    // A second membership row for 101 gives two legs with separate Call-IDs, and the third leg
    // stays idle.
    f.AddMember("01", "101");

    ASSERT_TRUE(Dial(f, kAccountDialIn, "01", true));

    EXPECT_EQ("101,101", ListsOf(kAccountDialIn, *f.h.session).stationNumbers);
    EXPECT_EQ(CALL_OUT, f.h.session->GetLegState(0));
    EXPECT_EQ(CALL_OUT, f.h.session->GetLegState(1));
    EXPECT_EQ(IDLE, f.h.session->GetLegState(2));
    EXPECT_NE(f.h.session->GetDialog(0).GetCallID(), f.h.session->GetDialog(1).GetCallID());
}

// Off line, unknown or shaped to rewrite the query: nobody is invited,
// nothing is reported, the tables stay as they were.
TEST(DialInSetup, ATargetWithoutUsableStationsInvitesNobody)
{
    struct Case {
        const char* target;
        bool group;
    };
    // An off-line station, unknown station and group numbers, targets carrying quotes or SQL text,
    // and a lone percent sign; none may match a station or change a table.
    const Case cases[] = {{"105", false},
                          {"999", false},
                          {"99", true},
                          {"101' or '1'='1", false},
                          {"03' or '1'='1", true},
                          {"03'; DELETE FROM DeviceLists; --", true},
                          {"%", false}};
    for (const DialIn* d : kAllDialIns) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(d->name) + ": " + c.target);
            SetupFixture f;
            // The snapshot taken before the set-up catches any row the target text might have
            // altered.
            const std::string before = TablesText(f.h.console.GetConfigDatabase());

            EXPECT_FALSE(Dial(f, *d, c.target, c.group));

            for (int leg = 0; leg < 3; ++leg)
                EXPECT_EQ(IDLE, f.h.session->GetLegState(leg));
            EXPECT_TRUE(f.h.console.SentDatagrams().empty());
            EXPECT_TRUE(f.h.reports.Errors().empty());
            EXPECT_EQ("", ListsOf(*d, *f.h.session).groupNames);
            EXPECT_EQ(before, TablesText(f.h.console.GetConfigDatabase()));
        }
    }
}

TEST(DialInSetup, ABrokenDatabaseIsReportedAndRefusesTheCall)
{
    SetupFixture f;
    // Without DeviceLists the station query fails, the set-up reports it once under
    // GetDmzBroadcastData, and it returns false.
    f.h.console.GetConfigDatabase().Execute("DROP TABLE DeviceLists");

    EXPECT_FALSE(Dial(f, kPeerHostDialIn, "104", false));

    EXPECT_NE(std::string::npos, OnlyReport(f, "CallSession::GetDmzBroadcastData").find("get data error: "));
}

// A station row that cannot be read is reported and left out; the next
// station takes its leg. When no station row can be read, nobody is invited
// and the caller will be refused.
TEST(DialInSetup, AStationRowThatCannotBeReadIsLeftOut)
{
    SetupFixture f;
    // A non-numeric HostPort makes row 103 unreadable; 104 then takes the third leg, so three
    // INVITEs still go out.
    f.h.console.GetConfigDatabase().Execute("UPDATE DeviceLists SET HostPort='x' WHERE CustomerNO='103'");

    EXPECT_TRUE(Dial(f, kAccountDialIn, "03", true));

    EXPECT_NE(std::string::npos, OnlyReport(f, "CallSession::SetUpStationLegs").find("station 103 left out: "));
    EXPECT_EQ("101,102,104", ListsOf(kAccountDialIn, *f.h.session).stationNumbers);
    for (int leg = 0; leg < 3; ++leg)
        EXPECT_EQ(CALL_OUT, f.h.session->GetLegState(leg)) << leg;
    EXPECT_EQ(3u, SentStarting(f.h, "INVITE ").size());

    SetupFixture none;
    // With every HostPort unreadable, no leg is invited and the set-up returns false.
    none.h.console.GetConfigDatabase().Execute("UPDATE DeviceLists SET HostPort='x'");
    EXPECT_FALSE(Dial(none, kAccountDialIn, "03", true));
    EXPECT_TRUE(SentStarting(none.h, "INVITE ").empty());
}

// A caller refused because no station row could be read leaves no
// converted copy of its music behind.
TEST(DialInSetup, ARefusedCallerLeavesNoConvertedCopies)
{
    SetupFixture f;
    f.h.console.GetConfigDatabase().Execute("UPDATE DeviceLists SET HostPort='x'");
    // An 800-sample PCM wave serves as both prompt and end music, so the set-up has something to
    // convert before it finds no station.
    const std::string prompt = f.h.folder.File("prompt.wav");
    const std::vector<uint8_t> bytes = PcmWave(std::vector<int16_t>(800, 100));
    std::ofstream(prompt, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Probe::DmzInfo(*f.h.session).PromptMusic = prompt;
    Probe::DmzInfo(*f.h.session).EndMusic = prompt;

    EXPECT_FALSE(Dial(f, kPeerHostDialIn, "03", true));

    const std::string temp = f.h.folder.File("temp");
    // The temp folder's existence shows the music was converted; its being empty shows the copies
    // were removed when the caller was refused.
    ASSERT_TRUE(std::filesystem::exists(temp)) << "nothing was converted";
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// A dialled group's member whose registration has run out is named among
// the failed stations.
TEST(DialInSetup, AMemberThatIsNotRegisteredIsNamedAmongTheFailedStations)
{
    SetupFixture f;
    Probe::SetFlow(*f.h.session, FLOW_P2P_INVITING);

    EXPECT_TRUE(Dial(f, kPeerHostDialIn, "01", true));

    // The set-up still returns true for the reachable members, and the member named Old is listed
    // with "(not registered)".
    EXPECT_EQ(Probe::CustomerInfo(*f.h.session).Called.FailedStations, "Old (not registered)");
}
