#pragma once

#include "console/pages/ScheduleEditorServices.h"
#include "support/LocalTime.h"

#include <string>
#include <vector>

namespace zelmora::test {

// The schedule pages' services over a test database: the log lines and the
// disconnected seats are written down, the clock and the sessions are set.
class FakeScheduleServices : public ScheduleEditorServices {
public:
    explicit FakeScheduleServices(ConfigDatabase& database) : m_database(database) {}

    ConfigDatabase& Database() override { return m_database; }
    void WriteSystemLog(const std::string& text) override { logLines.push_back(text); }
    std::chrono::system_clock::time_point Now() const override { return now; }
    std::vector<std::string> CaptureDevices() override { return captureDevices; }
    std::vector<RunningPlan> RunningPlans() override { return running; }
    void DisconnectSession(int seat) override { disconnected.push_back(seat); }

    std::chrono::system_clock::time_point now = LocalTime(2026, 12, 14, 9, 30, 15);
    std::vector<std::string> captureDevices{"default", "hw:CARD=PCH,DEV=0"};
    std::vector<RunningPlan> running;
    std::vector<std::string> logLines;
    std::vector<int> disconnected;

private:
    ConfigDatabase& m_database;
};

} // namespace zelmora::test
