#include "sipstack/SipHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string_view>

namespace zelmora {
namespace {

// The limits of a name in the DNS (RFC 1035 2.3.4), which a host name must pass.
constexpr size_t kLongestHostName = 253;
constexpr size_t kLongestLabel = 63;

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiLetterOrDigit(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

// domainlabel = alphanum / alphanum *( alphanum / "-" ) alphanum
bool IsDomainLabel(std::string_view label)
{
    if (label.empty() || label.size() > kLongestLabel || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(), [](char c) { return IsAsciiLetterOrDigit(c) || c == '-'; });
}

// hostname = *( domainlabel "." ) toplabel [ "." ], where a toplabel is a
// domainlabel that begins with a letter: that keeps "10.0.0" from being a name.
bool IsHostName(std::string_view name)
{
    if (name.size() > kLongestHostName)
        return false;
    if (name.ends_with('.'))
        name.remove_suffix(1);
    for (size_t start = 0;;) {
        const size_t dot = name.find('.', start);
        const std::string_view label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!IsDomainLabel(label))
            return false;
        if (dot == std::string_view::npos)
            return IsAsciiLetter(label.front());
        start = dot + 1;
    }
}

bool IsIPv4Address(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// IPv6reference = "[" IPv6address "]"
bool IsIPv6Reference(const std::string& text)
{
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    in6_addr address{};
    return inet_pton(AF_INET6, text.substr(1, text.size() - 2).c_str(), &address) == 1;
}

} // namespace

bool IsSipHost(const std::string& host)
{
    return IsIPv4Address(host) || IsIPv6Reference(host) || IsHostName(host);
}

} // namespace zelmora
