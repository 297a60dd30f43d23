#pragma once

#include "schedule/PlanCodes.h"

#include <string>

namespace zelmora {

// A page that opens the group and station chooser and takes its choice back.
class TargetChooserClient {
public:
    virtual ~TargetChooserClient() = default;
    // The chooser's confirmation: the chosen IDs and their names, both comma lists.
    virtual void TakeChosenTargets(TargetType type, const std::string& ids, const std::string& names) = 0;
};

} // namespace zelmora
