/*
 * Keeps the set of enabled peer-host addresses and refills it from the DMZ table when Contains
 * finds it unread or older than RefreshMs.
 */
#include "console/PeerHostAddresses.h"

#include "config/ConfigDatabase.h"
#include "platform/TickCount.h"

namespace zelmora {

PeerHostAddresses::PeerHostAddresses(ConfigDatabase& database, std::function<void(const std::string&)> reportFailure)
    : m_database(database), m_reportFailure(std::move(reportFailure))
{
}

bool PeerHostAddresses::Contains(const std::string& address)
{
    const int64_t nowMs = MonotonicMicroseconds() / 1000;
    if (!m_read || nowMs - m_readAtMs >= RefreshMs) {
        // The time is stamped before reading, so a failed read also waits out RefreshMs before the
        // next try.
        m_read = true;
        m_readAtMs = nowMs;
        Read();
    }
    return m_addresses.contains(address);
}

void PeerHostAddresses::Read()
{
    // The set is emptied before the query and again on failure, so rows read before a mid-query
    // error name no host.
    m_addresses.clear();
    try {
        for (const DatabaseRow& row : m_database.GetKeptConnection().Query("select HostAddr FROM DMZ WHERE UseState='true'"))
            m_addresses.insert(row.Text(0));
    } catch (const std::exception& error) {
        m_addresses.clear();
        m_reportFailure(error.what());
    }
}

} // namespace zelmora
