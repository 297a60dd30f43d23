/*
 * Tests three page models: ATA accounts, peer hosts and the PBX login. Each test drives a model
 * through Load or Show, then Add or Modify, then edits on Editor(), then Save or Delete. Results
 * are checked both in the returned messages and by querying the fixture's database directly. The
 * ATA and peer-host models keep their rows in AtaList and DMZ. The PBX model reads the running
 * record through a getter and hands each saved record to an apply callback, which the fixture
 * writes down. The integer passed to Save picks the language: 0 gives the English messages and 1
 * the Chinese ones.
 */
#include "console/pages/AtaListModel.h"
#include "console/pages/PeerHostModel.h"
#include "console/pages/PbxInfoModel.h"

#include "console/pages/AccountPassword.h"
#include "console/pages/CustomerNumbers.h"
#include "console/pages/PageTestDatabase.h"
#include "support/WaveBytes.h"
#include "platform/Base64.h"

#include <gtest/gtest.h>

using namespace zelmora;
using zelmora::test::PageTestDatabase;

namespace {

// Appends each message text followed by a bar. One message "a" gives "a|", two give "a|b|", and
// none give an empty string, so a test can compare a whole Save result in one expectation.
std::string Texts(const PageMessages& messages)
{
    std::string texts;
    for (const auto& message : messages)
        texts += message.text + "|";
    return texts;
}

// Quotes, a semicolon and a comment marker in one value; the tests expect it back from the
// database character for character.
const std::string kQuoted = "O'Brien's \"line\"; DROP TABLE x; --";
// Real wave files, as the Save checks want them, with quotes in their paths.
const std::string kQuotedWave = test::WriteTempFile(kQuoted + ".wav", test::PcmWave({1, 2, 3}));
// Both wave files are written once, while namespace-scope constants are initialised, and are
// shared by every test below.
const std::string kTonesWave = test::WriteTempFile("it's.wav", test::PcmWave({1, 2, 3}));

// ---- ATA accounts ----

class AtaListModelTest : public ::testing::Test {
protected:
    // Reloads the list and starts a new entry on each call, so every call begins from the proposed
    // defaults. Only the number is overwritten before Save.
    PageMessages Create(const std::string& number, int language = 0)
    {
        model.Load(0);
        model.Add();
        model.Editor().CustomerNO = number;
        return model.Save(language);
    }
    // Reads the stored row straight from the table. If the number is missing, the count
    // expectation fails and at(0) then throws, which ends the test.
    DatabaseRow Stored(const std::string& number)
    {
        const auto rows = fixture.database.Query("select * from AtaList WHERE CustomerNO=?", {number});
        EXPECT_EQ(rows.size(), 1u) << number;
        return rows.at(0);
    }

