/*
 * Runs the browse, new and modify cycle that the schedule pages share over one table, and leaves
 * drawing to the pages. Load reads the shared columns and then the page's own, turns each row's
 * target IDs into names, and fills the editor from the first row. New, Modify and Cancel move the
 * EditorModeMachine. Save runs FailedCheck, collects conflict tips through the page's
 * FindConflicts, writes with INSERT or UPDATE, and reloads. The pure virtual hooks supply each
 * page's columns, fields and row rule. Cells are read by Column position, so the select order in
 * SharedColumns must match the Column enum.
 */
#include "console/pages/ScheduleEditorModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "console/pages/EditorPageTexts.h"
#include "console/pages/SaveChecks.h"
#include "console/pages/ScheduleEditorServices.h"
#include "console/pages/TargetNames.h"
#include "schedule/TargetList.h"

namespace zelmora {
namespace {

constexpr PageText kNoTarget{"Please choose a Broadcast. Object.", "不能沒有廣播對象"};
constexpr PageText kNoContents{"Please enter a Identity Contents.", "不能沒有播放音"};
constexpr PageText kNoMicrophone{"Please pick up a Microphone source.", "不能沒有選擇音效裝置音源"};
// CommonCellText shows TargetType 1 as a station and any other stored value as a group.
constexpr PageText kStation{"Station", "帳號"};
constexpr PageText kGroup{"Group", "群組"};
constexpr PageText kMicrophone{"Microphone", "麥克風"};
constexpr PageText kFile{"File", "音檔"};
constexpr PageText kScheduleName{"S.B. Name", "排程名稱"};
constexpr PageText kGroupWithoutStation{"The group has no station: ", "群組沒有廣播點: "};

// New starts the slider at kNewVolume, and the reset after a load sets kResetVolume. Both set the
// microphone play time to kDefaultPlayTime.
constexpr int kNewVolume = 35;
constexpr int kResetVolume = 34;
constexpr int kDefaultPlayTime = 30;

// The shared columns by their Column position. PlanNow has no UseState.
std::string SharedColumns(bool hasUseState)
{
    // The NULL keeps position 4 filled for a table without UseState. RunDateTimeColumn and the
    // columns after it then keep their index, and the page's own columns still start at
    // FirstPageColumn (19).
    return std::string("LogID,PlanName,TargetType,TargetID,") + (hasUseState ? "UseState" : "NULL") +
           ",RunDateTime,PromptMusic,PlanMusic,PlanMusic2,PlanMusic3,EndMusic,NoteText,Volume,DefaultVolume,"
           "DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,PlayMicrophoneTime";
}

} // namespace

// Only the pointers to table and sheetName are kept, so the caller's strings must outlive the
// model.
ScheduleEditorModel::ScheduleEditorModel(ScheduleEditorServices& services, PlanKind kind, const char* table,
                                         const char* sheetName)
    : m_services(services), m_kind(kind), m_table(table), m_sheetName(sheetName)
{
}

GridColumn ScheduleEditorModel::CommonColumn(ScheduleCell cell)
{
    switch (cell) {
    case ScheduleCell::Name: return {{"S.B. Name", "排程名稱"}, 120};
    case ScheduleCell::TargetType: return {{"Broadcast. Type", "廣播類型"}, 120};
    case ScheduleCell::Targets: return {{"Broadcast. Object", "廣播對象"}, 120};
    case ScheduleCell::Source: return {{"Broadcast. Source", "播放來源"}, 120};
    case ScheduleCell::PromptMusic: return {{"Presage Tone", "排程前奏音"}, 250};
    case ScheduleCell::PlanMusic: return {{"Identity Contents1", "播放音檔選擇1"}, 250};
    case ScheduleCell::PlanMusic2: return {{"Identity Contents2", "音檔選擇2"}, 250};
    case ScheduleCell::PlanMusic3: return {{"Identity Contents3", "音檔選擇3"}, 250};
    case ScheduleCell::EndMusic: return {{"Terminate Tone", "排程結束音"}, 250};
    case ScheduleCell::DelayPlayTime: return {{"Pre-silence", "前置靜音"}, 80};
    case ScheduleCell::RepeatTime: return {{"Repeat", "重複次數"}, 80};
    case ScheduleCell::MicrophoneSource: return {{"Microphone", "音效裝置音源"}, 250};
    case ScheduleCell::PlayMicrophoneTime: return {{"Play Time", "播放秒數"}, 80};
    case ScheduleCell::DefaultVolume: return {{"Default Vol.", "預設音量"}, 80};
    case ScheduleCell::Volume: return {{"Setting Vol.", "指定音量"}, 80};
    case ScheduleCell::UseState: return {{"Enable", "啟用狀態"}, 80};
    case ScheduleCell::NoteText: return {{"Remark", "備註"}, 150};
    case ScheduleCell::RunDateTime: return {{"Execution", "執行時間"}, 120};
    }
    // Only a value outside ScheduleCell reaches here; it gets an untitled column of width 80.
    return {{"", ""}, 80};
}

std::string ScheduleEditorModel::CommonCellText(const ScheduleRow& row, ScheduleCell cell, int language) const
{
    const DatabaseRow& stored = row.Stored;
    switch (cell) {
    case ScheduleCell::Name: return stored.Text(PlanNameColumn);
    case ScheduleCell::TargetType:
        // Matches ColumnValue, which writes 0 for groups and 1 for stations.
        return (stored.Integer(TargetTypeColumn) == 1 ? kStation : kGroup).In(language);
    // The names were resolved at load time, so a renamed target shows its new name only after the
    // next Load.
    case ScheduleCell::Targets: return row.TargetNames;
    case ScheduleCell::Source:
        // Fill uses the same rule: 1 is the microphone, and any other value is files.
        return (stored.Integer(PlaySourceColumn) == 1 ? kMicrophone : kFile).In(language);
    case ScheduleCell::PromptMusic: return stored.Text(PromptMusicColumn);
    case ScheduleCell::PlanMusic: return stored.Text(PlanMusicColumn);
    case ScheduleCell::PlanMusic2: return stored.Text(PlanMusic2Column);
    case ScheduleCell::PlanMusic3: return stored.Text(PlanMusic3Column);
    case ScheduleCell::EndMusic: return stored.Text(EndMusicColumn);
    case ScheduleCell::DelayPlayTime: return stored.Text(DelayPlayTimeColumn);
    case ScheduleCell::RepeatTime: return stored.Text(RepeatTimeColumn);
    case ScheduleCell::MicrophoneSource: return stored.Text(MicrophoneSourceColumn);
    case ScheduleCell::PlayMicrophoneTime: return stored.Text(PlayMicrophoneTimeColumn);
    case ScheduleCell::DefaultVolume: return YesNoText(stored.Flag(DefaultVolumeColumn), language);
    case ScheduleCell::Volume: return stored.Text(VolumeColumn);
    case ScheduleCell::UseState: return YesNoText(stored.Flag(UseStateColumn), language);
    case ScheduleCell::NoteText: return stored.Text(NoteTextColumn);
    case ScheduleCell::RunDateTime: return stored.Text(RunDateTimeColumn);
    }
    return {};
}

const std::vector<ScheduleCell>& ScheduleEditorModel::TrailingCells()
{
    // Built once on first call. Name is absent because GridColumns always puts it first.
    static const std::vector<ScheduleCell> cells{
        ScheduleCell::TargetType,    ScheduleCell::Targets,          ScheduleCell::Source,
        ScheduleCell::PromptMusic,   ScheduleCell::PlanMusic,        ScheduleCell::PlanMusic2,
        ScheduleCell::PlanMusic3,    ScheduleCell::EndMusic,         ScheduleCell::DelayPlayTime,
        ScheduleCell::RepeatTime,    ScheduleCell::MicrophoneSource, ScheduleCell::PlayMicrophoneTime,
        ScheduleCell::DefaultVolume, ScheduleCell::Volume,           ScheduleCell::UseState,
        ScheduleCell::NoteText,      ScheduleCell::RunDateTime,
    };
    return cells;
}

std::vector<GridColumn> ScheduleEditorModel::GridColumns(const std::vector<GridColumn>& own,
                                                         const std::vector<ScheduleCell>& trailing)
{
    // Example: with 2 own columns and the 17 trailing cells there are 20 columns. Column 0 is the
    // name, 1 and 2 are the page's own, and 3 to 19 are the trailing cells. GridCellText reads
    // them back in the same layout.
    std::vector<GridColumn> all{CommonColumn(ScheduleCell::Name)};
    all.insert(all.end(), own.begin(), own.end());
    for (const ScheduleCell cell : trailing)
        all.push_back(CommonColumn(cell));
    return all;
}

std::string ScheduleEditorModel::GridCellText(const ScheduleRow& row, int column, int language, int ownColumns,
                                              const std::vector<ScheduleCell>& trailing,
                                              const std::function<std::string(int)>& ownText) const
{
    if (column == 0)
        return CommonCellText(row, ScheduleCell::Name, language);
    if (column <= ownColumns)
        return ownText(column - 1);
    // Example: with ownColumns 2, column 3 gives index 3-1-2 = 0, which is TargetType. A column
    // past the trailing list gives "".
    const size_t shared = static_cast<size_t>(column - 1 - ownColumns);
    return shared < trailing.size() ? CommonCellText(row, trailing[shared], language) : std::string();
}

PageMessages ScheduleEditorModel::Load()
{
    // While editing, nothing is reloaded, so the editor keeps what was typed.
    if (m_modes.Editing())
        return {};
    // The names are read before the rows so TargetNamesText can resolve IDs. The editor and rows
    // are cleared first, so a failed query leaves an empty grid with nothing selected.
    LoadNames();
    ResetEditor();
    m_rows.clear();
    m_currentRow = -1;

    std::string columns = SharedColumns(HasUseState());
    for (const std::string& column : PageColumns())
        columns += "," + column;
    try {
        for (DatabaseRow& stored :
             m_services.Database().Query("select " + columns + " from " + m_table + " ORDER BY LogID")) {
            // The map is chosen by the row's own target type, with the same 1-means-station rule
            // as the grid.
            const auto& names = stored.Integer(TargetTypeColumn) == 1 ? m_stationNames : m_groupNames;
            std::string targetNames = TargetNamesText(stored.Text(TargetIDColumn), names);
            m_rows.push_back({std::move(stored), std::move(targetNames)});
        }
    } catch (const DatabaseError& error) {
        // A failed query comes back as a Result message; m_currentRow stays -1.
        return {{PageMessage::Kind::Result, error.what()}};
    }
    // Only row 0 is tried. If the page does not count it as a data row, nothing is selected and
    // the editor keeps its reset values.
    if (!m_rows.empty())
        SelectRow(0);
    return {};
}

PageMessages ScheduleEditorModel::Cancel()
{
    // Browse mode must be restored first, because Load does nothing while editing. Without this,
    // Cancel would keep the typed values.
    m_modes.BackToBrowse();
    return Load();
}

void ScheduleEditorModel::New()
{
    if (m_modes.Editing())
        return;
    m_modes.BeginNew();
    // Only the chooser sets IDs. A list left from an earlier row would pass the target check and
    // be stored with the new schedule.
    m_targetIDs.clear();
    // The editor is set back to the struct defaults, then New's own starting values are applied on
    // top.
    m_editor = {};
    m_editor.TargetRadio = static_cast<int>(TargetType::Group);
    m_editor.UseState = true;
    m_editor.Volume = kNewVolume;
    m_editor.PlayMicrophoneTime = kDefaultPlayTime;
    NewPageFields();
    ListCaptureDevices();
}

void ScheduleEditorModel::Modify()
{
    // Modify needs browse mode and a current data row; otherwise it does nothing.
    if (m_modes.Editing() || !HasCurrentDataRow())
        return;
    const ScheduleRow& row = m_rows[static_cast<size_t>(m_currentRow)];
    // The editor starts from the row as stored: values left over from an
    // earlier edit belong to no row and would be written over this one.
    Fill(row);
    // The LogID is kept as text; OwnExcludedLogID parses it back for the conflict look-ups.
    m_modes.BeginModify(row.Stored.Text(LogIDColumn));
    // Fill only sets the names in the target edits, so the IDs that Save writes must come from the
    // stored row.
    m_targetIDs = row.Stored.Text(TargetIDColumn);
    ListCaptureDevices();
}

PageMessages ScheduleEditorModel::Save(int language)
{
    if (!m_modes.Editing())
        return {};
    std::string failed;
    try {
        // The group-member check queries the database and can throw. That is why a failure here
        // keeps the page in its editing mode.
        failed = FailedCheck(language);
    } catch (const DatabaseError& error) {
        // The input could not be checked: nothing is written and the editing goes on.
        return {{PageMessage::Kind::Result, error.what()}};
    }
    if (!failed.empty())
        return {{PageMessage::Kind::Check, failed}};

    // The conflict look-ups read the current time through the services' clock.
    const PlanConflicts conflicts(m_services.Database(), [this] { return m_services.Now(); });
    const bool groups = m_editor.TargetRadio == static_cast<int>(TargetType::Group);
    // The 0/1 type follows the stored TargetType coding. The excluded LogID starts at -1;
    // FindTimeConflicts replaces it for the page's own table.
    const PlanConflicts::Targets targets{m_targetIDs, TargetNamesByID(groups), groups ? 0 : 1, -1};
    // Asked before the write, so the edited row is compared against the others as they were stored
    // before this save.
    const auto answers = FindConflicts(conflicts, targets);
    // A page that asks the look-ups shows the blank before the tips also when there are none.
    const std::string tips = answers ? " " + PlanConflicts::Tips(*answers, language) : "";

    // Mode and LogID are taken before Write and BackToBrowse. After browse mode returns, Mode() no
    // longer says Modify and OwnExcludedLogID gives -1.
    const EditorMode mode = m_modes.Mode();
    const int logID = OwnExcludedLogID();
    PageMessages messages;
    std::string result;
    try {
        // False only when an UPDATE matched no row, which means another writer removed it.
        const bool stored = Write(mode, logID);
        // Also a row found gone: the grid then shows what is stored now. A failed reload is shown too.
        m_modes.BackToBrowse();
        // Any message from a failed reload comes first; the save's result line follows it.
        messages = Load();
        if (stored) {
            // Load orders by LogID, so the last row is taken as the one just inserted.
            if (mode == EditorMode::New && !m_rows.empty())
                SelectRow(static_cast<int>(m_rows.size()) - 1);
            result = (mode == EditorMode::New ? kCreated : kModified).In(language);
            // The audit line says "modified" only for a change that was stored.
            if (mode == EditorMode::Modify && ModifyLogText() != nullptr)
                m_services.WriteSystemLog(ModifyLogText()->In(language));
        } else {
            result = kScheduleGone.In(language);
        }
    } catch (const DatabaseError& error) {
        // Nothing was written: the page goes on adding or modifying with what
        // was typed, so a retried Save stores it where it was meant to go.
        result = error.what();
    }
    // The tips follow whichever result was reached, an error text included.
    messages.push_back({PageMessage::Kind::Result, result + tips});
    return messages;
}

PageMessages ScheduleEditorModel::Delete(int language)
{
    if (m_modes.Editing() || !HasCurrentDataRow())
        return {};
    // The default -1 is used when the LogID cannot be read as an integer.
    const int logID = m_rows[static_cast<size_t>(m_currentRow)].Stored.Integer(LogIDColumn, -1);
    try {
        const int changed =
            m_services.Database().Execute(std::string("DELETE FROM ") + m_table + " WHERE LogID=?", {logID});
        // The reload also runs when no row was deleted, so a row another writer removed disappears
        // from the grid.
        PageMessages messages = Load(); // also for a row found gone, which the grid then no longer shows
        // A count of 0 means the row was already gone.
        messages.push_back({PageMessage::Kind::Result, (changed == 0 ? kScheduleGone : kDeleted).In(language)});
        return messages;
    } catch (const DatabaseError& error) {
        return {{PageMessage::Kind::Result, error.what()}};
    }
}

void ScheduleEditorModel::Stop()
{
    // Unlike Delete, Stop also works while editing; it needs only a current data row.
    if (!HasCurrentDataRow())
        return;
    const int logID = m_rows[static_cast<size_t>(m_currentRow)].Stored.Integer(LogIDColumn, -1);
    // LogIDs of the five tables overlap: the kind tells whose row a session runs.
    for (const RunningPlan& running : m_services.RunningPlans()) {
        // The kind and the LogID must both match. Every session running that row is disconnected,
        // not just the first.
        if (running.PlanKind == static_cast<int>(m_kind) && running.PlanLogID == logID)
            m_services.DisconnectSession(running.Seat);
    }
}

bool ScheduleEditorModel::SelectRow(int row)
{
    // An out-of-range index or a row that is not a data row leaves the current row unchanged.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !IsDataRow(m_rows[static_cast<size_t>(row)]))
        return false;
    m_currentRow = row;
    // While editing, only the current index moves, so the editor keeps what was typed.
    if (!m_modes.Editing())
        Fill(m_rows[static_cast<size_t>(row)]);
    return true;
}

void ScheduleEditorModel::ChooseTargetType(TargetType type)
{
    const int radio = static_cast<int>(type);
    // Clicking the radio that is already on keeps the chosen targets.
    if (m_editor.TargetRadio == radio)
        return;
    // The IDs and both name edits are cleared only when switching away from a radio that was on.
    // From -1 they are kept.
    if (m_editor.TargetRadio != -1) {
        m_targetIDs.clear();
        m_editor.GroupNames.clear();
        m_editor.StationNames.clear();
    }
    m_editor.TargetRadio = radio;
}

bool ScheduleEditorModel::ChooserRequest(TargetType type, TargetChooserRequest& request) const
{
    // Refused outside editing, and for the radio that is off, so the chooser never returns targets
    // of the wrong type.
    if (!m_modes.Editing() || m_editor.TargetRadio != static_cast<int>(type))
        return false;
    // The sheet name tells the chooser which page to return to; the current IDs are its starting
    // selection.
    request = {m_sheetName, type, m_targetIDs};
    return true;
}

void ScheduleEditorModel::TakeChosenTargets(TargetType type, const std::string& ids, const std::string& names)
{
    m_targetIDs = ids;
    m_editor.TargetRadio = static_cast<int>(type);
    // The other type's edit is emptied, so only one edit ever shows names.
    m_editor.GroupNames = type == TargetType::Group ? names : "";
    m_editor.StationNames = type == TargetType::Station ? names : "";
}

std::array<std::string, 4> ScheduleEditorModel::FindTimeConflicts(const PlanConflicts& conflicts,
                                                                   const PlanConflicts::Targets& targets,
                                                                   const std::string& timeText,
                                                                   const std::string& oneText,
                                                                   const std::array<bool, 7>* weekdays) const
{
    // LogIDs overlap between tables, so the edited row is left out only in the look-up for the
    // page's own kind. Every other kind gets -1.
    const auto own = [&](PlanKind kind) {
        PlanConflicts::Targets leftOut = targets;
        leftOut.ExcludedLogID = kind == m_kind ? OwnExcludedLogID() : -1;
        return leftOut;
    };
    // The order of the array is weekly, monthly, specific-date, today, which is the order
    // FindConflicts answers in.
    return {weekdays != nullptr ? conflicts.FindPlanDayWeekdayConflicts(timeText, *weekdays, own(PlanKind::Day))
                                : conflicts.FindPlanDayConflicts(timeText, own(PlanKind::Day)),
            conflicts.FindPlanMonthyConflicts(timeText, own(PlanKind::Monthy)),
            conflicts.FindPlanOneConflicts(oneText, own(PlanKind::One)),
            conflicts.FindPlanTodayConflicts(timeText, own(PlanKind::Today))};
}

int ScheduleEditorModel::OwnExcludedLogID() const
{
    if (m_modes.Mode() != EditorMode::Modify)
        return -1;
    try {
        // A key that std::stoi cannot parse as a number, or that is out of range, gives -1, so
        // nothing is left out.
        return std::stoi(m_modes.EditKey());
    } catch (const std::exception&) {
        return -1;
    }
}

// The checks in the order the operator meets them; the first that fails is reported.
std::string ScheduleEditorModel::FailedCheck(int language) const
{
    // Only the chooser sets IDs; a name typed into a target edit is no target.
    if (m_targetIDs.empty())
        return kNoTarget.In(language);
    // The page's period check runs right after the target check and before the contents checks.
    const std::string period = FailedPeriodCheck(language);
    if (!period.empty())
        return period;
    // With files as the source, at least one of the three contents must be set. The prompt and end
    // tones alone are not enough.
    if (m_editor.Source == PlaySource::File && m_editor.PlanMusic.empty() && m_editor.PlanMusic2.empty() &&
        m_editor.PlanMusic3.empty())
        return kNoContents.In(language);
    if (m_editor.Source == PlaySource::Microphone && m_editor.MicrophoneSource.empty())
        return kNoMicrophone.In(language);
    // The page's own checks come before the name length and file checks.
    const std::string page = FailedPageCheck(language);
    if (!page.empty())
        return page;
    const std::string name = FailedNameLengthCheck(kScheduleName, m_editor.PlanName, language);
    if (!name.empty())
        return name;
    // A disabled schedule never plays: the operator may turn one off because
    // its file went away or its group was emptied. Enabling it again checks
    // both. A run-now schedule has no Enable: it always plays.
    if (HasUseState() && !m_editor.UseState)
        return {};
    // The files that will play: the tones always, the contents only when the source is files.
    std::vector<std::string> files{m_editor.PromptMusic, m_editor.EndMusic};
    // Empty paths among these pass in FailedSoundFileCheck, so an unset tone is no failure.
    if (m_editor.Source == PlaySource::File)
        files.insert(files.end(), {m_editor.PlanMusic, m_editor.PlanMusic2, m_editor.PlanMusic3});
    const std::string file = FailedSoundFileCheck(files, language);
    if (!file.empty())
        return file;
    // Last, because it is the only check that queries the database per group.
    return FailedGroupMemberCheck(language);
}

// A group without a station would broadcast to nobody. Throws DatabaseError.
std::string ScheduleEditorModel::FailedGroupMemberCheck(int language) const
{
    // Station targets need no member check.
    if (m_editor.TargetRadio != static_cast<int>(TargetType::Group))
        return {};
    // Read once for all groups. A failed read gives an empty map, and the refusal then names the
    // group by its ID.
    const NamesByID names = TargetNamesByID(true);
    // A group passes when at least one DeviceGroup entry with UseState 'true' joins a DeviceLists
    // row on CustomerNO. The first group that fails is reported.
    for (const std::string& id : SplitTargetList(m_targetIDs)) {
        const DatabaseRows members = m_services.Database().Query(
            "SELECT 1 FROM DeviceGroup JOIN DeviceLists ON DeviceGroup.CustomerNO=DeviceLists.CustomerNO "
            "WHERE DeviceGroup.GroupID=? AND DeviceGroup.UseState='true' LIMIT 1",
            {id});
        if (members.empty()) {
            const auto name = names.find(id);
            // The ID is shown when the group has no name or an empty one.
            return kGroupWithoutStation.In(language) +
                   (name != names.end() && !name->second.empty() ? name->second : id);
        }
    }
    return {};
}

SqlValue ScheduleEditorModel::ColumnValue(const std::string& column) const
{
    const ScheduleEditor& e = m_editor;
    if (column == "PlanName") return e.PlanName;
    // Groups are written as 0 and stations as 1, the coding that Load, Fill and CommonCellText
    // read back.
    if (column == "TargetType") return e.TargetRadio == static_cast<int>(TargetType::Group) ? 0 : 1;
    if (column == "TargetID") return m_targetIDs;
    if (column == "UseState") return SqlBool(e.UseState);
    if (column == "PromptMusic") return e.PromptMusic;
    if (column == "PlanMusic") return e.PlanMusic;
    if (column == "PlanMusic2") return e.PlanMusic2;
    if (column == "PlanMusic3") return e.PlanMusic3;
    if (column == "EndMusic") return e.EndMusic;
    if (column == "NoteText") return e.NoteText;
    // The slider's value is stored whichever volume radio is on.
    if (column == "Volume") return e.Volume;
    if (column == "DefaultVolume") return SqlBool(e.DefaultVolume);
    if (column == "DelayPlayTime") return e.DelayPlayTime;
    if (column == "RepeatTime") return e.RepeatTime;
    if (column == "PlaySource") return static_cast<int>(e.Source);
    if (column == "MicrophoneSource") return e.MicrophoneSource;
    if (column == "PlayMicrophoneTime") return e.PlayMicrophoneTime;
    // Any column not shared is answered by the page.
    return PageValue(column);
}

std::vector<std::string> ScheduleEditorModel::WrittenColumns() const
{
    std::vector<std::string> columns{"PlanName", "TargetType", "TargetID"};
    // A table without UseState never gets that column written.
    if (HasUseState())
        columns.push_back("UseState");
    // This order differs from the Column enum. That is harmless, because each value is found by
    // name through ColumnValue and bound in the same order as its name. LogID and RunDateTime are
    // never written.
    for (const char* column : {"PromptMusic", "PlanMusic", "EndMusic", "NoteText", "Volume", "DefaultVolume",
                               "DelayPlayTime", "RepeatTime", "PlaySource", "MicrophoneSource", "PlayMicrophoneTime",
                               "PlanMusic2", "PlanMusic3"})
        columns.push_back(column);
    for (const std::string& column : PageColumns())
        columns.push_back(column);
    return columns;
}

bool ScheduleEditorModel::Write(EditorMode mode, int logID)
{
    const std::vector<std::string> columns = WrittenColumns();
    std::vector<SqlValue> values;
    std::string names;
    std::string marks;
    std::string assignments;
    for (const std::string& column : columns) {
        // Example: for PlanName and TargetType this builds "PlanName,TargetType", "?,?" and
        // "PlanName=?,TargetType=?".
        const char* comma = values.empty() ? "" : ",";
        names += comma + column;
        marks += std::string(comma) + "?";
        assignments += comma + column + "=?";
        values.push_back(ColumnValue(column));
    }
    ConfigDatabase& database = m_services.Database();
    if (mode == EditorMode::New) {
        database.Execute(std::string("INSERT INTO ") + m_table + " (" + names + ") VALUES(" + marks + ")", values);
        // An INSERT is counted as stored without looking at the changed count.
        return true;
    }
    // RunDateTime is left as it is: a row that already ran stays run unless its time changed.
    values.push_back(logID);
    return database.Execute(std::string("UPDATE ") + m_table + " SET " + assignments + " WHERE LogID=?", values) > 0;
}

// Read afresh, so that a tip names a target as it is named now; without them the tip shows IDs.
NamesByID ScheduleEditorModel::TargetNamesByID(bool groups) const
{
    try {
        // A failed read gives an empty map, and the tips then show IDs.
        return groups ? ReadGroupNames(m_services.Database()) : ReadStationNames(m_services.Database());
    } catch (const DatabaseError&) {
        return {};
    }
}

void ScheduleEditorModel::LoadNames()
{
    // Cleared first. If the station read succeeds and the group read throws, the station names are
    // kept and groups show as IDs.
    m_stationNames.clear();
    m_groupNames.clear();
    // Without the names the grid shows IDs; nothing to report.
    try {
        m_stationNames = ReadStationNames(m_services.Database());
        m_groupNames = ReadGroupNames(m_services.Database());
    } catch (const DatabaseError&) {
    }
}

void ScheduleEditorModel::ResetEditor()
{
    // The old editor is copied only so the page can keep the play-source radios across the reset.
    const ScheduleEditor kept = m_editor;
    m_editor = {};
    if (ResetClearsPlaySource()) {
        m_editor.SourceMarked = false;
    } else {
        m_editor.Source = kept.Source;
        m_editor.SourceMarked = kept.SourceMarked;
    }
    m_editor.Volume = kResetVolume;
    m_editor.PlayMicrophoneTime = kDefaultPlayTime;
    // Cleared together with the editor, so no IDs remain without a row behind them.
    m_targetIDs.clear();
    ResetPageFields();
}

// From the row's stored values, not from the grid's display texts.
void ScheduleEditorModel::Fill(const ScheduleRow& row)
{
    const DatabaseRow& stored = row.Stored;
    ScheduleEditor& e = m_editor;
    e.PlanName = stored.Text(PlanNameColumn);
    // The same rule as the grid and ColumnValue: 1 is stations, anything else groups.
    const bool stations = stored.Integer(TargetTypeColumn) == 1;
    e.TargetRadio = static_cast<int>(stations ? TargetType::Station : TargetType::Group);
    e.GroupNames = stations ? "" : row.TargetNames;
    e.StationNames = stations ? row.TargetNames : "";
    e.Source = stored.Integer(PlaySourceColumn) == 1 ? PlaySource::Microphone : PlaySource::File;
    // A stored row always has one play source, so one radio is always on after a fill.
    e.SourceMarked = true;
    e.PromptMusic = stored.Text(PromptMusicColumn);
    e.PlanMusic = stored.Text(PlanMusicColumn);
    e.PlanMusic2 = stored.Text(PlanMusic2Column);
    e.PlanMusic3 = stored.Text(PlanMusic3Column);
    e.EndMusic = stored.Text(EndMusicColumn);
    e.DelayPlayTime = stored.Integer(DelayPlayTimeColumn);
    e.RepeatTime = stored.Integer(RepeatTimeColumn);
    e.MicrophoneSource = stored.Text(MicrophoneSourceColumn);
    e.PlayMicrophoneTime = stored.Integer(PlayMicrophoneTimeColumn);
    e.DefaultVolume = stored.Flag(DefaultVolumeColumn);
    e.Volume = stored.Integer(VolumeColumn);
    e.NoteText = stored.Text(NoteTextColumn);
    e.UseState = stored.Flag(UseStateColumn);
    // The page fills its own fields last, from the same row.
    FillPageFields(row);
}

bool ScheduleEditorModel::HasCurrentDataRow() const
{
    return m_currentRow >= 0 && m_currentRow < static_cast<int>(m_rows.size()) &&
           IsDataRow(m_rows[static_cast<size_t>(m_currentRow)]);
}

void ScheduleEditorModel::ListCaptureDevices()
{
    // A snapshot taken at New or Modify; a device plugged in later shows up only at the next one.
    m_captureDevices = m_services.CaptureDevices();
}

} // namespace zelmora
