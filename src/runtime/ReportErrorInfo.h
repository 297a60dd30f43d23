/*
 * Error reporter settings: file prefix "Err_", UDP local port 4.
 */
#pragma once

#include "runtime/ReportInfo.h"

namespace zelmora {

class ReportErrorInfo : public ReportInfo {
public:
    ReportErrorInfo() : ReportInfo("Err_", 4) {}
};

} // namespace zelmora
