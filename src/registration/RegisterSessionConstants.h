#pragma once

namespace zelmora {

// The registrar's pool: workers created at start-up, and the base of their
// SessionID (worker i has REGISTER_SESSION_ID_BASE + i). The console's table
// of workers has the same size.
inline constexpr int REGISTER_SESSION_COUNT = 100;
inline constexpr int REGISTER_SESSION_ID_BASE = 2000;
// REGISTERs that may wait for a worker when all are reserved: a few tens of
// milliseconds of work at full load, well inside a station's first
// retransmission (500 ms). Beyond it they are turned away.
inline constexpr int REGISTER_WAITING_LIMIT = 1000;

} // namespace zelmora
