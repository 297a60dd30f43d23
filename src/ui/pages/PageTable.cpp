#include "ui/pages/PageTable.h"

// The pages' headers, in table order; a page that is still a placeholder has none.
#include "ui/pages/LoginSheet.h"
// (EmptySheet)
#include "ui/pages/SysParameterSheet.h"
#include "ui/pages/SysUserInfoSheet.h"
#include "ui/pages/SystemLogsSheet.h"
#include "ui/pages/BroadcastLogSheet.h"
#include "ui/pages/MonitorSheet.h"
#include "ui/pages/StationMonitorSheet.h"
#include "ui/pages/DeviceListSheet.h"
#include "ui/pages/DeviceGroupSheet.h"
#include "ui/pages/GroupInfoSheet.h"
#include "ui/pages/PBXInfoSheet.h"
#include "ui/pages/P2PSheet.h"
#include "ui/pages/ATASheet.h"
#include "ui/pages/EqWarningSheet.h"
#include "ui/pages/NTPSheet.h"
#include "ui/pages/ToolsSheet.h"
#include "ui/pages/DirectBroadcastSheet.h"
#include "ui/pages/DirectBroadcastDeviceSheet.h"
#include "ui/pages/PlanSummarySheet.h"
#include "ui/pages/PlanMonthySheet.h"
#include "ui/pages/PlanDaySheet.h"
#include "ui/pages/PlanOneSheet.h"
#include "ui/pages/PlanTodaySheet.h"
#include "ui/pages/PlanNowSheet.h"
#include "ui/pages/StationSelectorheet.h"

namespace zelmora {

// One row a page. A page replaces nullptr by MakePage<ItsClass> in its own row and
// its "(Name)" line above by its include; the comment lines keep the rows apart.
std::vector<PageRow> StandardPageTable()
{
    return {
        // login, logout, automatic login, password change
        {"LoginSheet", MakePage<LoginSheet>, {"N21"}, {"N4", "spSkinSpeedButton10", "N59", "N9"}},
        // blank page after a login
        {"EmptySheet", nullptr, {}, {}},
        // system parameters; configuration export and import
        {"SysParameterSheet", MakePage<SysParameterSheet>, {"N5", "spSkinSpeedButton1"}, {"N40", "N41"}},
        // user accounts
        {"SysUserInfoSheet", MakePage<SysUserInfoSheet>, {"N10"}, {}},
        // system log
        {"SystemLogsSheet", MakePage<SystemLogsSheet>, {"N43"}, {}},
        // broadcast log
        {"BroadcastLogSheet", MakePage<BroadcastLogSheet>, {"N45"}, {}},
        // seat monitor
        {"MonitorSheet", MakePage<MonitorSheet>, {"N12"}, {}},
        // station monitor
        {"StationMonitorSheet", MakePage<StationMonitorSheet>, {"N36"}, {}},
        // station accounts
        {"DeviceListSheet", MakePage<DeviceListSheet>, {"N11"}, {}},
        // group members
        {"DeviceGroupSheet", MakePage<DeviceGroupSheet>, {"N14"}, {}},
        // group names
        {"GroupInfoSheet", MakePage<GroupInfoSheet>, {"N16"}, {}},
        // PBX extension and voice menu
        {"PBXInfoSheet", MakePage<PBXInfoSheet>, {"PBX1"}, {}},
        // peer hosts
        {"P2PSheet", MakePage<P2PSheet>, {"N37"}, {}},
        // ATA accounts
        {"ATASheet", MakePage<ATASheet>, {"ATA1"}, {}},
        // earthquake alarm
        {"EqWarningSheet", MakePage<EqWarningSheet>, {"N57"}, {}},
        // clock synchronisation
        {"NTPSheet", MakePage<NTPSheet>, {"N58"}, {}},
        // sound-file conversion
        {"ToolsSheet", MakePage<ToolsSheet>, {"N23"}, {}},
        // microphone broadcast to groups
        {"DirectBroadcastSheet", MakePage<DirectBroadcastSheet>, {"N15", "spSkinSpeedButton8"}, {}},
        // microphone broadcast to stations
        {"DirectBroadcastDeviceSheet", MakePage<DirectBroadcastDeviceSheet>, {"N20", "spSkinSpeedButton6"}, {}},
        // schedule overview
        {"PlanSummarySheet", MakePage<PlanSummarySheet>, {"N46"}, {}},
        // monthly schedules
        {"PlanMonthySheet", MakePage<PlanMonthySheet>, {"N28", "spSkinSpeedButton12"}, {}},
        // weekly schedules
        {"PlanDaySheet", MakePage<PlanDaySheet>, {"N18", "spSkinSpeedButton5"}, {}},
        // specific-date schedules
        {"PlanOneSheet", MakePage<PlanOneSheet>, {"N19", "spSkinSpeedButton3"}, {}},
        // today schedules
        {"PlanTodaySheet", MakePage<PlanTodaySheet>, {"N26", "spSkinSpeedButton11"}, {}},
        // run-now schedules
        {"PlanNowSheet", MakePage<PlanNowSheet>, {"N27", "spSkinSpeedButton7"}, {}},
        // group and station chooser of the schedule pages
        {"StationSelectorheet", MakePage<StationSelectorheet>, {}, {}},
    };
}

} // namespace zelmora
