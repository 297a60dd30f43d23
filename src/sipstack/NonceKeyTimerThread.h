#pragma once

// The sweeper of the digest nonce cache: every two seconds it removes the
// nonces whose life, and the time an expired nonce is kept, are over.

#include "platform/LoopThread.h"

namespace zelmora {

class NonceKeyCache;

class NonceKeyTimerThread final : public LoopThread {
public:
    static constexpr int TickMs = 2000;
    static constexpr int ExecuteReportLine = 46;

    explicit NonceKeyTimerThread(NonceKeyCache& nonceCache);
    ~NonceKeyTimerThread() override;

protected:
    void RunPass() override;
    // Written to the debugger output; the sweeping goes on.
    void OnPassException(const std::exception& error) override;

private:
    NonceKeyCache& NonceCache;
};

} // namespace zelmora
