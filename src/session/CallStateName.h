#pragma once

namespace zelmora {

// The name of a CALL_STATE value as the session's log lines show it
// ("IDLE" .. "REGISTING"); "" for a value outside 0 .. 13.
const char* CallStateName(int state);

} // namespace zelmora