    PageTestDatabase fixture;
    AtaListModel model{fixture.database};
};

// The proposal is one past the highest number found in either the station or the ATA table:
// station 20010 beats account 20002, giving 20011.
TEST_F(AtaListModelTest, AddProposesTheNextNumberOfBothTablesAndAGeneratedPassword)
{
    fixture.AddStation("20010");
    fixture.AddAtaAccount("20002");
    model.Load(0);
    EXPECT_TRUE(model.Add().empty());
    EXPECT_EQ(model.Editor().CustomerNO, "20011");
    EXPECT_EQ(model.Editor().Password.size(), 8u);
    EXPECT_TRUE(model.Editor().UseState);
    EXPECT_TRUE(model.Editor().DefaultVolume);
    EXPECT_EQ(model.Editor().Volume, 35);
}

TEST_F(AtaListModelTest, StoresEveryFieldWithQuotesAndMasksThePassword)
{
    model.Load(0);
    model.Add();
    AtaListRow& e = model.Editor();
    e.CustomerNO = "20005";
    e.Password = "pa'ss";
    e.UserName = kQuoted;
    e.NoteText = kQuoted;
    e.PromptMusic = kTonesWave;
    e.EndMusic = kQuotedWave;
    e.DefaultVolume = true;
    e.Volume = 12;
    e.UseState = false;
    EXPECT_EQ(Texts(model.Save(0)), "Successfully created.|");

    const DatabaseRow row = Stored("20005");
    // The password is stored as the Base64 of the typed text, not as typed.
    EXPECT_EQ(row.Text(1), Base64Encode("pa'ss"));
    EXPECT_EQ(row.Text(2), "false");
    EXPECT_EQ(row.Text(3), kQuoted);
    EXPECT_EQ(row.Text(4), kQuoted);
    EXPECT_EQ(row.Text(14), kTonesWave);
    EXPECT_EQ(row.Text(15), kQuotedWave);
    EXPECT_EQ(row.Text(16), "12"); // written also with "Default Vol." chosen
    EXPECT_EQ(row.Text(17), "true");

    ASSERT_EQ(model.Rows().size(), 1u);
    // The list shows the mask in the password column, while the editor below still holds the typed
    // password.
    EXPECT_EQ(AtaListModel::CellText(model.Rows()[0], AtaListModel::kPasswordColumn, 0), kMaskedPassword);
    EXPECT_EQ(AtaListModel::CellText(model.Rows()[0], 6, 1), "啟用");
    EXPECT_EQ(AtaListModel::CellText(model.Rows()[0], 7, 0), "12");
    EXPECT_EQ(model.Editor().Password, "pa'ss");

    // Modify takes the saved row into the editor. The changed password is stored encoded again,
    // and the cleared default-volume flag is stored as "false".
    model.Modify();
    model.Editor().Password = "new'pw";
    model.Editor().DefaultVolume = false;
    EXPECT_EQ(Texts(model.Save(1)), "修改成功|");
    EXPECT_EQ(Stored("20005").Text(1), Base64Encode("new'pw"));
    EXPECT_EQ(Stored("20005").Text(17), "false");
}

// Each case goes through Create, which reloads, so the refusals do not build on each other. A
// group ID, a station number and an existing account number are all taken.
TEST_F(AtaListModelTest, RefusesNumbersTakenByStationsAccountsOrGroups)
{
    fixture.AddStation("20010");
    fixture.AddAtaAccount("20002");
    fixture.database.Execute("INSERT OR IGNORE INTO GroupInfo VALUES ('05','five','')");
    struct Case {
        std::string number;
        std::string text;
    };
    const Case cases[] = {
        {"", "Login ID is empty."},
        {"20a", "Only numbers are allowed in the Login ID. "},
        {"05", "The Login ID should not same with the Group ID.Please give at least three numbers."},
        {"20010", kCustomerNoInUse.English},
        {"20002", kCustomerNoInUse.English},
    };
    for (const Case& c : cases) {
        const PageMessages messages = Create(c.number);
        ASSERT_EQ(messages.size(), 1u) << c.number;
        EXPECT_EQ(messages[0].kind, PageMessage::Kind::Check) << c.number;
        EXPECT_EQ(messages[0].text, c.text) << c.number;
        EXPECT_EQ(model.Modes().Mode(), EditorMode::New) << "a refused Save keeps editing";
    }
    // The last refused case leaves the editor open in new mode. This Save therefore checks the
    // cleared password on an otherwise valid number, and it still stores nothing: only the
    // fixture's account remains.
    model.Editor().CustomerNO = "20020";
    model.Editor().Password.clear();
    EXPECT_EQ(Texts(model.Save(1)), "密碼不能空白|");
    EXPECT_EQ(fixture.database.Query("select * from AtaList").size(), 1u);
}

TEST_F(AtaListModelTest, ListsInTextOrderAndDeletesOnlyTheCurrentRow)
{
    // Numbers compare as text, so "3" sorts after "20002".
    for (const char* number : {"3", "20002", "20001"})
        fixture.AddAtaAccount(number);
    // 99 is stored above the range the list keeps, so the load must bring it down to 64.
    fixture.database.Execute("UPDATE AtaList SET Volume=99 WHERE CustomerNO='3'");
    model.Load(0);
    ASSERT_EQ(model.Rows().size(), 3u);
    EXPECT_EQ(model.Rows()[0].CustomerNO, "20001");
    EXPECT_EQ(model.Rows()[1].CustomerNO, "20002");
    EXPECT_EQ(model.Rows()[2].CustomerNO, "3");
    EXPECT_EQ(model.Rows()[2].Volume, 64); // held to the slider's range

    // After sorting, row 1 is 20002. Only that row goes, and 20001 and 3 stay in order.
    model.SelectRow(1);
    EXPECT_EQ(Texts(model.Delete(0)), "Successfully deleted.|");
    ASSERT_EQ(model.Rows().size(), 2u);
    EXPECT_EQ(model.Rows()[1].CustomerNO, "3");
}

// ---- peer hosts ----

class PeerHostModelTest : public ::testing::Test {
protected:
    // Same pattern as the ATA helper: a fresh load and a new entry on each call, with only the
    // address set.
    PageMessages Create(const std::string& address)
    {
        model.Load(0);
        model.Add();
        model.Editor().HostAddr = address;
        return model.Save(0);
    }
    // The query sorts the addresses, so the comparisons do not depend on insertion order.
    std::vector<std::string> Addresses()
    {
        std::vector<std::string> addresses;
        for (const auto& row : fixture.database.Query("select HostAddr from DMZ ORDER BY HostAddr"))
            addresses.push_back(row.Text(0));
        return addresses;
    }

