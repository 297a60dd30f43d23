/*
 * Shows the broadcast log page on top of LogSheet, which receives the log kind, the group box and
 * grid names and the texts. The constructor adds three buttons: Refresh refills the page, Export
 * writes the rows to CSV, Delete removes the selected rows. Export checks for records, asks for a
 * file through an overridable dialog step, lets the model write it and reports the result.
 */
#include "ui/pages/BroadcastLogSheet.h"

#include "ui/FileChooser.h"
#include "ui/pages/PageHost.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace zelmora {

// Public and static so the same table reaches the LogSheet base and can be checked without
// building a page.
const std::vector<ControlText>& BroadcastLogSheet::Texts()
{
    static const std::vector<ControlText> texts = {
        {"spSkinGroupBox46", {"Broadcast Record", "廣播紀錄"}},
        {"spSkinButton65", {"Refresh", "更新資料"}},
        {"spSkinButton66", {"Export Record", "匯出紀錄"}},
        {"spSkinButton75", {"Delete Record", "清除紀錄"}},
    };
    return texts;
}

BroadcastLogSheet::BroadcastLogSheet(PageHost& host, QWidget* parent)
    : LogSheet(host, parent, LogPageModel::kBroadcastLog, "spSkinGroupBox46", "spSkinStringGrid12", Texts())
{
    // Each button is made by its objectName; the two LogSheet slots refill the page and delete the
    // selected rows.
    connect(AddButton("spSkinButton65"), &QPushButton::clicked, this, &LogSheet::FillPage);
    connect(AddButton("spSkinButton66"), &QPushButton::clicked, this, &BroadcastLogSheet::ExportRecords);
    connect(AddButton("spSkinButton75"), &QPushButton::clicked, this, &LogSheet::DeleteSelectedRows);
}

QString BroadcastLogSheet::ChooseExportFile()
{
    // The operator's home folder, as the configuration export: without a
    // folder the dialog opens in the last one visited, at first the working
    // folder, which is the program's own and can hold no export.
    QFileDialog dialog(this, QString(), QDir::homePath(), "CSV files (*.csv)");
    FileChooser::Prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension is saved with ".csv", e.g. "march" becomes "march.csv".
    dialog.setDefaultSuffix("csv");
    // Routed through the virtual so a test subclass can answer the dialog without showing it.
    return RunExportDialog(dialog);
}

QString BroadcastLogSheet::RunExportDialog(QFileDialog& dialog)
{
    return FileChooser::Run(dialog);
}

void BroadcastLogSheet::ExportRecords()
{
    const int language = Host().Language();
    // Checked before the dialog, so the operator is never asked for a file when nothing can be
    // written.
    if (!Model().HasRecords()) {
        Host().ShowErrorBox(QString::fromStdString(LogPageModel::kNoRecordToExport.In(language)));
        return;
    }
    const QString path = ChooseExportFile();
    // An empty path means the operator cancelled; nothing is shown.
    if (path.isEmpty())
        return;
    // The result's text is already in the language; Exported only picks the information box or the
    // error box.
    const LogPageModel::ExportResult result = Model().ExportCsv(path.toStdString(), language);
    if (result.Exported)
        Host().ShowInformationBox(QString::fromStdString(result.Text));
    else
        Host().ShowErrorBox(QString::fromStdString(result.Text));
}

} // namespace zelmora
