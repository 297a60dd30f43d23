/*
 * Sweeps the nonce cache on a LoopThread every TickMs; a pass that throws is traced to the
 * debugger output with ExecuteReportLine.
 */
#include "sipstack/NonceKeyTimerThread.h"

#include "platform/DateTimeText.h"
#include "runtime/TextHelpers.h"
#include "sipstack/NonceKeyCache.h"

namespace zelmora {

NonceKeyTimerThread::NonceKeyTimerThread(NonceKeyCache& nonceCache) : LoopThread(TickMs), NonceCache(nonceCache) {}

NonceKeyTimerThread::~NonceKeyTimerThread()
{
    // Stopped here, while NonceCache is still referenced.
    Stop();
}

void NonceKeyTimerThread::RunPass()
{
    NonceCache.PubKeyTimeOut();
}

void NonceKeyTimerThread::OnPassException(const std::exception& error)
{
    OutputDebugTrace(ReportTimeText(), "NonceKeyTimerThread::Execute", ExecuteReportLine, error.what());
}

} // namespace zelmora
