/*
 * Lists the host's IPv4 addresses in one walk over the getifaddrs list. Each text address goes
 * into a loopback list or another list, and the loopback list is appended last.
 */
#include "platform/HostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

namespace zelmora {

std::vector<std::string> GetHostIPv4Addresses()
{
    std::vector<std::string> others;
    std::vector<std::string> loopback;
    ifaddrs* list = nullptr;
    // If the interface list cannot be read, the result is empty rather than partial.
    if (getifaddrs(&list) != 0)
        return {};
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr)
            continue;
        auto& target = (ntohl(address->sin_addr.s_addr) >> 24) == 127 ? loopback : others;
        if (std::find(target.begin(), target.end(), text) == target.end())
            target.emplace_back(text);
    }
    freeifaddrs(list);
    others.insert(others.end(), loopback.begin(), loopback.end());
    return others;
}

} // namespace zelmora