    PageTestDatabase fixture;
    PeerHostModel model{fixture.database};
};

// A valid address must come back exactly as given. Padding, a missing or fifth part, a part above
// 255, hex, IPv6 and plain text all convert to false.
TEST_F(PeerHostModelTest, CanonicalIPv4AcceptsOnlyDottedQuads)
{
    EXPECT_EQ(CanonicalIPv4("192.168.1.20"), "192.168.1.20");
    EXPECT_EQ(CanonicalIPv4("0.0.0.0"), "0.0.0.0");
    for (const char* bad : {"", "192.168.1", "192.168.1.256", " 192.168.1.2", "192.168.1.2 ", "host", "1.2.3.4.5",
                            "::1", "0x7f.0.0.1", "' OR '1'='1"})
        EXPECT_FALSE(CanonicalIPv4(bad)) << bad;
}

TEST_F(PeerHostModelTest, StoresEveryFieldWithQuotes)
{
    model.Load(0);
    model.Add();
    PeerHostRow& e = model.Editor();
    // A new host starts enabled, with the default volume on and set to 35.
    EXPECT_TRUE(e.UseState);
    EXPECT_TRUE(e.DefaultVolume);
    EXPECT_EQ(e.Volume, 35);
    e.HostAddr = "10.0.0.7";
    e.HostName = kQuoted;
    e.NoteText = kQuoted;
    e.PromptMusic = kQuotedWave;
    e.EndMusic = kTonesWave;
    e.DefaultVolume = false;
    e.Volume = 40;
    EXPECT_EQ(Texts(model.Save(0)), "Successfully created.|");

    const auto rows = fixture.database.Query("select * from DMZ");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(0), "10.0.0.7");
    EXPECT_EQ(rows[0].Text(1), kQuoted);
    EXPECT_EQ(rows[0].Text(2), "true");
    EXPECT_EQ(rows[0].Text(3), kQuoted);
    EXPECT_EQ(rows[0].Text(4), kQuotedWave);
    EXPECT_EQ(rows[0].Text(5), kTonesWave);
    EXPECT_EQ(rows[0].Text(6), "40");
    EXPECT_EQ(rows[0].Text(7), "false");

    model.Modify();
    // The edited row's address becomes the machine's key. The later Save then changes that row
    // rather than adding a second one.
    EXPECT_EQ(model.Modes().EditKey(), "10.0.0.7");
    model.Editor().HostName = "renamed";
    model.Editor().UseState = false;
    EXPECT_EQ(Texts(model.Save(1)), "修改成功|");
    const auto after = fixture.database.Query("select * from DMZ");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Text(1), "renamed");
    EXPECT_EQ(after[0].Text(2), "false");
}

