/*
 * Maintains the console's user accounts through SysUserInfoRules, using a read-only grid of stored
 * accounts, an editor for one account, and six buttons whose enabled state follows the rules'
 * editor mode. LoadPage reloads the accounts, resets the buttons and editor, and refills the grid.
 * Grid rows are indexes into m_rules.Accounts(), so the grid must be refilled whenever the rules
 * reload. Add and Modify move the rules into an editing mode. Save and Delete pass the editor's
 * content or the selected account's ID to the rules and show the answer text they return.
 */
#include "ui/pages/SysUserInfoSheet.h"

#include "ui/pages/EditorButtonSet.h"

#include "console/ConsoleCore.h"
#include "ui/NamedWidget.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/EditorGrid.h"
#include "ui/pages/EngineText.h"
#include "ui/pages/PageHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelmora {

namespace {

// The grid's titles in both languages and the least width of each column.
const std::vector<GridColumn>& UserGridColumns()
{
    // Built on the first call, with one entry per column holding its least width in pixels.
    static const std::vector<GridColumn> columns = [] {
        constexpr int kLeastWidths[SysUserInfoRules::kColumnCount] = {80, 80, 100, 50, 150};
        std::vector<GridColumn> made;
        for (int column = 0; column < SysUserInfoRules::kColumnCount; ++column)
            made.push_back({SysUserInfoRules::kColumnTitles[column], kLeastWidths[column]});
        return made;
    }();
    return columns;
}

const std::vector<ControlText> kSysUserInfoTexts = {
    {"spSkinGroupBox1", {"Reports of Account", "使用者列表"}},
    {"spSkinLabel3", {"Account:", "帳號:"}},
    {"spSkinLabel4", {"Name:", "名稱:"}},
    {"spSkinLabel5", {"Password:", "密碼:"}},
    {"spSkinLabel6", {"Group:", "群組:"}},
    {"spSkinCheckBox1", {"Enable:", "啟用:"}},
    {"spSkinLabel8", {"Remark:", "備註:"}},
    {"spSkinButton6", {"Add", "新增"}},
    {"spSkinButton7", {"Save", "儲存"}},
    {"spSkinButton9", {"Refresh", "更新資料"}},
    {"spSkinButton8", {"Cancel", "取消"}},
    {"spSkinButton10", {"Delete", "刪除資料"}},
    {"spSkinButton11", {"Modify", "修改"}},
};

std::string StdText(const QString& text)
{
    return text.toStdString();
}

} // namespace

SysUserInfoSheet::SysUserInfoSheet(PageHost& host, QWidget* parent) : ConsolePage(host, parent), m_rules(host.Core())
{
    auto* layout = new QVBoxLayout(this);
    BuildGrid();
    BuildEditor();
    BuildButtons();
    // The grid takes all spare height, while the editor keeps its natural size.
    layout->addWidget(spSkinGroupBox1, 1);
    layout->addWidget(spSkinGroupBox2);
    auto* buttons = new QHBoxLayout;
    // The shown order differs from the creation order: Add, Modify, Save, Cancel, Delete, Refresh.
    for (QPushButton* button :
         {spSkinButton6, spSkinButton11, spSkinButton7, spSkinButton8, spSkinButton10, spSkinButton9})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The initial enabled state follows whatever mode the rules start in.
    ApplyModes();
}

void SysUserInfoSheet::BuildGrid()
{
    spSkinGroupBox1 = NewNamed<QGroupBox>("spSkinGroupBox1", this);
    spSkinStringGrid1 = new QTableWidget(0, SysUserInfoRules::kColumnCount, spSkinGroupBox1);
    spSkinStringGrid1->setObjectName("spSkinStringGrid1");
    // Whole rows are selected, one at a time, and cells are never editable in place.
    spSkinStringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    spSkinStringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    spSkinStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spSkinStringGrid1->verticalHeader()->hide();
    spSkinStringGrid1->horizontalHeader()->setStretchLastSection(true);
    // Titles start in language 0; SetLanguageTexts sets them again.
    SetGridTitles(*spSkinStringGrid1, UserGridColumns(), 0);
    (new QVBoxLayout(spSkinGroupBox1))->addWidget(spSkinStringGrid1);
    // Only the new row index is taken from the signal's arguments.
    connect(spSkinStringGrid1, &QTableWidget::currentCellChanged, this, [this](int row) {
        // In new and modify mode the editor keeps what is typed.
        if (!m_rules.Modes().Editing())
            ShowAccount(row);
    });
}

