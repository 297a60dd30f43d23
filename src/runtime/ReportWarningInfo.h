/*
 * Warning reporter settings: file prefix "Wrn_", UDP local port 6.
 */
#pragma once

#include "runtime/ReportInfo.h"

namespace zelmora {

class ReportWarningInfo : public ReportInfo {
public:
    ReportWarningInfo() : ReportInfo("Wrn_", 6) {}
};

} // namespace zelmora
