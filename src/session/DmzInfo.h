#pragma once

#include <string>

namespace zelmora {

// The peer host that called in (a row of table DMZ); the values are the
// reset values.
struct DMZ_INFO {
    std::string HostAddr;
    int HostPort = 5060; // the INVITE's source port
    std::string HostName;
    std::string PromptMusic;
    std::string EndMusic;
    bool DefaultVolume = false; // DMZ.DefaultVolume is 'true': stations keep their own volume
    int Volume = 35;
};

} // namespace zelmora
