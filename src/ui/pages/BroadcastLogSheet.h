#pragma once

#include "ui/pages/LogSheet.h"

class QFileDialog;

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
    // Shows the export's save-file dialog as ExportRecords set it up; "" when
    // the operator cancels. Tests answer it.
    virtual QString RunExportDialog(QFileDialog& dialog);

private:
    QString ChooseExportFile();
};

} // namespace zelmora
