#include "console/CallerSeatLimits.h"

#include "runtime/ZoneTimeData.h"

namespace zelmora {

CallerSeatLimits::CallerSeatLimits(const ZoneTimeData& clock, size_t capacity)
    : m_clock(clock), m_penalties(capacity), m_proofs(capacity), m_seatClaims(capacity)
{
}

namespace {

std::string AddressAndPort(const std::string& address, int port)
{
    return address + ":" + std::to_string(port);
}

} // namespace

// A proved line's calls are not counted as the address's one seat: another
// line of the gateway, not yet proved, may log in while they last.
bool CallerSeatLimits::MayTakeSeat(const std::string& address, int port, const std::string& callID,
                                   const std::string& fromTag, const SeatHeld& seatHeld)
{
    const std::lock_guard guard(m_lock);
    const int64_t now = ForgetExpiredLocked();
    if (m_proofs.Find(AddressAndPort(address, port)) != nullptr)
        return true;
    if (m_penalties.Find(address) != nullptr)
        return false;
    const uint64_t* claim = m_seatClaims.Find(address);
    if (claim != nullptr && seatHeld(*claim))
        return false;
    m_seatClaims.Put(address, CallDigest(callID, fromTag), now);
    return true;
}

// A wrong password also ends the proof of its port: whoever sends it from
// there is not to hold seats on the strength of another's login. The
// penalty it starts keeps the address's other ports from seats, never a
// proved one; an accepted login leaves that penalty running, as it was
// earned by the address's other callers.
void CallerSeatLimits::PasswordChecked(const std::string& address, int port, bool proved)
{
    const std::lock_guard guard(m_lock);
    const int64_t now = ForgetExpiredLocked();
    if (proved) {
        m_proofs.Put(AddressAndPort(address, port), true, now);
    } else {
        m_proofs.Erase(AddressAndPort(address, port));
        m_penalties.Put(address, true, now);
    }
}

size_t CallerSeatLimits::GetCount()
{
    const std::lock_guard guard(m_lock);
    return m_penalties.GetCount() + m_proofs.GetCount() + m_seatClaims.GetCount();
}

// Each value hashed on its own, so that no split of one text into Call-ID
// and tag stands for another.
uint64_t CallerSeatLimits::CallDigest(const std::string& callID, const std::string& fromTag)
{
    const uint64_t callHash = std::hash<std::string>{}(callID);
    const uint64_t tagHash = std::hash<std::string>{}(fromTag);
    return callHash ^ (tagHash + 0x9e3779b97f4a7c15ULL + (callHash << 6) + (callHash >> 2));
}

int64_t CallerSeatLimits::ForgetExpiredLocked()
{
    // Read under the lock, so that every table stays in the order of its times.
    const int64_t now = m_clock.GetMilliseconds();
    m_penalties.ForgetPutBefore(now - PenaltyMs + 1);
    m_proofs.ForgetPutBefore(now - ProofLifeMs + 1);
    return now;
}

} // namespace zelmora
