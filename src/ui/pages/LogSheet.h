#pragma once

#include "console/pages/LogPageModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/ControlTexts.h"

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QTableWidget;

namespace zelmora {

// What the system log page and the broadcast log page share: a group box
// with the log's grid, filled from the table on every show, refresh and
// delete, and a row of buttons under it. The grid's header is the title row;
// the operator selects one contiguous range of whole rows.
class LogSheet : public ConsolePage {
    Q_OBJECT

public:
    void PageShow() override { FillPage(); }
    void SetLanguageTexts(int language) override;

    QTableWidget* Grid() const { return m_grid; }
    // Refresh: the page is filled again from the table.
    void FillPage();
    // Delete: the selected rows after a Yes, then the page anew.
    void DeleteSelectedRows();

protected:
    LogSheet(PageHost& host, QWidget* parent, const LogTableLayout& layout, const char* groupBoxName,
             const char* gridName, const std::vector<ControlText>& texts);

    QPushButton* AddButton(const char* objectName);
    const LogPageModel& Model() const { return m_model; }

private:
    LogPageModel m_model;
    const std::vector<ControlText>& m_texts;
    QGroupBox* m_groupBox;
    QTableWidget* m_grid;
    QHBoxLayout* m_buttons;
};

} // namespace zelmora
