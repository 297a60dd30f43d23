#include "console/CallerSeatLimits.h"

#include "runtime/ZoneTimeData.h"

namespace zelmora {

CallerSeatLimits::CallerSeatLimits(const ZoneTimeData& clock, size_t capacity)
    : m_clock(clock), m_penalties(capacity), m_proofs(capacity), m_seatClaims(capacity)
{
}

bool CallerSeatLimits::MayTakeSeat(const std::string& address, const std::string& callID,
                                   const std::string& fromTag, const SeatHeld& seatHeld)
{
    const std::lock_guard guard(m_lock);
    const int64_t now = ForgetExpiredLocked();
    if (m_penalties.Find(address) != nullptr)
        return false;
    if (m_proofs.Find(address) == nullptr) {
        const SeatClaim* claim = m_seatClaims.Find(address);
        if (claim != nullptr && seatHeld(claim->callID, claim->fromTag))
            return false;
    }
    // A proved address's seats are recorded too: when its proof ends, the
    // last one it took still counts.
    m_seatClaims.Put(address, {callID, fromTag}, now);
    return true;
}

// A wrong password also ends a proof: whoever sends it from that address
// is not to hold seats on the strength of another's login.
void CallerSeatLimits::PasswordChecked(const std::string& address, bool proved)
{
    const std::lock_guard guard(m_lock);
    const int64_t now = ForgetExpiredLocked();
    if (proved) {
        m_penalties.Erase(address);
        m_proofs.Put(address, true, now);
    } else {
        m_proofs.Erase(address);
        m_penalties.Put(address, true, now);
    }
}

size_t CallerSeatLimits::GetCount()
{
    const std::lock_guard guard(m_lock);
    return m_penalties.GetCount() + m_proofs.GetCount() + m_seatClaims.GetCount();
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
