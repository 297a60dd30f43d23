/*
 * Builds the grid and button row that the log pages share and fills the grid from LogPageModel.
 * FillPage empties the grid, has the model read the table, copies every row's cells, fits the
 * columns and selects the newest row, and only then reports a read failure. DeleteSelectedRows
 * turns the selected range into the model's row numbers, asks the operator, deletes and refills.
 * Subclasses add their buttons with AddButton.
 */
#include "ui/pages/LogSheet.h"

#include "console/ConsoleCore.h"
#include "ui/pages/EditorGrid.h"
#include "ui/pages/PageHost.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>


namespace zelmora {

namespace {
constexpr int kLogRowHeight = 20;
}

LogSheet::LogSheet(PageHost& host, QWidget* parent, const LogTableLayout& layout, const char* groupBoxName,
                   const char* gridName, const std::vector<ControlText>& texts)
    : ConsolePage(host, parent), m_model(host.Core().GetConfigDatabase(), layout), m_texts(texts),
      m_groupBox(new QGroupBox(this)), m_grid(new QTableWidget(m_groupBox)), m_buttons(new QHBoxLayout)
{
    m_groupBox->setObjectName(groupBoxName);
    m_grid->setObjectName(gridName);
    SetUpEditorGrid(*m_grid, layout.Columns);
    // One range of whole rows: a delete takes every row from the top to the bottom one selected.
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Rows keep a fixed height of kLogRowHeight pixels whatever their content, and the operator
    // cannot resize them.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(kLogRowHeight);

    auto* groupLayout = new QVBoxLayout(m_groupBox);
    groupLayout->addWidget(m_grid);
    // The stretch goes in first, so the buttons that AddButton adds later line up at the right.
    m_buttons->addStretch();
    groupLayout->addLayout(m_buttons);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->addWidget(m_groupBox);
    SetGridTitles(*m_grid, layout.Columns, host.Language());
}

// The button gets no text here. SetLanguageTexts sets it from the texts given to the constructor.
QPushButton* LogSheet::AddButton(const char* objectName)
{
    auto* button = new QPushButton(m_groupBox);
    button->setObjectName(objectName);
    button->setMinimumWidth(110);
    m_buttons->addWidget(button);
    return button;
}

void LogSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, m_texts, language);
    SetGridTitles(*m_grid, m_model.Layout().Columns, language);
}

void LogSheet::FillPage()
{
    SetGridTitles(*m_grid, m_model.Layout().Columns, Host().Language());
    // The selection and rows are dropped before the model reads, so no old row stays in the new
    // fill.
    m_grid->clearSelection();
    m_grid->setRowCount(0);
    // The failure text is kept and shown only after the grid is filled and positioned.
    const std::string failure = m_model.Fill();
    const std::vector<LogRow>& rows = m_model.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column < rows[row].Cells.size(); ++column)
            m_grid->setItem(static_cast<int>(row), static_cast<int>(column),
                            new QTableWidgetItem(QString::fromStdString(rows[row].Cells[column])));
    }
    // The widths are the least each column gets: a date and time in this
    // window's font is wider than the width was made for.
    FitGridColumns(*m_grid, m_model.Layout().Columns);
    if (!rows.empty()) {
        // The newest entry is current.
        m_grid->selectRow(m_grid->rowCount() - 1);
        m_grid->scrollToBottom();
    }
    if (!failure.empty())
        Host().ShowInformationBox(QString::fromStdString(failure));
}

void LogSheet::DeleteSelectedRows()
{
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    if (ranges.isEmpty())
        return;
    // Grid rows as the model counts them: the title row is row 0.
    const int topRow = ranges.front().topRow() + 1;
    const int bottomRow = ranges.front().bottomRow() + 1;
    // The model may refuse a range that starts at this row, and then the operator is not asked.
    if (!m_model.CanDelete(topRow))
        return;
    const int language = Host().Language();
    if (!Host().AskYesNo(QString::fromStdString(m_model.DeleteQuestion(language))))
        return;
    const LogPageModel::DeleteResult result = m_model.DeleteRows(topRow, bottomRow, language);
    // The grid is refilled only when rows were deleted, but the model's text is shown either way.
    if (result.Deleted)
        FillPage();
    Host().ShowInformationBox(QString::fromStdString(result.Text));
}

} // namespace zelmora
