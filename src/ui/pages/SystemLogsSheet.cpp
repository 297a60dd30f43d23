/*
 * Builds the system log page on LogSheet from its page model, group box, grid and caption table.
 * It adds two buttons that call the base's refresh and delete-selected slots.
 */
#include "ui/pages/SystemLogsSheet.h"

#include <QPushButton>

namespace zelmora {

const std::vector<ControlText>& SystemLogsSheet::Texts()
{
    // Each entry pairs a control's object name with its English and Chinese captions; the static
    // table is built once and shared by every call.
    static const std::vector<ControlText> texts = {
        {"spSkinGroupBox44", {"System Logs", "系統紀錄"}},
        {"spSkinButton64", {"Refresh", "更新資料"}},
        {"spSkinButton76", {"Delete Logs", "清除紀錄"}},
    };
    return texts;
}

SystemLogsSheet::SystemLogsSheet(PageHost& host, QWidget* parent)
    : LogSheet(host, parent, LogPageModel::kSystemLogs, "spSkinGroupBox44", "spSkinStringGrid11", Texts())
{
    connect(AddButton("spSkinButton64"), &QPushButton::clicked, this, &LogSheet::FillPage);
    connect(AddButton("spSkinButton76"), &QPushButton::clicked, this, &LogSheet::DeleteSelectedRows);
}

} // namespace zelmora
