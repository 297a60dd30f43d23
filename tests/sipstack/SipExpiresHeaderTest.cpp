/*
 * Checks how SipExpiresHeader reads an Expires line into a signed seconds count, how GetText
 * reports a value of -1, and that a failed Parse leaves the value at -1. Each case in the first
 * and last tests builds a fresh header. The middle test reuses one object across Parse and Clear
 * calls.
 */
#include "sipstack/SipExpiresHeader.h"
#include "sipstack/SipParseError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelmora;

TEST(SipExpiresHeader, ReadsTheSeconds)
{
    struct Case {
        std::string line;
        int32_t value;
    };
    // The header name matches in any case, with or without blanks around the colon. Blanks inside
    // the number are removed, so "36 00" reads as 3600. A bare number with no name is accepted,
    // and negative values are kept.
    for (const Case& c : std::vector<Case>{{"Expires: 3600\r\n", 3600},
                                           {"expires:3600", 3600},
                                           {"EXPIRES : 60\n", 60},
                                           {"Expires: 36 00", 3600},
                                           {"Expires:\t0\r", 0},
                                           {"Expires: -20", -20},
                                           {"120", 120}}) {
        SipExpiresHeader expires;
        expires.Parse(c.line);
        EXPECT_EQ(expires.GetValue(), c.value) << c.line;
    }
}

TEST(SipExpiresHeader, TextIsEmptyWhileAbsent)
{
    SipExpiresHeader expires;
    EXPECT_EQ(expires.GetValue(), -1);
    EXPECT_EQ(expires.GetText(), "");
    expires.Parse("Expires: 3600");
    EXPECT_EQ(expires.GetText(), "3600");
    expires.Parse("Expires: -1"); // cannot be told from an absent header
    EXPECT_EQ(expires.GetText(), "");
    expires.Parse("Expires: 1800");
    expires.Clear();
    EXPECT_EQ(expires.GetValue(), -1);
}

TEST(SipExpiresHeader, UnreadableValuesKeepTheValue)
{
    for (const std::string& line : {"Expires:", "Expires: abc", "Expires: Thu, 01 Dec 1994 16:00:00 GMT",
                                    "Min-Expires: 60", "Expires: 2147483648"}) {
        SipExpiresHeader expires;
        // These lines have no digits, hold a date, name another header, or overflow a 32-bit int
        // (2147483648 is one past its maximum), so Parse throws and GetValue stays at -1.
        EXPECT_THROW(expires.Parse(line), SipParseError) << line;
        EXPECT_EQ(expires.GetValue(), -1) << line;
    }
}
