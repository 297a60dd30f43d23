#pragma once

#include <string>

namespace zelmora {

// Identity and addresses of one leg, filled from the station's DeviceLists
// row when a station leg is set up.
struct UaInfo {
    std::string UserInfo;    // names the leg in log lines and keys the station sound list
    std::string CustomerNO;  // the station's account
    std::string DisplayName; // the row's UserName, or the account when that is empty
    std::string MediaAddr;   // RecvAddr, or HostInfo when RecvAddr is empty
    int MediaPort = 0;       // RecvPort, or HostPort when RecvAddr is empty
    std::string HostAddr;    // HostInfo when RecvAddr is set, else empty
    int HostPort = 0;        // HostPort when RecvAddr is set, else 0
};

} // namespace zelmora
