/*
 * Pins down the text helpers. StrToInt accepts only a whole decimal with an optional sign that
 * fits in 32 bits, and otherwise throws SipParseError quoting the input. The trim functions strip
 * blanks and line endings but no other bytes. Two quote-stripping rules are checked side by side.
 */
#include "sipstack/SipParseError.h"
#include "sipstack/SipText.h"

#include <gtest/gtest.h>

using namespace zelmora;

TEST(SipText, StrToIntIsStrict)
{
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("5060"), 5060);
    EXPECT_EQ(StrToInt("-12"), -12);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    // The minimum is written as -2147483647 - 1 so the expression stays an int; the literal
    // 2147483648 does not fit in one.
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    for (const char* bad : {"", "-", "+", " 1", "1 ", "1a", "0x10", "2147483648", "-2147483649",
                            "99999999999999999999999999"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const SipParseError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(SipText, TrimmingRemovesControlBytesOnly)
{
    EXPECT_EQ(TrimLeft("\r\n\t a b \x01"), "a b \x01");
    EXPECT_EQ(TrimRight("\x01 a b \r\n"), "\x01 a b");
    EXPECT_EQ(TrimLeft("\xc3\xa9"), "\xc3\xa9");
    EXPECT_EQ(LowerCase("TaG\xc3\x89"), "tag\xc3\x89");
    // Only one trailing CRLF pair is removed, and a lone LF is left as it is.
    EXPECT_EQ(DropFinalCrLf("a\r\n\r\n"), "a\r\n");
    EXPECT_EQ(DropFinalCrLf("a\n"), "a\n");
}

// The two quote rules differ exactly on a value with one quote, and on blanks.
TEST(SipText, QuoteRulesOfChallengesAndCredentials)
{
    struct Case {
        const char* value;
        const char* challenge;
        const char* credentials;
    };
    const Case cases[] = {
        {"\"realm\"", "realm", "realm"},
        {"\"auth", "\"auth", "auth"},
        {"auth-int\"", "auth-int\"", "auth-int"},
        {"\"", "", ""},
        {" \"a\" ", " \"a\" ", "a"},
        {"plain", "plain", "plain"},
        {"", "", ""},
    };
    // WithoutEnclosingQuotes strips only when the value both starts and ends with a quote (a lone
    // quote counts as both) and never trims. TrimmedWithoutQuotes trims blanks first and drops a
    // quote at either end on its own.
    for (const Case& c : cases) {
        EXPECT_EQ(WithoutEnclosingQuotes(c.value), c.challenge) << c.value;
        EXPECT_EQ(TrimmedWithoutQuotes(c.value), c.credentials) << c.value;
    }
}
