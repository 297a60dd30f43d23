#pragma once

#include "console/pages/ConsoleScheduleServices.h"
#include "console/pages/PlanSummaryModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/ControlTexts.h"

class QTableWidget;

namespace zelmora {

// The schedule overview: a read-only grid of the schedules still to come and
// those playing now, rebuilt on every show and on Refresh.
class PlanSummarySheet : public ConsolePage {
    Q_OBJECT

public:
    PlanSummarySheet(PageHost& host, QWidget* parent);

    void PageShow() override { Refresh(); }
    void SetLanguageTexts(int language) override;

    void Refresh();

private:
    void ShowTitles(int language);

    ConsoleScheduleServices m_services;
    PlanSummaryModel m_model;
    QTableWidget* m_grid;
};

} // namespace zelmora
