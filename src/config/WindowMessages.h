#pragma once

namespace zelmora {

// The window messages that the main window handles, by number. Engine
// threads post them through ConsoleServices::PostWindowMessage; the window
// handles them later on its own thread.
inline constexpr int WM_SYSTEM_START = 1026;
inline constexpr int WM_GROUP_BROADCAST_FAILED = 1027;
inline constexpr int WM_GROUP_BROADCAST_DISCONNECTED = 1028;
inline constexpr int WM_GROUP_BROADCAST_CONNECTED = 1029;
inline constexpr int WM_DEVICE_BROADCAST_FAILED = 1030;
inline constexpr int WM_DEVICE_BROADCAST_DISCONNECTED = 1031;
inline constexpr int WM_DEVICE_BROADCAST_CONNECTED = 1032;
inline constexpr int WM_REFRESH_DEVICE_VIEW = 1038;

// The seat of a message that no call session posted.
inline constexpr int kNoSeat = -1;

} // namespace zelmora
