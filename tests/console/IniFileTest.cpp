#include "config/IniFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace zelmora;
using zelmora::test::TempFolder;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void WriteText(const std::string& text) { std::ofstream(ini.FilePath(), std::ios::binary) << text; }
    std::string ReadText() const
    {
        std::ifstream file(ini.FilePath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempFolder folder;
    IniFile ini{folder.File("history.ini")};
};

} // namespace

TEST_F(IniFileTest, MissingFileGivesDefaultsAndTheFirstWriteCreatesIt)
{
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("SYSTEM", "Name", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Language", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Toolbar", "Button1", true));
    EXPECT_TRUE(ini.ReadSection("MicrophoneVolume").empty());
    EXPECT_TRUE(ini.DeleteKey("SYSTEM", "Language"));
    EXPECT_FALSE(ini.Exists());

    EXPECT_TRUE(ini.WriteInteger("SYSTEM", "Language", 2));
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ReadText(), "[SYSTEM]\nLanguage=2\n");
}

TEST_F(IniFileTest, ValueRules)
{
    WriteText("[Values]\r\n"
              "decimal=12\r\nnegative=-7\r\nhex=0x10\r\nupperhex=0X1f\r\nblanks=  5  \r\n"
              "trailing=12abc\r\nempty=\r\nword=true\r\nhuge=99999999999\r\nzerohex=0x0\r\ntwo=2\r\n");
    struct Case {
        const char* key;
        int integer;   // read with the default -99
        bool flagFromTrue; // read as bool with the default true
    };
    const Case cases[] = {
        {"decimal", 12, true},  {"negative", -7, true}, {"hex", 16, true},     {"upperhex", 31, true},
        {"blanks", 5, true},    {"trailing", -99, true}, {"empty", -99, true}, {"word", -99, true},
        {"huge", -99, true},    {"zerohex", 0, false},  {"two", 2, true},      {"missing", -99, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadInteger("Values", c.key, -99), c.integer) << c.key;
        EXPECT_EQ(ini.ReadBool("Values", c.key, true), c.flagFromTrue) << c.key;
    }
    // "true" is not a number: a bool written by hand so reads as the default.
    EXPECT_FALSE(ini.ReadBool("Values", "word", false));
    EXPECT_EQ(ini.ReadString("Values", "blanks", ""), "5");
    EXPECT_EQ(ini.ReadString("Values", "empty", "default"), "");
}

TEST_F(IniFileTest, NamesMatchWithoutCaseAndBoolsAreWrittenAsDigits)
{
    EXPECT_TRUE(ini.WriteBool("Toolbar", "Button3", false));
    EXPECT_TRUE(ini.WriteBool("TOOLBAR", "button4", true));
    EXPECT_EQ(ini.ReadString("toolbar", "BUTTON3", ""), "0");
    EXPECT_EQ(ini.ReadString("Toolbar", "Button4", ""), "1");
    EXPECT_FALSE(ini.ReadBool("toolbar", "button3", true));

    // Rewriting a key under another case replaces it rather than adding one.
    EXPECT_TRUE(ini.WriteString("toolbar", "BUTTON3", "1"));
    EXPECT_EQ(ini.ReadSection("Toolbar").size(), 2u);
}

TEST_F(IniFileTest, LongValuesAreCutAtACharacterBoundary)
{
    EXPECT_TRUE(ini.WriteString("S", "ascii", std::string(3000, 'a')));
    EXPECT_EQ(ini.ReadString("S", "ascii", ""), std::string(IniFile::kMaxValueLength, 'a'));
    // 2046 bytes, then a three-byte character that does not fit.
    EXPECT_TRUE(ini.WriteString("S", "wide", std::string(2046, 'b') + "快"));
    EXPECT_EQ(ini.ReadString("S", "wide", ""), std::string(2046, 'b'));
}

TEST_F(IniFileTest, WritesKeepForeignLinesAndOrder)
{
    WriteText("; kept comment\n[LOGIN]\nUSERID=op\n\n[SNTP]\nServer1=a\n");
    EXPECT_TRUE(ini.WriteString("LOGIN", "AutoLogin", "1"));
    EXPECT_TRUE(ini.WriteString("SNTP", "Server1", "b"));
    EXPECT_TRUE(ini.WriteString("DEVICE", "DefaultMircophoneSource", "hw:0"));
    EXPECT_EQ(ReadText(), "; kept comment\n[LOGIN]\nUSERID=op\nAutoLogin=1\n\n[SNTP]\nServer1=b\n\n"
                          "[DEVICE]\nDefaultMircophoneSource=hw:0\n");
    EXPECT_TRUE(ini.DeleteKey("login", "userid"));
    EXPECT_EQ(ini.ReadString("LOGIN", "USERID", "gone"), "gone");
    const auto login = ini.ReadSection("LOGIN");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0], std::make_pair(std::string("AutoLogin"), std::string("1")));
}

TEST_F(IniFileTest, KeysFromOutsideCannotBreakTheFile)
{
    const std::string keys[] = {"alarm\n[SYSTEM]\nLanguage=1.xml", "a=b.xml", "[x].xml", " padded ", "50%.xml",
                                "line\rend.xml"};
    for (const auto& key : keys)
        EXPECT_TRUE(ini.WriteBool("EARTHQUAKE_LIST", key, true)) << key;
    EXPECT_TRUE(ini.WriteInteger("SYSTEM", "Language", 2));

    for (const auto& key : keys)
        EXPECT_TRUE(ini.ReadBool("EARTHQUAKE_LIST", key, false)) << key;
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Language", 0), 2);
    const auto seen = ini.ReadSection("EARTHQUAKE_LIST");
    ASSERT_EQ(seen.size(), std::size(keys));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].first, keys[i]);
    EXPECT_FALSE(ini.ReadBool("EARTHQUAKE_LIST", "alarm", false));

    // Values and sections that would break the file are refused, and nothing changes.
    const std::string before = ReadText();
    EXPECT_FALSE(ini.WriteString("SYSTEM", "Language", "1\n[X]"));
    EXPECT_FALSE(ini.WriteString("A]B", "key", "v"));
    EXPECT_FALSE(ini.WriteString("SYSTEM", "", "v"));
    EXPECT_EQ(ReadText(), before);
}

TEST_F(IniFileTest, ConcurrentWritersLoseNoEntry)
{
    constexpr int kPerThread = 100;
    const auto writer = [&](const std::string& prefix) {
        IniFile own(ini.FilePath()); // a second object on the same file shares the writers' lock
        for (int i = 0; i < kPerThread; ++i)
            own.WriteInteger("EARTHQUAKE_LIST", prefix + std::to_string(i) + ".xml", 1);
    };
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    for (int i = 0; i < kPerThread; ++i)
        ini.ReadSection("EARTHQUAKE_LIST"); // a reader never sees a half-written file
    first.join();
    second.join();
    EXPECT_EQ(ini.ReadSection("EARTHQUAKE_LIST").size(), 2u * kPerThread);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}
