#pragma once

#include <array>
#include <cstdint>

namespace zelmora {

// The two-burst go-ahead tone: two bursts of 840 Hz of 100 ms each, each
// followed by 100 ms of silence.
constexpr int BEEP_TONE_ALAW_SIZE = 3200; // bytes of A-law at 8 kHz: 400 ms
constexpr int BEEP_TONE_PCM_SIZE = 6432;  // bytes of 16-bit PCM at 8 kHz: 402 ms

// The tone as A-law payload, for RTP to a dial-in caller.
extern const std::array<uint8_t, BEEP_TONE_ALAW_SIZE> BEEP_TONE_ALAW;
// The same tone as 16-bit PCM samples, for the console's own sound card when a
// console broadcast goes live (the connection tone); 2 ms more silence at the end.
extern const std::array<int16_t, BEEP_TONE_PCM_SIZE / 2> BEEP_TONE_PCM;

} // namespace zelmora
