#pragma once

namespace zelmora {

// Asks for real-time (SCHED_FIFO) scheduling of the calling thread, for the
// few threads that pace media. Best effort: without the privilege the thread
// keeps its normal priority and the call returns false.
bool RequestRealTimePriority();

} // namespace zelmora