TEST_F(PeerHostModelTest, RefusesEmptyMalformedAndDuplicateAddresses)
{
    // A first valid address is stored so the duplicate case below has something to collide with.
    // Each refusal keeps the editor in new mode.
    EXPECT_EQ(Texts(Create("10.0.0.1")), "Successfully created.|");
    for (const char* bad : {"", "10.0.0", "10.0.0.1", "x' OR '1'='1"}) {
        const PageMessages messages = Create(bad);
        ASSERT_EQ(messages.size(), 1u) << bad;
        EXPECT_EQ(messages[0].kind, PageMessage::Kind::Check) << bad;
        EXPECT_EQ(model.Modes().Mode(), EditorMode::New) << bad;
    }
    EXPECT_EQ(Texts(Create("")), "Peer IP is empty.|");
    EXPECT_EQ(Texts(Create("10.0.0.1")), "This Peer IP is already in the list.|");
    // The refused Create left new mode open, so this Save gives the duplicate message in the
    // second language. The table still holds only the first address.
    model.Editor().HostAddr = "10.0.0.1";
    EXPECT_EQ(Texts(model.Save(1)), "此廣播點IP已存在|");
    EXPECT_EQ(Addresses(), std::vector<std::string>{"10.0.0.1"});
}

TEST_F(PeerHostModelTest, DeleteRemovesOnlyTheCurrentHostWhateverItsStoredText)
{
    // Rows stored before the address check, one of them crafted to widen a spliced statement.
    fixture.database.Execute("INSERT INTO DMZ (HostAddr, HostName, UseState) VALUES "
                             "('10.0.0.1','a','true'), ('10.0.0.2','b','true'), ('x'' OR ''1''=''1','c','true')");
    model.Load(0);
    ASSERT_EQ(model.Rows().size(), 3u);
    EXPECT_EQ(model.Rows()[2].HostAddr, "x' OR '1'='1");
    EXPECT_EQ(model.Rows()[2].Volume, 35); // the upgrade's default
    EXPECT_TRUE(model.Rows()[2].DefaultVolume);
    // Row 2 is the crafted address, last in text order. Deleting it must leave both real
    // addresses.
    model.SelectRow(2);
    EXPECT_EQ(Texts(model.Delete(0)), "Successfully deleted.|");
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
}

// ---- PBX login and voice menu ----

class PbxInfoModelTest : public ::testing::Test {
protected:
    // Empties the table so each test decides for itself whether a stored row exists. The running
    // record, seen through the model's getter, starts registered and carries a note the model must
    // pass through.
    PbxInfoModelTest()
    {
        fixture.database.Execute("DELETE FROM PBXInfo");
        running.ServerIP = "127.0.0.1";
        running.NoteText = "kept";
        running.RegisterState = PBX_REGISTERED;
    }
    DatabaseRows StoredRows() { return fixture.database.Query("select * from PBXInfo"); }
    void AddStoredRow()
    {
        fixture.database.Execute("INSERT INTO PBXInfo (ServerIP,ServerPort,UserName,UserPassword,UseState,"
                                 "IntervalTime,NoteText,IvrInspect,IvrPassword,PromptMusic,EndMusic,Volume,"
                                 "DefaultVolume) VALUES ('1.1.1.1',5060,'u','p','false',300,'n','false','','','',50,"
                                 "'true')");
    }

    PageTestDatabase fixture;
    PBX_INFO running;
    std::vector<PBX_INFO> applied;
    // The getter returns the running record. The apply callback writes down each record handed to
    // it and makes it the running one, so a later Show sees what was applied.
    PbxInfoModel model{fixture.database, [this] { return running; },
                       [this](const PBX_INFO& record) {
                           applied.push_back(record);
                           running = record;
                       }};
};

