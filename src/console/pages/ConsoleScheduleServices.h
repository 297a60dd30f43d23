/*
 * Declares the ScheduleEditorServices implementation that forwards each service to a ConsoleCore
 * held by reference, so the core must outlive this object.
 */
#pragma once

#include "console/pages/ScheduleEditorServices.h"

namespace zelmora {

class ConsoleCore;

// The schedule pages' services over the console core.
class ConsoleScheduleServices : public ScheduleEditorServices {
public:
    explicit ConsoleScheduleServices(ConsoleCore& core) : m_core(core) {}

    ConfigDatabase& Database() override;
    void WriteSystemLog(const std::string& text) override;
    std::chrono::system_clock::time_point Now() const override;
    std::vector<std::string> CaptureDevices() override;
    std::vector<RunningPlan> RunningPlans() override;
    void DisconnectSession(int seat) override;

private:
    ConsoleCore& m_core;
};

} // namespace zelmora
