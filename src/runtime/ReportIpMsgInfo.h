/*
 * IP-message reporter settings: file prefix "IP_", UDP local port 10.
 */
#pragma once

#include "runtime/ReportInfo.h"

namespace zelmora {

class ReportIpMsgInfo : public ReportInfo {
public:
    ReportIpMsgInfo() : ReportInfo("IP_", 10) {}
};

} // namespace zelmora
