/*
 * Maps a schedule kind to the label used in the broadcast log: a language of 1 gives Traditional
 * Chinese, and any other value gives English.
 */
#include "schedule/PlanCodes.h"

namespace zelmora {

std::string PlanDisplayText(PlanKind kind, int language)
{
    const bool chinese = language == 1;
    switch (kind) {
    case PlanKind::One:
        return chinese ? "特定日排程" : "Fixed Date Schedule";
    case PlanKind::Day:
        return chinese ? "周排程" : "Weeky Schedule";
    case PlanKind::Monthy:
        return chinese ? "月排程" : "Monthy Schedule";
    case PlanKind::Today:
        return chinese ? "當日排程" : "Today Schedule";
    case PlanKind::Now:
        return chinese ? "立即執行排程" : "Immediately Schedule";
    case PlanKind::Earthquake:
        return chinese ? "地震警報" : "Earthquake warning";
    }
    // A value outside the listed kinds gets an empty label.
    return "";
}

} // namespace zelmora
