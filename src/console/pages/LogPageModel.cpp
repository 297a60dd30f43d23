/*
 * Shows one log table chosen by a LogTableLayout, and this file defines two layouts, each with
 * four columns and a delete confirmation text. Fill reads every row ordered by LogID into memory.
 * DeleteRows removes a span of those rows by LogID inside one transaction. ExportCsv writes the
 * titles and the shown cells to a CSV file. Grid rows passed in are 1-based: grid row n is
 * m_rows[n - 1].
 */
#include "console/pages/LogPageModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "console/pages/CsvFile.h"
#include "console/pages/ProgramFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace zelmora {

const LogTableLayout LogPageModel::kSystemLogs{
    "SystemLogs",
    {{{"Login ID", "帳號"}, 80}, {{"Date", "日期"}, 100}, {{"Time", "時間"}, 100}, {{"Content", "紀錄資料"}, 520}},
    {"Please confirm you are deleting System Logs.", "再次確認,\"系統紀錄,確定是否刪除\""}};

const LogTableLayout LogPageModel::kBroadcastLog{
    "BroadcastLog",
    {{{"Execution time", "廣播時間"}, 120},
     {{"Broadcast Mode", "廣播模式"}, 120},
     {{"Broadcast Object", "廣播對象"}, 200},
     {{"Failure Station", "失敗廣播點"}, 200}},
    {"Please confirm you are deleting Broadcast Records.", "再次確認,\"廣播紀錄,確定是否刪除\""}};

const PageText LogPageModel::kDeleted{"Successfully deleted.", "刪除成功"};
const PageText LogPageModel::kNoRecordToExport{"No Record to export.", "沒有資料可以匯出."};
const PageText LogPageModel::kFailedToCreateFile{"Failed to create file.", "檔案建立失敗."};
const PageText LogPageModel::kNotAPlainFile{"The name is a link, a folder or a device, not a plain file.",
                                            "此名稱是連結、資料夾或裝置,不是一般檔案."};
const PageText LogPageModel::kExportCompleted{"Export completed.", "系統資料匯出完成"};

LogPageModel::LogPageModel(ConfigDatabase& database, const LogTableLayout& layout)
    : m_database(database), m_layout(layout)
{
}

std::vector<std::string> LogPageModel::Titles(int language) const
{
    std::vector<std::string> titles;
    for (const GridColumn& column : m_layout.Columns)
        titles.push_back(column.title.In(language));
    return titles;
}

std::string LogPageModel::Fill()
{
    m_rows.clear();
    try {
        // The table name is joined into the statement text, since a statement parameter can carry
        // only values.
        const DatabaseRows rows = m_database.Query(std::string("select * from ") + m_layout.Table + " ORDER BY LogID");
        for (const DatabaseRow& row : rows) {
            LogRow shown;
            // The first column is read as the LogID, and strtoll gives 0 for text that is not a
            // number. The following columns fill Cells in order, as many as Cells holds.
            shown.LogID = std::strtoll(row.Text(0).c_str(), nullptr, 10);
            for (size_t column = 0; column < shown.Cells.size(); ++column)
                shown.Cells[column] = row.Text(column + 1);
            m_rows.push_back(std::move(shown));
        }
    } catch (const DatabaseError& error) {
        // Rows read before the failure are dropped, so the grid shows nothing. The database's
        // message is returned, while success returns an empty string.
        m_rows.clear();
        return error.what();
    }
    return {};
}

bool LogPageModel::CanDelete(int topRow) const
{
    // topRow is 1-based: 0, negatives and anything past the row count are refused.
    return topRow >= 1 && topRow <= static_cast<int>(m_rows.size());
}

LogPageModel::DeleteResult LogPageModel::DeleteRows(int topRow, int bottomRow, int language)
{
    if (!CanDelete(topRow))
        return {};
    // bottomRow is clamped to the row count. For example, with 3 rows, top 2 and bottom 10 delete
    // the LogIDs of m_rows[1] and m_rows[2]. A bottom below the top deletes nothing, yet still
    // commits and reports success.
    const int lastRow = std::min(bottomRow, static_cast<int>(m_rows.size()));
    const std::string sql = std::string("DELETE FROM ") + m_layout.Table + " WHERE LogID=?";
    try {
        // One statement per row inside one transaction: any number of rows,
        // and either all of them go or none.
        auto connection = m_database.Open();
        // BEGIN IMMEDIATE takes the write lock before the first delete, so the deletes run as one
        // unit.
        connection.Execute("BEGIN IMMEDIATE");
        try {
            for (int gridRow = topRow; gridRow <= lastRow; ++gridRow)
                connection.Execute(sql, {m_rows[static_cast<size_t>(gridRow - 1)].LogID});
            connection.Execute("COMMIT");
        } catch (const DatabaseError&) {
            try {
                connection.Execute("ROLLBACK");
            } catch (const DatabaseError&) {
                // The failed statement may have ended the transaction already.
            }
            // The rethrow reaches the outer catch, which returns the failed statement's message
            // rather than the rollback's.
            throw;
        }
    } catch (const DatabaseError& error) {
        return {false, error.what()};
    }
    // m_rows still holds the deleted rows; the list matches the table again only after another
    // Fill.
    return {true, kDeleted.In(language)};
}

LogPageModel::ExportResult LogPageModel::ExportCsv(const std::string& path, int language) const
{
    const ProgramFiles programFiles(std::filesystem::path(m_database.FilePath()).parent_path());
    // A path that ProgramFiles, built on the database file's folder, reports as owned is refused
    // before anything is written.
    if (programFiles.Owns(path))
        return {false, ProgramFiles::kOwnedFile.In(language)};
    std::vector<std::vector<std::string>> lines;
    lines.push_back(Titles(language));
    // The export uses the rows of the last Fill, not a fresh read. With no rows, only the title
    // line is written.
    for (const LogRow& row : m_rows)
        lines.emplace_back(row.Cells.begin(), row.Cells.end());
    const CsvFile::WriteResult written = CsvFile::Write(path, lines);
    // A target that is not a plain file gets its own text; any other failure appends CsvFile's
    // error text.
    if (written.NotAFile)
        return {false, kFailedToCreateFile.In(language) + " " + kNotAPlainFile.In(language)};
    if (!written.Written)
        return {false, kFailedToCreateFile.In(language) + " " + written.Error};
    return {true, kExportCompleted.In(language)};
}

} // namespace zelmora
