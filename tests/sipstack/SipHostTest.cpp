/*
 * Table-tests IsSipHost against dotted IPv4 addresses, bracketed IPv6 references and DNS names,
 * each paired with near misses that must be rejected. LongHostName builds names exactly at and one
 * past the limit the cases pin down. A 253-character name passes and a 254-character one fails,
 * and a 63-letter label passes while a 64-letter one fails.
 */
#include "sipstack/SipHost.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelmora;

namespace {

// A name of `length` characters: labels of 63 letters joined by dots.
std::string LongHostName(size_t length)
{
    std::string name;
    // A dot falls wherever size % 64 == 63, so each label holds 63 letters. For length 253 that
    // gives three full labels and a 61-letter tail.
    while (name.size() < length)
        name += (name.size() % 64 == 63) ? '.' : 'a';
    // When the length ends right after a separator, the name would end in a dot. The last
    // character is turned back into a letter so the name keeps its full length without a trailing
    // dot.
    if (name.back() == '.')
        name.back() = 'a';
    return name;
}

} // namespace

TEST(SipHost, AddressesAndNamesAreHostsAndTheirLookAlikesAreNot)
{
    struct Case {
        std::string host;
        bool isHost;
    };
    const Case cases[] = {
        {"10.0.0.9", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"[2001:db8::1]", true},
        {"[::1]", true},
        {"[::ffff:10.0.0.9]", true},
        {"[FE80::A:b]", true},
        {"localhost", true},
        {"desk7", true},
        {"desk-7.example.com", true},
        {"Desk7.Example.COM.", true},
        {"7desk.example.com", true},
        {"a", true},
        {"x1.y", true},
        {LongHostName(253), true},
        {std::string(63, 'a') + ".example", true},

        {"", false},
        {"[", false},
        {"[]", false},
        {"[::1", false},
        {"::1", false},
        {"[10.0.0.9]", false},
        {"[2001:db8::1]x", false},
        {"[2001:db8::1%eth0]", false},
        {"bad_host", false},
        {"a..b", false},
        {".example.com", false},
        {"example..", false},
        {".", false},
        {"-desk.example.com", false},
        {"desk-.example.com", false},
        {"desk.example.-com", false},
        {"example.7com", false},
        {"10.0.0", false},
        {"10.0.0.9.", false},
        {"999.1.1.1", false},
        {"10.0.0.256", false},
        {"10.0.0.9 ", false},
        {"desk 7", false},
        {"d\xc3\xa9sk", false},
        {"*", false},
        {LongHostName(254), false},
        {std::string(64, 'a') + ".example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSipHost(c.host), c.isHost) << "'" << c.host << "' (" << c.host.size() << " characters)";
}