void SysUserInfoSheet::BuildEditor()
{
    spSkinGroupBox2 = NewNamed<QGroupBox>("spSkinGroupBox2", this);
    spSkinEdit2 = NewNamed<QLineEdit>("spSkinEdit2", spSkinGroupBox2);
    spSkinEdit3 = NewNamed<QLineEdit>("spSkinEdit3", spSkinGroupBox2);
    spSkinPasswordEdit2 = NewNamed<QLineEdit>("spSkinPasswordEdit2", spSkinGroupBox2);
    spSkinPasswordEdit2->setEchoMode(QLineEdit::Password);
    spSkinComboBox2 = NewNamed<QComboBox>("spSkinComboBox2", spSkinGroupBox2);
    // Two placeholder entries whose texts SetLanguageTexts fills: index 0 is administrators and
    // index 1 is users.
    spSkinComboBox2->addItems({"", ""});
    spSkinCheckBox1 = NewNamed<QCheckBox>("spSkinCheckBox1", spSkinGroupBox2);
    // The caption stands before the box, as the other captions stand before their fields.
    spSkinCheckBox1->setLayoutDirection(Qt::RightToLeft);
    spSkinCheckBox1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spSkinEdit4 = NewNamed<QLineEdit>("spSkinEdit4", spSkinGroupBox2);

    auto* form = new QFormLayout(spSkinGroupBox2);
    form->addRow(NewNamed<QLabel>("spSkinLabel3", spSkinGroupBox2), spSkinEdit2);
    form->addRow(NewNamed<QLabel>("spSkinLabel4", spSkinGroupBox2), spSkinEdit3);
    form->addRow(NewNamed<QLabel>("spSkinLabel5", spSkinGroupBox2), spSkinPasswordEdit2);
    form->addRow(NewNamed<QLabel>("spSkinLabel6", spSkinGroupBox2), spSkinComboBox2);
    // The checkbox carries its own caption, so its row gets an empty label.
    form->addRow(new QLabel(spSkinGroupBox2), spSkinCheckBox1);
    form->addRow(NewNamed<QLabel>("spSkinLabel8", spSkinGroupBox2), spSkinEdit4);
}

void SysUserInfoSheet::BuildButtons()
{
    // Each pointer member is paired with its object name so that one loop creates all six buttons.
    const std::pair<QPushButton**, const char*> buttons[] = {
        {&spSkinButton6, "spSkinButton6"}, {&spSkinButton7, "spSkinButton7"},   {&spSkinButton9, "spSkinButton9"},
        {&spSkinButton8, "spSkinButton8"}, {&spSkinButton10, "spSkinButton10"}, {&spSkinButton11, "spSkinButton11"},
    };
    for (const auto& [button, name] : buttons)
        *button = NewNamed<QPushButton>(name, this);
    connect(spSkinButton6, &QPushButton::clicked, this, &SysUserInfoSheet::spSkinButton6Click);
    connect(spSkinButton7, &QPushButton::clicked, this, &SysUserInfoSheet::spSkinButton7Click);
    connect(spSkinButton8, &QPushButton::clicked, this, &SysUserInfoSheet::spSkinButton8Click);
    connect(spSkinButton9, &QPushButton::clicked, this, &SysUserInfoSheet::spSkinButton9Click);
    connect(spSkinButton10, &QPushButton::clicked, this, &SysUserInfoSheet::spSkinButton10Click);
    connect(spSkinButton11, &QPushButton::clicked, this, &SysUserInfoSheet::spSkinButton11Click);
}

void SysUserInfoSheet::PageShow()
{
    LoadPage();
}

void SysUserInfoSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, kSysUserInfoTexts, language);
    spSkinComboBox2->setItemText(0, Text(SysUserInfoRules::kAdministrators.In(language)));
    spSkinComboBox2->setItemText(1, Text(SysUserInfoRules::kUsers.In(language)));
    SetGridTitles(*spSkinStringGrid1, UserGridColumns(), language);
    // The shown rows speak the language too (group and enable columns).
    for (int row = 0; row < spSkinStringGrid1->rowCount(); ++row) {
        // at() requires the grid rows to match the loaded accounts, which FillGrid ensures; a
        // language change therefore rewrites existing cells instead of rebuilding them.
        const auto cells = SysUserInfoRules::GridCells(m_rules.Accounts().at(static_cast<size_t>(row)), language);
        for (int column = 0; column < SysUserInfoRules::kColumnCount; ++column)
            spSkinStringGrid1->item(row, column)->setText(Text(cells[static_cast<size_t>(column)]));
    }
    FitGridColumns(*spSkinStringGrid1, UserGridColumns());
}

void SysUserInfoSheet::LoadPage()
{
    const std::string failure = m_rules.Load();
    ApplyModes();
    // Cleared before FillGrid, which then shows the first account when there is one.
    ClearEditor();
    FillGrid();
    // A load failure is reported only after the grid shows what could be read.
    if (!failure.empty())
        Host().ShowInformationBox(Text(failure));
}

void SysUserInfoSheet::FillGrid()
{
    const int language = Host().Language();
    const std::vector<UserAccount>& accounts = m_rules.Accounts();
    // Without blocking, resizing and filling would fire currentCellChanged and put half-built rows
    // into the editor.
    spSkinStringGrid1->blockSignals(true);
    spSkinStringGrid1->setRowCount(static_cast<int>(accounts.size()));
    for (size_t row = 0; row < accounts.size(); ++row) {
        const auto cells = SysUserInfoRules::GridCells(accounts[row], language);
        for (int column = 0; column < SysUserInfoRules::kColumnCount; ++column)
            spSkinStringGrid1->setItem(static_cast<int>(row), column,
                                       new QTableWidgetItem(Text(cells[static_cast<size_t>(column)])));
    }
    spSkinStringGrid1->blockSignals(false);
    FitGridColumns(*spSkinStringGrid1, UserGridColumns());
    // An empty grid is disabled, and the editor stays cleared.
    spSkinStringGrid1->setEnabled(!accounts.empty());
    if (!accounts.empty()) {
        spSkinStringGrid1->setCurrentCell(0, 0);
        // Called directly because setCurrentCell sends no signal when row 0 was already current,
        // and the handler skips editing modes.
        ShowAccount(0);
    }
}

void SysUserInfoSheet::ApplyModes()
{
    const EditorButtonSet controls{spSkinButton6, spSkinButton11, spSkinButton7, spSkinButton8,
                                   spSkinButton10, spSkinButton9, spSkinGroupBox2, spSkinEdit2};
    // Button and editor states come entirely from the rules' current mode.
    controls.Apply(m_rules.Modes().Buttons());
}

void SysUserInfoSheet::ClearEditor()
{
    for (QLineEdit* edit : {spSkinEdit2, spSkinEdit3, spSkinPasswordEdit2, spSkinEdit4})
        edit->clear();
    // Index -1 shows no group; Delete refuses to act while the group is unset.
    spSkinComboBox2->setCurrentIndex(-1);
    spSkinCheckBox1->setChecked(false);
}

void SysUserInfoSheet::ShowAccount(int row)
{
    // Out-of-range rows, such as -1 from a cleared grid, leave the editor as it is.
    if (row < 0 || row >= static_cast<int>(m_rules.Accounts().size()))
        return;
    const UserAccountEdit edit = SysUserInfoRules::EditorOf(m_rules.Accounts()[static_cast<size_t>(row)]);
    spSkinEdit2->setText(Text(edit.UserID));
    spSkinEdit3->setText(Text(edit.UserName));
    // The stored password is never shown; the field is always emptied.
    spSkinPasswordEdit2->clear();
    spSkinComboBox2->setCurrentIndex(edit.GroupEntry);
    spSkinCheckBox1->setChecked(edit.Enabled);
    spSkinEdit4->setText(Text(edit.NoteText));
}

