#pragma once

#include "config/DatabaseRow.h"
#include "config/SqlValue.h"
#include "console/pages/EditorModeMachine.h"
#include "console/pages/GridTexts.h"
#include "console/pages/PageMessage.h"
#include "console/pages/PageText.h"
#include "console/pages/TargetNames.h"
#include "schedule/PlanCodes.h"
#include "schedule/PlanConflicts.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ScheduleEditorServices;

// The fields that the editor boxes of all five schedule pages share. The two
// target edits show names only; the IDs are the model's TargetIDs().
struct ScheduleEditor {
    std::string PlanName;
    int TargetRadio = -1; // the TargetType whose radio is on; -1 neither (after a load)
    std::string GroupNames;
    std::string StationNames;
    std::string PromptMusic;
    std::string PlanMusic;
    std::string PlanMusic2;
    std::string PlanMusic3;
    std::string EndMusic;
    std::string NoteText;
    bool UseState = false;
    PlaySource Source = PlaySource::File;
    bool SourceMarked = true; // false: neither play-source radio is on (a reset may clear both)
    std::string MicrophoneSource;
    int DelayPlayTime = 0;
    int RepeatTime = 0;
    int PlayMicrophoneTime = 30;
    bool DefaultVolume = true;
    int Volume = 34;
};

// The grid cells that every schedule page shows; a page places them in its
// own column order between its own time columns.
enum class ScheduleCell {
    Name,
    TargetType,
    Targets,
    Source,
    PromptMusic,
    PlanMusic,
    PlanMusic2,
    PlanMusic3,
    EndMusic,
    DelayPlayTime,
    RepeatTime,
    MicrophoneSource,
    PlayMicrophoneTime,
    DefaultVolume,
    Volume,
    UseState,
    NoteText,
    RunDateTime,
};

// One stored row: the shared columns at the positions of ScheduleEditorModel::Column,
// then the page's own columns in the order of its PageColumns().
struct ScheduleRow {
    DatabaseRow Stored;
    std::string TargetNames; // the targets' names, the ID where a target has none
};

// Where a "..." button sends the operator: the chooser of groups (TargetType 0)
// or stations (1), starting from the page's current ID list.
struct TargetChooserRequest {
    std::string ReturnSheet;
    TargetType Type;
    std::string InitialIDs;
};

// The rules shared by the five schedule pages, over one schedule table:
// browse/new/modify, the load with the target names, the editor's fill, the
// Save checks, the conflict tips, the writes, Delete and Stop. A page is a
// subclass that names its table, kind and own columns, fills its own fields
// and may add checks or choose other conflict look-ups. Operations return the
// texts to show; nothing here draws.
class ScheduleEditorModel {
public:
    // The shared columns, in the order in which the load selects them.
    enum Column : size_t {
        LogIDColumn,
        PlanNameColumn,
        TargetTypeColumn,
        TargetIDColumn,
        UseStateColumn,
        RunDateTimeColumn,
        PromptMusicColumn,
        PlanMusicColumn,
        PlanMusic2Column,
        PlanMusic3Column,
        EndMusicColumn,
        NoteTextColumn,
        VolumeColumn,
        DefaultVolumeColumn,
        DelayPlayTimeColumn,
        RepeatTimeColumn,
        PlaySourceColumn,
        MicrophoneSourceColumn,
        PlayMicrophoneTimeColumn,
        FirstPageColumn,
    };

    ScheduleEditorModel(ScheduleEditorServices& services, PlanKind kind, const char* table, const char* sheetName);
    virtual ~ScheduleEditorModel() = default;

    // The page's grid: titles and widths, and the text of a cell.
    virtual const std::vector<GridColumn>& Columns() const = 0;
    virtual std::string CellText(const ScheduleRow& row, int column, int language) const = 0;

    // The page shown, Refresh: reload, but only in browse mode, so that a
    // page shown again during New or Modify (back from the chooser) keeps its editor.
    PageMessages Load();
    PageMessages Cancel();
    void New();
    // Starts from the current row as stored.
    void Modify();
    // A stored write (or a row found gone) returns to browse and reloads; a
    // refused or failed write leaves the page adding or modifying what was typed.
    PageMessages Save(int language);
    PageMessages Delete(int language);
    // Cuts the broadcast of the current row that a session runs now, if any.
    void Stop();

    // A grid row chosen: only a data row can be selected, and only in browse
    // mode does it fill the editor.
    bool SelectRow(int row);
    const std::vector<ScheduleRow>& Rows() const { return m_rows; }
    int CurrentRow() const { return m_currentRow; }

    // The target radios. Switching to the other type drops the targets chosen
    // for the first, so that group IDs are never stored as stations.
    void ChooseTargetType(TargetType type);
    // The "..." button beside the radio that is on, while editing.
    bool ChooserRequest(TargetType type, TargetChooserRequest& request) const;
    // The chooser's confirmation: the IDs and, in the type's edit, their names.
    void TakeChosenTargets(TargetType type, const std::string& ids, const std::string& names);
    const std::string& TargetIDs() const { return m_targetIDs; }

