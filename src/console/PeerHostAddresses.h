#pragma once

// The addresses of the enabled peer hosts (table DMZ), as the receive routine
// asks about a new INVITE from a caller it does not otherwise know. The table
// is read again at most once every RefreshMs: a flood of INVITEs then costs no
// database read each, and a host added or enabled on its page is trusted
// within that time. A table that cannot be read names no host, as for the
// sessions' own look-up; the failure is handed to `reportFailure`, at most
// once every RefreshMs. The read goes through the database's kept
// connection: a new connection every RefreshMs would cost descriptors the
// program may not have to spare. Used by one thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace zelmora {

class ConfigDatabase;

class PeerHostAddresses {
public:
    static constexpr int64_t RefreshMs = 2000;

    PeerHostAddresses(ConfigDatabase& database, std::function<void(const std::string&)> reportFailure);

    bool Contains(const std::string& address);

private:
    void Read();

    ConfigDatabase& m_database;
    const std::function<void(const std::string&)> m_reportFailure;
    std::unordered_set<std::string> m_addresses;
    bool m_read = false;
    int64_t m_readAtMs = 0;
};

} // namespace zelmora
