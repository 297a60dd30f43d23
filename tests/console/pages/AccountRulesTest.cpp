/*
 * Tests the account page rules. These cover next-customer-number proposals from a plain list and
 * from the station and ATA tables, exact-text lookups for groups and customer numbers, random
 * account passwords and their Base64 storage, yes/no grid texts in two languages, and station
 * volume parsing and captions. The database tests build rows through PageTestDatabase and collect
 * read failures in PageMessages.
 */
#include "console/pages/AccountPassword.h"
#include "console/pages/CustomerNumbers.h"
#include "console/pages/GridTexts.h"
#include "console/pages/StationVolume.h"

#include "console/pages/PageTestDatabase.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zelmora;
using zelmora::test::PageTestDatabase;

namespace {

// One input list and the expected proposal; an empty next means no number is proposed.
struct NextNumberCase {
    std::vector<std::string> numbers;
    const char* next;
};

TEST(CustomerNumbers, NextIsTheHighestNumberByValuePlusOne)
{
    const NextNumberCase cases[] = {
        {{}, ""},
        {{"20003", "20005"}, "20006"},
        {{"9", "20001"}, "20002"}, // by value, not by text
        {{"9", "10"}, "11"},
        {{"20001", "2000a"}, "20002"}, // a number with a letter does not count
        {{"abc"}, ""},
        {{""}, ""},
        {{"020005"}, "20006"},
        {{"000"}, "1"},
        {{"999"}, "1000"},
        {{"99999999999999999999999"}, "100000000000000000000000"}, // beyond any integer type
        {{"4294967296", "2147483647"}, "4294967297"},
    };
    for (const NextNumberCase& c : cases) {
        std::string list;
        for (const auto& number : c.numbers)
            list += "'" + number + "' ";
        EXPECT_EQ(NextCustomerNo(c.numbers), c.next) << list;
    }
}

TEST(CustomerNumbers, ProposalSpansStationsAndAtaAccounts)
{
    PageTestDatabase fixture;
    PageMessages messages;
    // With no rows the database version proposes 20001, whereas NextCustomerNo returns an empty
    // text for an empty list.
    EXPECT_EQ(GetNextCustomerNo(fixture.database, messages), "20001");

    fixture.AddStation("20003");
    fixture.AddAtaAccount("20005");
    // The highest number is taken across both tables: the ATA account's 20005 beats the station's
    // 20003, giving 20006.
    EXPECT_EQ(GetNextCustomerNo(fixture.database, messages), "20006");

    fixture.AddStation("20010");
    EXPECT_EQ(GetNextCustomerNo(fixture.database, messages), "20011");
    EXPECT_TRUE(messages.empty());
}

TEST(CustomerNumbers, MissingFileProposesTheFirstNumberSilently)
{
    zelmora::test::TempFolder folder;
    // The file is never created, so the read finds nothing and adds no message.
    ConfigDatabase missing(folder.File("Config.a"));
    PageMessages messages;
    EXPECT_EQ(GetNextCustomerNo(missing, messages), "20001");
    EXPECT_TRUE(messages.empty());
}

TEST(CustomerNumbers, FailedReadIsShownAndProposesTheFirstNumber)
{
    PageTestDatabase fixture;
    fixture.AddStation("30000");
    // Dropping AtaList makes the read fail even though station 30000 exists. The result falls back
    // to 20001 rather than 30001, and exactly one message is added.
    fixture.database.Execute("DROP TABLE AtaList");
    PageMessages messages;
    EXPECT_EQ(GetNextCustomerNo(fixture.database, messages), "20001");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.starts_with("get data error: ")) << messages[0].text;
}

