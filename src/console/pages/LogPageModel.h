#pragma once

#include "console/pages/GridTexts.h"
#include "console/pages/PageText.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// What differs between the system log page and the broadcast log page.
struct LogTableLayout {
    const char* Table;
    std::vector<GridColumn> Columns; // four
    PageText DeleteQuestion;
};

// One row of a log page: the table's LogID and the four shown columns.
struct LogRow {
    int64_t LogID = 0;
    std::array<std::string, 4> Cells;
};

// The rules of a log page (system log, broadcast log): read the table in
// LogID order, delete a contiguous range of the shown rows, export the shown
// rows as CSV. Grid rows are counted as the page shows them: row 0 is the
// title row, data row N is Rows()[N - 1].
class LogPageModel {
public:
    static const LogTableLayout kSystemLogs;
    static const LogTableLayout kBroadcastLog;

    static const PageText kDeleted;
    static const PageText kNoRecordToExport;
    static const PageText kFailedToCreateFile;
    // Why a link, a folder or a device in the way is not written through.
    static const PageText kNotAPlainFile;
    static const PageText kExportCompleted;

    LogPageModel(ConfigDatabase& database, const LogTableLayout& layout);

    const LogTableLayout& Layout() const { return m_layout; }
    std::vector<std::string> Titles(int language) const;

    // Reads the whole table anew, oldest entry first. Returns "" or the
    // failure text for the information box; after a failure no row is shown.
    std::string Fill();
    const std::vector<LogRow>& Rows() const { return m_rows; }

    // True when the selection from `topRow` on may be deleted: it starts below the title row.
    bool CanDelete(int topRow) const;
    std::string DeleteQuestion(int language) const { return m_layout.DeleteQuestion.In(language); }

    struct DeleteResult {
        bool Deleted = false; // committed: the page is to be filled again
        std::string Text;     // for the information box
    };
    // Deletes the rows whose LogID the grid rows `topRow` .. `bottomRow`
    // show, all or none.
    DeleteResult DeleteRows(int topRow, int bottomRow, int language);

    bool HasRecords() const { return !m_rows.empty(); }
    struct ExportResult {
        bool Exported = false;
        std::string Text; // information box when exported, error box otherwise
    };
    // Writes the title line and the rows as shown into `path`, replacing it
    // only once the whole file is written. Refuses the program's own files
    // (those beside the database), and fails, saying why, when the file
    // could not be created or written whole.
    ExportResult ExportCsv(const std::string& path, int language) const;

private:
    ConfigDatabase& m_database;
    const LogTableLayout& m_layout;
    std::vector<LogRow> m_rows;
};

} // namespace zelmora
