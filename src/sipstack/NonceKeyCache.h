#pragma once

// The nonces that the server has handed out in its digest challenges (401 to
// a REGISTER, 407 to an INVITE), each with the address of the peer it went
// to. A peer's credentials are checked only when their nonce was issued to
// that peer's address and is still fresh: the sweeper removes every nonce five
// seconds after it was issued. A nonce is not used up by a check, so a
// retransmitted request still passes.
//
// One cache serves every call session, registrar worker and the sweeper; one
// lock guards it. Failures are reported after the lock is released.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora {

class ReportErrorThread;
class ZoneTimeData;

class NonceKeyCache {
public:
    static constexpr int64_t NonceLifeSeconds = 5;
    static constexpr int AddPubKeyReportLine = 43;
    static constexpr int PubKeyTimeOutReportLine = 73;
    static constexpr int FindPubKeyReportLine = 94;

    // `errorReporter` may be null: failures are then silent.
    NonceKeyCache(const ZoneTimeData& zoneTime, ReportErrorThread* errorReporter);
    NonceKeyCache(const NonceKeyCache&) = delete;
    NonceKeyCache& operator=(const NonceKeyCache&) = delete;

    // Records a nonce issued to a peer address (dotted IPv4, no port) at the
    // clock's current second; issuing it again starts its life again. Call it
    // before the challenge goes out, so the answer can never arrive first.
    void AddPubKey(const std::string& nonce, const std::string& address);
    // True when the nonce (in any letter case) was issued to this address and
    // has not been swept yet.
    bool FindPubKey(const std::string& nonce, const std::string& address);
    // Removes every nonce issued NonceLifeSeconds or more ago; the sweeper's work.
    void PubKeyTimeOut();

private:
    struct Entry {
        std::string key; // lower-case nonce, "--", address
        int64_t issuedSeconds;
    };

    void ReportFailure(const char* function, int line, const std::exception& error);

    std::vector<Entry> KeyList; // in order of issue
    std::mutex Lock;
    ReportErrorThread* const ErrorReporter;
    const ZoneTimeData& ZoneTime;
};

} // namespace zelmora
