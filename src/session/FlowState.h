#pragma once

namespace zelmora {

// Where a session's call stands (CallSession::Flow). The console's idle
// searches require FLOW_IDLE.
enum FLOW_STATE : int {
    FLOW_IDLE = 0,
    // Dial-in call from the PBX: the voice menu.
    FLOW_IVR_PASSWORD = 101,
    FLOW_IVR_TARGET = 102,
    FLOW_IVR_INVITING = 202,
    FLOW_IVR_BEEP = 203,
    FLOW_IVR_LIVE = 204,
    FLOW_IVR_END_MUSIC = 205,
    // Dial-in broadcast from a peer host or an ATA user.
    FLOW_P2P_INVITING = 301,
    FLOW_P2P_PROMPT_MUSIC = 302,
    FLOW_P2P_LIVE = 303,
    FLOW_P2P_END_MUSIC = 304,
    // Console microphone broadcast.
    FLOW_DIRECT_INVITING = 1100,
    FLOW_DIRECT_PROMPT_MUSIC = 1101,
    FLOW_DIRECT_LIVE = 1102,
    FLOW_DIRECT_END_MUSIC = 1103,
    // Schedule or earthquake-alarm broadcast.
    FLOW_PLAN_INVITING = 1200,
    FLOW_PLAN_PROMPT_MUSIC = 1201,
    FLOW_PLAN_PLAYING = 1202,
    FLOW_PLAN_END_MUSIC = 1203,
};

} // namespace zelmora