    ScheduleEditor& Editor() { return m_editor; }
    const ScheduleEditor& Editor() const { return m_editor; }
    const EditorModeMachine& Modes() const { return m_modes; }
    // The capture devices listed by the last New or Modify.
    const std::vector<std::string>& CaptureDevices() const { return m_captureDevices; }

    PlanKind Kind() const { return m_kind; }
    const char* SheetName() const { return m_sheetName; }

    // The text of a shared cell, as the grids of all pages show it.
    std::string CommonCellText(const ScheduleRow& row, ScheduleCell cell, int language) const;
    // The title and width of a shared cell's column.
    static GridColumn CommonColumn(ScheduleCell cell);

protected:
    static constexpr PageText kBadTime{"Please enter the Enable Time's time as hh:nn:ss.",
                                       "預定時間的時間請以 hh:nn:ss 輸入"};
    static constexpr PageText kScheduleGone{"write data error: the schedule no longer exists.",
                                            "write data error: 排程已不存在"};
    static constexpr PageText kBadPeriodDates{"Please enter the Period's dates as yyyy/mm/dd.",
                                              "有效期間的日期請以 yyyy/mm/dd 輸入"};

    // The shared cells after a page's own time columns, as every grid but the run-now one shows them.
    static const std::vector<ScheduleCell>& TrailingCells();
    // A grid: the name, the page's own columns, then the shared `trailing` cells.
    static std::vector<GridColumn> GridColumns(const std::vector<GridColumn>& own,
                                               const std::vector<ScheduleCell>& trailing);
    // A cell of such a grid; `ownText` answers for the page's own column at an index from 0.
    std::string GridCellText(const ScheduleRow& row, int column, int language, int ownColumns,
                             const std::vector<ScheduleCell>& trailing,
                             const std::function<std::string(int)>& ownText) const;

    // The page's own columns: read by the load after the shared ones, and
    // written (with the shared ones) in this order by INSERT and UPDATE.
    virtual std::vector<std::string> PageColumns() const = 0;
    virtual SqlValue PageValue(const std::string& column) const = 0;
    // The page's own fields: cleared by the load, set by New, filled from a row.
    virtual void ResetPageFields() = 0;
    virtual void NewPageFields() = 0;
    virtual void FillPageFields(const ScheduleRow& row) = 0;
    // Whether a row can be selected, modified, deleted and stopped.
    virtual bool IsDataRow(const ScheduleRow& row) const = 0;
    // The page's period check, made right after the target check; "" when it passes.
    virtual std::string FailedPeriodCheck(int /*language*/) const { return {}; }
    // The page's checks after the shared ones; "" when they pass.
    virtual std::string FailedPageCheck(int /*language*/) const { return {}; }
    // The answers of the four look-ups, weekly, monthly, specific-date,
    // today; nothing for a page that asks none, whose result then carries no tips.
    virtual std::optional<std::array<std::string, 4>> FindConflicts(const PlanConflicts& conflicts,
                                                                    const PlanConflicts::Targets& targets) const = 0;
    // The system-log line of a stored modify; null for a page that writes none.
    virtual const PageText* ModifyLogText() const { return nullptr; }
    // Whether the table has UseState (PlanNow has not).
    virtual bool HasUseState() const { return true; }
    // Whether the reset turns both play-source radios off; else they keep their state.
    virtual bool ResetClearsPlaySource() const { return false; }

    // The usual look-ups: `timeText` for the weekly, monthly and today tables,
    // `oneText` for the specific-date table, the edited row left out of the
    // page's own table only. With `weekdays` the weekly look-up compares them too.
    std::array<std::string, 4> FindTimeConflicts(const PlanConflicts& conflicts,
                                                 const PlanConflicts::Targets& targets, const std::string& timeText,
                                                 const std::string& oneText,
                                                 const std::array<bool, 7>* weekdays = nullptr) const;
    // The LogID left out of the page's own table: the row under modification, else -1.
    int OwnExcludedLogID() const;

    ScheduleEditorServices& Services() const { return m_services; }

private:
    // The first failed check's text, or ""; throws DatabaseError when it could not check.
    std::string FailedCheck(int language) const;
    std::string FailedGroupMemberCheck(int language) const;
    SqlValue ColumnValue(const std::string& column) const;
    std::vector<std::string> WrittenColumns() const;
    // Throws DatabaseError; false when an UPDATE found no row.
    bool Write(EditorMode mode, int logID);
    NamesByID TargetNamesByID(bool groups) const;
    void LoadNames();
    void ResetEditor();
    void Fill(const ScheduleRow& row);
    bool HasCurrentDataRow() const;
    void ListCaptureDevices();

    ScheduleEditorServices& m_services;
    const PlanKind m_kind;
    const char* const m_table;
    const char* const m_sheetName;
    EditorModeMachine m_modes;
    std::vector<ScheduleRow> m_rows;
    int m_currentRow = -1;
    ScheduleEditor m_editor;
    std::string m_targetIDs;
    NamesByID m_stationNames;
    NamesByID m_groupNames;
    std::vector<std::string> m_captureDevices;
};

} // namespace zelmora
