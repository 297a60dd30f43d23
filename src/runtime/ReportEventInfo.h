/*
 * Event reporter settings: file prefix "Evn_", UDP local port 8.
 */
#pragma once

#include "runtime/ReportInfo.h"

namespace zelmora {

class ReportEventInfo : public ReportInfo {
public:
    ReportEventInfo() : ReportInfo("Evn_", 8) {}
};

} // namespace zelmora
