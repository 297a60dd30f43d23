#pragma once

// The seats of callers that the receive routine cannot trust by their
// address alone: neither the PBX nor an enabled peer host, but presenting a
// nonce that this server issued to their address. Such a nonce is free for
// the asking, so it proves nothing: until a session has checked the
// caller's password, an address holds at most one seat at a time, and after
// a wrong password its INVITEs are challenged without a seat for
// PenaltyMs. An address and port whose password a session has accepted (a
// line of a gateway) holds as many seats as it calls for, for ProofLifeMs
// after its last accepted login, penalty or not: whoever else sends from
// that address, from another port, is a caller that has not logged in and
// cannot lock the line out with wrong passwords. A wrong password from the
// proved port itself ends its proof.
//
// Every table holds at most `capacity` entries and forgets the oldest
// first; a penalty and a proof are forgotten when their time is over. An
// entry forgotten early is merely limited again, or served one seat. A
// claim keeps its call by a 64-bit digest of the Call-ID and From tag, so
// each entry has one size however long the values a stranger sends.
//
// The receive thread asks, the session threads tell: one lock guards it.

#include "console/RecentAddresses.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace zelmora {

class ZoneTimeData;

class CallerSeatLimits {
public:
    static constexpr int64_t PenaltyMs = 10'000;
    static constexpr int64_t ProofLifeMs = 3'600'000;
    static constexpr size_t DefaultCapacity = 10'000;

    // Whether the call of the digest (CallDigest) still holds the seat it was given.
    using SeatHeld = std::function<bool(uint64_t callDigest)>;

    explicit CallerSeatLimits(const ZoneTimeData& clock, size_t capacity = DefaultCapacity);

    // Whether the new call (Call-ID, From tag) from the address and port may
    // take a seat; when it may and the port is not proved, the address is
    // recorded as holding it. `seatHeld` is asked about the call the address
    // was given a seat for last, under this object's lock.
    bool MayTakeSeat(const std::string& address, int port, const std::string& callID, const std::string& fromTag,
                     const SeatHeld& seatHeld);
    // A session's verdict on the password of a caller at the address and port.
    void PasswordChecked(const std::string& address, int port, bool proved);

    // Entries kept in all tables together.
    size_t GetCount();

    // The digest by which a claim knows its call. Two calls share one only
    // by chance, and then the claim is merely taken as held.
    static uint64_t CallDigest(const std::string& callID, const std::string& fromTag);

private:

    // Call with the lock held: forgets the penalties and proofs whose time is over.
    int64_t ForgetExpiredLocked();

    const ZoneTimeData& m_clock;
    std::mutex m_lock;
    RecentAddresses<bool> m_penalties;         // by address
    RecentAddresses<bool> m_proofs;            // by address and port
    RecentAddresses<uint64_t> m_seatClaims;    // by address: the digest of its call
};

} // namespace zelmora
