#include "runtime/TextHelpers.h"

#include "platform/DebugTrace.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zelmora;

TEST(TextHelpers, GetFileLengthMeasuresRegularFilesOnly)
{
    const auto folder = std::filesystem::temp_directory_path() / "zelmora-length";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "empty").close();
    std::ofstream(folder / "five") << "12345";
    EXPECT_EQ(GetFileLength(""), -1);
    EXPECT_EQ(GetFileLength((folder / "missing").string()), -1);
    EXPECT_EQ(GetFileLength((folder / "empty").string()), 0);
    EXPECT_EQ(GetFileLength((folder / "five").string()), 5);
    EXPECT_EQ(GetFileLength(folder.string()), -1);
    std::filesystem::remove_all(folder);
}

TEST(TextHelpers, IsDigitString)
{
    for (const char* yes : {"", "0815"})
        EXPECT_TRUE(IsDigitString(yes)) << yes;
    for (const char* no : {"12a", " 12", "-1", "1\xb9"})
        EXPECT_FALSE(IsDigitString(no)) << no;
}

TEST(TextHelpers, RemoveAndReplace)
{
    EXPECT_EQ(RemoveAngleBrackets("<sip:1001@hostA>"), "sip:1001@hostA");
    EXPECT_EQ(RemoveString("aabb", "ab"), "");
    EXPECT_EQ(RemoveString("x;rport;y", ";rport"), "x;y");
    EXPECT_EQ(RemoveString("abc", ""), "abc");
    EXPECT_EQ(RemoveString("", "ab"), "");

    EXPECT_EQ(ReplaceString("a\r\nb\r\n", "\r\n", ","), "a,b,");
    EXPECT_EQ(ReplaceString("a,b", ",", "\r\n"), "a\r\nb");
    EXPECT_EQ(ReplaceString("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceString("abc", "b", ""), "abc");
    EXPECT_EQ(ReplaceString("abc", "", "x"), "abc");
    // A replacement holding the pattern is one left-to-right pass, and ends.
    EXPECT_EQ(ReplaceString("a", "a", "aa"), "aa");
    EXPECT_EQ(ReplaceString("a,b,", ",", ",,"), "a,,b,,");
}

TEST(TextHelpers, HexWriters)
{
    const uint8_t bytes[] = {0x00, 0x9F, 0xFF};
    EXPECT_EQ(BinToHex(bytes, 3), "009fff");
    EXPECT_EQ(BinToHex(bytes, 0), "");

    uint8_t digest[16];
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest("", 0, digest, &length, EVP_md5(), nullptr), 1);
    EXPECT_EQ(CvtHex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(TextHelpers, EventLineFields)
{
    EXPECT_EQ(PadEventField(""), std::string(15, ' '));
    EXPECT_EQ(PadEventField("CONNECTED"), "CONNECTED      ");
    EXPECT_EQ(PadEventField("192.168.100.200"), "192.168.100.200");
    EXPECT_EQ(PadEventField("a text of twenty"), "a text of twenty");
    EXPECT_EQ(SeatText(3), "Seat:0003");
    EXPECT_EQ(SeatText(12345), "Seat:12345");
}

TEST(TextHelpers, AddressHelpers)
{
    EXPECT_EQ(GetUriInBrackets("  <sip:1001@hostA:5060>;tag=7  "), "sip:1001@hostA:5060");
    EXPECT_EQ(GetUriInBrackets("<sip:x"), "");
    EXPECT_EQ(GetUriInBrackets("sip:x"), "sip:x");

    EXPECT_EQ(GetTagValue("From: <sip:1001@h>;tag=5a1;x=1"), "5a1");
    EXPECT_EQ(GetTagValue("From: <sip:1001@h>"), "");
    EXPECT_EQ(GetTagValue("To: <sip:a@h;tag=9>"), "9>");

    const struct {
        const char* uri;
        const char* host;
    } hosts[] = {
        {"<sip:1001@hostA:5060>", "hostA"},
        {"1001@hostA", "hostA"},
        {"sip:hostA", "hostA"},
        {"sip:1001@hostA;transport=udp", "hostA"},
        {"sip:192.168.1.5:5060;transport=udp", "192.168.1.5"},
        {"<sip:x", ""},
        {"", ""},
    };
    for (const auto& c : hosts)
        EXPECT_EQ(GetHostFromUri(c.uri), c.host) << c.uri;
}

TEST(TextHelpers, LeftRightAndTrim)
{
    EXPECT_EQ(RightString("abc", 2), "bc");
    EXPECT_EQ(RightString("abc", 3), "abc");
    EXPECT_EQ(RightString("abc", 4), "");
    EXPECT_EQ(RightString("abc", 0), "");
    EXPECT_EQ(RightString("abc", -1), "");
    EXPECT_EQ(LeftString("abc", 2), "ab");
    EXPECT_EQ(LeftString("abc", 4), "");
    EXPECT_EQ(TrimText(" \t\r\nab c\x01 "), "ab c");
    EXPECT_EQ(TrimText("  "), "");
}

TEST(TextHelpers, OutputDebugTraceShape)
{
    std::string captured;
    auto previous = SetDebugOutputSink([&](const std::string& text) { captured += text; });
    OutputDebugTrace("2026/3/5 07:08:09", "UdpStack::Open", 57, "bind failed");
    SetDebugOutputSink(previous);
    EXPECT_EQ(captured, "2026/3/5 07:08:09 fn:UdpStack::Open LN:57 bind failed");
}