int SysUserInfoSheet::SelectedAccountRow() const
{
    const int row = spSkinStringGrid1->currentRow();
    if (row < 0 || row >= static_cast<int>(m_rules.Accounts().size()))
        return -1;
    // An account with an empty user ID counts as no selection.
    return m_rules.Accounts()[static_cast<size_t>(row)].UserID.empty() ? -1 : row;
}

UserAccountEdit SysUserInfoSheet::EditorContent() const
{
    // Group index 0 gives 0; anything else, including -1 for no group, gives 1.
    return {StdText(spSkinEdit2->text()),         StdText(spSkinEdit3->text()),
            StdText(spSkinPasswordEdit2->text()), spSkinComboBox2->currentIndex() == 0 ? 0 : 1,
            spSkinCheckBox1->isChecked(),         StdText(spSkinEdit4->text())};
}

void SysUserInfoSheet::spSkinButton6Click()
{
    // The defaults returned fill only the group and enable fields of the editor, which is emptied
    // first.
    const UserAccountEdit edit = m_rules.BeginNew();
    ApplyModes();
    ClearEditor();
    spSkinComboBox2->setCurrentIndex(edit.GroupEntry);
    spSkinCheckBox1->setChecked(edit.Enabled);
}

void SysUserInfoSheet::spSkinButton11Click()
{
    const int row = SelectedAccountRow();
    // Nothing changes when no account is selected or when the rules refuse to modify that user ID.
    if (row < 0 || !m_rules.Modes().BeginModify(m_rules.Accounts()[static_cast<size_t>(row)].UserID))
        return;
    // The editor starts from the stored row: whatever it held before belongs to no account.
    ShowAccount(row);
    ApplyModes();
}

void SysUserInfoSheet::spSkinButton8Click()
{
    // Leaving the editing mode first lets ApplyModes in LoadPage reflect browse mode, and the
    // reload discards what was typed.
    m_rules.Modes().BackToBrowse();
    LoadPage();
}

void SysUserInfoSheet::spSkinButton9Click()
{
    // Reloads from the store without touching the mode.
    LoadPage();
}

void SysUserInfoSheet::spSkinButton7Click()
{
    // Read before Save, which may change the mode.
    const bool wasNew = m_rules.Modes().Mode() == EditorMode::New;
    const UserAccountEdit edit = EditorContent();
    const UserAccountAnswer answer = m_rules.Save(edit);
    if (answer.message.empty())
        return; // browse mode: nothing to save
    ApplyModes();
    // FillGrid selects row 0, so a new account is looked up afterwards.
    if (answer.reloaded)
        FillGrid();
    if (answer.stored) {
        // A new account is shown selected: the last row that bears its name.
        const std::vector<UserAccount>& accounts = m_rules.Accounts();
        // Searches from the end: with accounts a, b, a and a new a, row 2 is selected. Having
        // wasNew in the condition skips the search after a modify.
        for (int row = static_cast<int>(accounts.size()) - 1; wasNew && row >= 0; --row) {
            if (accounts[static_cast<size_t>(row)].UserID == edit.UserID) {
                // Changing the current cell also runs the grid handler, which shows that account
                // when the mode is not an editing one.
                spSkinStringGrid1->setCurrentCell(row, 0);
                break;
            }
        }
    }
    // Shown whatever the outcome, once there is a message.
    Host().ShowInformationBox(Text(answer.message));
}

void SysUserInfoSheet::spSkinButton10Click()
{
    const int row = SelectedAccountRow();
    // Needs a selected account and a group shown in the editor.
    if (row < 0 || spSkinComboBox2->currentIndex() < 0)
        return;
    const int language = Host().Language();
    // The question is asked only when the editor shows the administrators group, index 0, for the
    // selected row.
    if (spSkinComboBox2->currentIndex() == 0
        && !Host().AskYesNo(Text(SysUserInfoRules::kDeleteAdministrator.In(language))))
        return;
    // The account is deleted by user ID, not by row.
    const UserAccountAnswer answer = m_rules.Delete(m_rules.Accounts()[static_cast<size_t>(row)].UserID);
    if (answer.reloaded)
        FillGrid();
    // The message is shown whether or not the grid was reloaded.
    Host().ShowInformationBox(Text(answer.message));
}

} // namespace zelmora