// Ports above 65535, intervals outside 60 to 7200 and negative volumes are pulled to the nearest
// limit. The password is trimmed of whitespace at both ends.
TEST_F(PbxInfoModelTest, ShowHoldsValuesToTheControlsRanges)
{
    running.ServerPort = 70000;
    running.IntervalTime = 30;
    running.Volume = -4;
    running.UserPassword = " \tsecret word \n";
    model.Show();
    EXPECT_EQ(model.Editor().ServerPort, 65535);
    EXPECT_EQ(model.Editor().IntervalTime, 60);
    EXPECT_EQ(model.Editor().Volume, 0);
    EXPECT_EQ(model.Editor().UserPassword, "secret word");
    running.IntervalTime = 9000;
    model.Show();
    EXPECT_EQ(model.Editor().IntervalTime, 7200);

    // In modify mode the typed values survive a visit to another page.
    model.Modify();
    model.Editor().UserName = "typed";
    model.Show();
    EXPECT_EQ(model.Editor().UserName, "typed");
    // Cancel leaves modify mode and reloads from the running record, whose user name is empty.
    model.Cancel();
    EXPECT_EQ(model.Editor().UserName, "");
}

TEST_F(PbxInfoModelTest, VoiceMenuPasswordChecks)
{
    struct Case {
        bool inspect;
        std::string password;
        std::string text; // "" when Save passes
    };
    // Digits are required whenever a password is given, even with inspection off. An empty
    // password is refused only with inspection on. An 18-digit password with leading zeros passes.
    const Case cases[] = {
        {true, "", "The Password is empty.Please enter a password."},
        {true, "12a", "Only numbers are allowed in the Password. "},
        {false, "x", "Only numbers are allowed in the Password. "},
        {false, "", ""},
        {true, "000123456789012345", ""},
    };
    for (const Case& c : cases) {
        model.Modify();
        model.Editor().IvrInspect = c.inspect;
        model.Editor().IvrPassword = c.password;
        const PageMessages messages = model.Save(0);
        ASSERT_EQ(messages.size(), 1u);
        if (c.text.empty()) {
            EXPECT_EQ(messages[0].text, "Successfully modified.") << c.password;
            EXPECT_FALSE(model.Editing());
        } else {
            EXPECT_EQ(messages[0].kind, PageMessage::Kind::Check);
            EXPECT_EQ(messages[0].text, c.text) << c.password;
            EXPECT_TRUE(model.Editing());
            // Focus goes to the password box only when the password was left empty.
            EXPECT_EQ(model.IvrPasswordWantsFocus(), c.password.empty());
            model.Cancel();
        }
    }
    // Only the two passing cases reached the apply callback.
    EXPECT_EQ(applied.size(), 2u);

    model.Modify();
    // A host name in place of a dotted IPv4 address is refused, and nothing more is applied.
    model.Editor().ServerIP = "pbx.local";
    EXPECT_EQ(Texts(model.Save(1)), "PBX主機IP必須是IPv4位址,例如192.168.1.10|");
    EXPECT_TRUE(model.Editing());
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(PbxInfoModelTest, SaveIntoAnEmptyTableInsertsTheRowAndAppliesOnce)
{
    ASSERT_TRUE(StoredRows().empty());
    model.Show();
    model.Modify();
    PBX_INFO& e = model.Editor();
    e.ServerIP = "10.1.1.1";
    e.ServerPort = 5070;
    e.UserName = "o'user";
    e.UserPassword = "p'w";
    e.UseState = true;
    e.IntervalTime = 60;
    e.IvrInspect = true;
    e.IvrPassword = "0123";
    e.PromptMusic = kQuotedWave;
    e.EndMusic = kTonesWave;
    e.DefaultVolume = false;
    e.Volume = 20;
    EXPECT_EQ(Texts(model.Save(1)), "修改成功|");

    const DatabaseRows rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    // Column 6, the note, is stored empty although the running record's note is "kept". The
    // applied record keeps that note, as checked below.
    const std::vector<std::string> expected{"10.1.1.1", "5070", "o'user", "p'w", "true", "60", "", "true",
                                            "0123", kQuotedWave, kTonesWave, "20", "false"};
    for (size_t column = 0; column < expected.size(); ++column)
        EXPECT_EQ(rows[0].Text(column), expected[column]) << column;

    ASSERT_EQ(applied.size(), 1u);
    // The applied record is marked unregistered even though the running one was registered.
    EXPECT_EQ(applied[0].RegisterState, PBX_UNREGISTERED);
    EXPECT_EQ(applied[0].NoteText, "kept");
    EXPECT_EQ(applied[0].UserName, "o'user");
    EXPECT_EQ(applied[0].IntervalTime, 60);

    // A second Save updates the one row.
    model.Modify();
    model.Editor().UseState = false;
    model.Save(0);
    ASSERT_EQ(StoredRows().size(), 1u);
    EXPECT_EQ(StoredRows()[0].Text(4), "false");
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(PbxInfoModelTest, FailedWriteKeepsTheRunningRecord)
{
    AddStoredRow();
    // The fixture makes updates of this table fail, so Save meets a write error on the row that is
    // already stored.
    fixture.RefuseUpdate("PBXInfo");
    model.Show();
    model.Modify();
    model.Editor().ServerIP = "10.9.9.9";
    const PageMessages messages = model.Save(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("write data error: "), std::string::npos) << messages[0].text;
    EXPECT_TRUE(applied.empty());
    // The failed write ends editing, yet the typed address stays in the editor, nothing is applied
    // and the stored row keeps its old address.
    EXPECT_FALSE(model.Editing());
    EXPECT_EQ(model.Editor().ServerIP, "10.9.9.9");
    EXPECT_EQ(StoredRows()[0].Text(0), "1.1.1.1");
}

// A tone that could never play, an account number or a name too long: refused, nothing stored.
TEST_F(AtaListModelTest, RefusesMissingTonesAndTooLongNumbersAndNames)
{
    // 21 digits, one over the limit.
    EXPECT_EQ(Texts(Create(std::string(21, '7'))), "The Login ID may hold at most 20 digits.|");
    AtaListRow& e = model.Editor();
    // The refused Create left new mode open, so the same editor is reused for the name and tone
    // checks.
    e.CustomerNO = "20005";
    e.UserName = std::string(65, 'n');
    EXPECT_EQ(Texts(model.Save(0)), "ATA Name may hold at most 64 characters.|");
    e.UserName = "Front desk";
    e.EndMusic = "/nowhere/end.wav";
    EXPECT_EQ(Texts(model.Save(1)), "音檔不存在: /nowhere/end.wav|");
    EXPECT_TRUE(fixture.database.Query("select * from AtaList").empty());
    EXPECT_TRUE(model.Modes().Editing());
}

TEST_F(PeerHostModelTest, RefusesAMissingToneAndATooLongName)
{
    model.Load(0);
    model.Add();
    model.Editor().HostAddr = "10.0.0.7";
    model.Editor().PromptMusic = "/nowhere/prompt.wav";
    EXPECT_EQ(Texts(model.Save(0)), "The sound file does not exist: /nowhere/prompt.wav|");
    model.Editor().PromptMusic = "";
    model.Editor().HostName = std::string(65, 'n');
    EXPECT_EQ(Texts(model.Save(1)), "廣播點名稱最多只能有64個字|");
    EXPECT_TRUE(fixture.database.Query("select * from DMZ").empty());
}

TEST_F(PbxInfoModelTest, RefusesATonesFileThatIsNoWave)
{
    // Two bytes of text under a .wav name. The file exists, so this case exercises the check on
    // its content.
    const std::string notWave = test::WriteTempFile("ivr-notes.wav", {'h', 'i'});
    model.Show();
    model.Modify();
    model.Editor().PromptMusic = notWave;
    EXPECT_EQ(Texts(model.Save(0)), "The sound file is not a wave file with sound: " + notWave + "|");
    EXPECT_TRUE(model.Editing());
    EXPECT_TRUE(applied.empty());
}

} // namespace
