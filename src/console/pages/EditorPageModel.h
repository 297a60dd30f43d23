#pragma once

#include "config/DatabaseError.h"
#include "console/pages/EditorModeMachine.h"
#include "console/pages/EditorPageTexts.h"
#include "console/pages/PageMessage.h"
#include "console/pages/RowGoneError.h"

#include <string>
#include <vector>

namespace zelmora {

// Whether a successful Save leaves the saved row current after the reload;
// otherwise the reload's first row is.
enum class SavedRowCurrent { AfterAdd, AfterAddOrModify };

// The flow the list-and-editor pages share: the rows of one table, the row
// chosen in the grid, and an editor box in browse, add or modify mode over
// them. Save runs the page's checks, returns to browse before it writes (so
// a failed write also ends the editing) and reloads; Delete removes the
// current row by its key. A Save that finds its row gone reloads as Delete
// does. A page gives its rows, checks and statements.
// `RowType` is a stored row, `EditorType` what the editor box holds.
template <typename RowType, typename EditorType = RowType>
class EditorPageModel {
public:
    virtual ~EditorPageModel() = default;

    // Page shown, Refresh, Cancel: back to browse and reload.
    PageMessages Load(int language)
    {
        m_modes.BackToBrowse();
        ClearEditor(false);
        m_rows.clear();
        m_currentRow = -1;
        PageMessages messages;
        try {
            m_rows = ReadRows();
        } catch (const DatabaseError& error) {
            messages.push_back({PageMessage::Kind::Result, kRowsNotRead.In(language, error.what())});
        }
        if (!m_rows.empty())
            SelectRow(0);
        return messages;
    }

    PageMessages Cancel(int language) { return Load(language); }

    PageMessages Add()
    {
        if (m_modes.Editing())
            return {};
        m_modes.BeginNew();
        ClearEditor(true);
        PageMessages messages;
        ProposeNew(messages);
        return messages;
    }

    // The editor starts from the current row as stored: values left over
    // from a failed write belong to no row and would be written into this one.
    void Modify()
    {
        if (m_modes.Editing() || !HasCurrentRow())
            return;
        const RowType& row = m_rows[static_cast<size_t>(m_currentRow)];
        m_editor = EditorFrom(row);
        m_modes.BeginModify(KeyOf(row));
    }

    PageMessages Save(int language)
    {
        if (!m_modes.Editing())
            return {};
        try {
            const std::string failed = FailedCheck(language);
            if (!failed.empty())
                return {{PageMessage::Kind::Check, failed}};
        } catch (const DatabaseError& error) {
            // The input could not be checked: nothing is written and the editing goes on.
            return {{PageMessage::Kind::Result, kNotSaved.In(language, error.what())}};
        }

        const EditorMode mode = m_modes.Mode();
        const std::string key = mode == EditorMode::New ? EditorKey() : m_modes.EditKey();
        m_modes.BackToBrowse();
        try {
            Write(mode, key, language);
        } catch (const RowGoneError& error) {
            PageMessages messages = Load(language);
            messages.push_back({PageMessage::Kind::Result, kNotSaved.In(language, error.what())});
            return messages;
        } catch (const DatabaseError& error) {
            return {{PageMessage::Kind::Result, kNotSaved.In(language, error.what())}};
        }

        PageMessages messages = Load(language);
        if (mode == EditorMode::New || m_savedRowCurrent == SavedRowCurrent::AfterAddOrModify)
            SelectLastRowWithKey(key);
        messages.push_back({PageMessage::Kind::Result, (mode == EditorMode::New ? kCreated : kModified).In(language)});
        return messages;
    }

    PageMessages Delete(int language)
    {
        if (m_modes.Editing() || !HasCurrentRow())
            return {};
        try {
            Erase(KeyOf(m_rows[static_cast<size_t>(m_currentRow)]));
        } catch (const DatabaseError& error) {
            return {{PageMessage::Kind::Result, kNotDeleted.In(language, error.what())}};
        }
        PageMessages messages = Load(language);
        messages.push_back({PageMessage::Kind::Result, kDeleted.In(language)});
        return messages;
    }

    const std::vector<RowType>& Rows() const { return m_rows; }
    // Index into Rows(), -1 for none.
    int CurrentRow() const { return m_currentRow; }
    // A row of the grid chosen; only in browse mode does it fill the editor.
    void SelectRow(int row)
    {
        if (row < 0 || row >= static_cast<int>(m_rows.size()))
            return;
        m_currentRow = row;
        if (!m_modes.Editing())
            m_editor = EditorFrom(m_rows[static_cast<size_t>(row)]);
    }

    EditorType& Editor() { return m_editor; }
    const EditorType& Editor() const { return m_editor; }
    const EditorModeMachine& Modes() const { return m_modes; }

protected:
    explicit EditorPageModel(SavedRowCurrent savedRowCurrent) : m_savedRowCurrent(savedRowCurrent) {}

    // The table's rows in the grid's order; throws DatabaseError.
    virtual std::vector<RowType> ReadRows() = 0;
    virtual std::string KeyOf(const RowType& row) const = 0;
    // The key typed into the editor in add mode, as the checks left it.
    virtual std::string EditorKey() const = 0;
    virtual EditorType EditorFrom(const RowType& row) const = 0;
    // The editor emptied for a load (`enabled` false) or for Add (true).
    virtual void ClearEditor(bool enabled) = 0;
    // What Add puts into the cleared editor besides; failures go to `messages`.
    virtual void ProposeNew(PageMessages& /*messages*/) {}
    // The first failed check's text, or ""; a DatabaseError when it could not check.
    virtual std::string FailedCheck(int language) = 0;
    // Inserts (mode New) or updates the row of `key`; throws RowGoneError when
    // the row to update is gone, DatabaseError on any other failure.
    virtual void Write(EditorMode mode, const std::string& key, int language) = 0;
    // Deletes the row of `key`; throws DatabaseError.
    virtual void Erase(const std::string& key) = 0;

    EditorModeMachine m_modes;
    std::vector<RowType> m_rows;
    int m_currentRow = -1;
    EditorType m_editor;

private:
    bool HasCurrentRow() const
    {
        return m_currentRow >= 0 && !KeyOf(m_rows[static_cast<size_t>(m_currentRow)]).empty();
    }

    void SelectLastRowWithKey(const std::string& key)
    {
        for (size_t row = m_rows.size(); row-- > 0;) {
            if (KeyOf(m_rows[row]) == key) {
                SelectRow(static_cast<int>(row));
                return;
            }
        }
    }

    const SavedRowCurrent m_savedRowCurrent;
};

} // namespace zelmora