TEST(CustomerNumbers, GroupsAndNumbersInUse)
{
    PageTestDatabase fixture;
    fixture.AddStation("20001");
    fixture.AddAtaAccount("30001");
    // Group IDs match as exact text, so "5" misses "05" and the quoted OR string matches nothing.
    EXPECT_TRUE(GroupIDExists(fixture.database, "05"));
    EXPECT_FALSE(GroupIDExists(fixture.database, "5"));
    EXPECT_FALSE(GroupIDExists(fixture.database, "05' OR '1'='1"));
    EXPECT_TRUE(CustomerNoInUse(fixture.database, "20001"));
    EXPECT_TRUE(CustomerNoInUse(fixture.database, "30001"));
    // Customer numbers in use match as exact text, so the leading zero misses. NextCustomerNo, by
    // contrast, compares by value.
    EXPECT_FALSE(CustomerNoInUse(fixture.database, "020001"));
}

TEST(AccountPassword, GeneratedFromTheAlphabetOnly)
{
    const std::string alphabet = kAccountPasswordAlphabet;
    ASSERT_EQ(alphabet.size(), 54u);
    std::set<char> seen;
    // 2000 draws of 8 characters each give the 16000 characters counted below.
    for (int draw = 0; draw < 2000; ++draw) {
        const std::string password = GenerateAccountPassword();
        ASSERT_EQ(password.size(), 8u);
        for (char c : password) {
            ASSERT_NE(alphabet.find(c), std::string::npos) << password;
            seen.insert(c);
        }
    }
    // 16000 characters: each of the 54 turns up unless the draw is biased.
    EXPECT_EQ(seen.size(), alphabet.size());
    // The two adjacent literals join into one eight-character set of look-alike characters, none
    // of which may ever be drawn.
    for (char excluded : std::string("01ilo" "ILO"))
        EXPECT_EQ(seen.count(excluded), 0u) << excluded;
}

TEST(AccountPassword, StoredAsBase64AndCorruptTextReadsEmpty)
{
    // A quote survives the padded Base64 round trip.
    EXPECT_EQ(EncodeAccountPassword("ab'c"), "YWInYw==");
    EXPECT_EQ(DecodeAccountPassword("YWInYw=="), "ab'c");
    // A character outside Base64 and padding in the wrong place both decode to an empty text.
    EXPECT_EQ(DecodeAccountPassword("not base64!"), "");
    EXPECT_EQ(DecodeAccountPassword("YW=Jj"), "");
}

TEST(GridTexts, YesNoInBothLanguages)
{
    EXPECT_EQ(YesNoText(true, 0), "Yes");
    EXPECT_EQ(YesNoText(false, 0), "No");
    EXPECT_EQ(YesNoText(true, 1), "啟用");
    EXPECT_EQ(YesNoText(false, 1), "不啟用");
    // Language 0 gives English and 1 gives Chinese, while the unlisted language 3 falls back to
    // English.
    EXPECT_EQ(YesNoText(true, 3), "Yes");
    EXPECT_TRUE(IsYesText("Yes"));
    EXPECT_TRUE(IsYesText("啟用"));
    EXPECT_FALSE(IsYesText("不啟用"));
    // The check is case-sensitive, so "yes" is not a yes text.
    EXPECT_FALSE(IsYesText("yes"));
}

TEST(StationVolume, StoredTextLoadsWithinTheSliderRange)
{
    // Loaded volumes stay within 0–64. Values out of range clamp, overlong numbers clamp instead
    // of overflowing, and empty, non-numeric or trailing-letter texts give 0.
    const std::pair<const char*, int> cases[] = {{"", 0},   {"35", 35}, {"0", 0},     {"64", 64},
                                                 {"65", 64}, {"-3", 0},  {"abc", 0},   {"12x", 0},
                                                 {"99999999999999999999", 64}, {"-99999999999999999999", 0}};
    for (const auto& [text, volume] : cases)
        EXPECT_EQ(VolumeFromStoredText(text), volume) << text;
    // The caption puts the volume in parentheses, in the language chosen by the second argument.
    EXPECT_EQ(SetVolumeCaption(35, 0), "Setting Vol.(35):");
    EXPECT_EQ(SetVolumeCaption(0, 1), "指定音量(0):");
}

} // namespace
