#pragma once

#include "ui/pages/LogSheet.h"

namespace zelmora {

// The broadcast log page: one row per broadcast, with refresh, CSV export and delete.
class BroadcastLogSheet : public LogSheet {
    Q_OBJECT

public:
    BroadcastLogSheet(PageHost& host, QWidget* parent);

    static const std::vector<ControlText>& Texts();
    // Export: the rows as shown, into a CSV file the operator names.
    void ExportRecords();

protected:
    // The save-file dialog; "" when the operator cancels. Tests answer it.
    virtual QString ChooseExportFile();
};

} // namespace zelmora
