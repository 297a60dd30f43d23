/*
 * Shows a read-only grid of schedule rows that PlanSummaryModel builds. The constructor lays out
 * the grid and a Refresh button, then applies the host's language. Refresh reloads the model and
 * redraws every row, refits the titles and columns, selects the last row and then shows the
 * model's messages.
 */
#include "ui/pages/PlanSummarySheet.h"

#include "ui/pages/EditorGrid.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelmora {
namespace {

// Row height in pixels; the constructor also fixes the vertical header, so users cannot resize
// rows.
constexpr int kSummaryRowHeight = 20;

const std::vector<ControlText> kPlanSummaryTexts{
    {"spSkinGroupBox47", {"Schedule Summary", "排程總覽"}},
    {"spSkinButton74", {"Refresh", "更新資料"}},
};

} // namespace

// m_model is built over m_services, so m_services must stay declared before m_model for it to
// exist when m_model is constructed.
PlanSummarySheet::PlanSummarySheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent), m_services(host.Core()), m_model(m_services),
      m_grid(Named(new QTableWidget, "spSkinStringGrid13"))
{
    SetUpEditorGrid(*m_grid, PlanSummaryModel::Columns());
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(kSummaryRowHeight);
    auto* refresh = Named(new QPushButton, "spSkinButton74");
    refresh->setMinimumWidth(110);
    connect(refresh, &QPushButton::clicked, this, &PlanSummarySheet::Refresh);

    auto* box = Named(new QGroupBox, "spSkinGroupBox47");
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    boxLayout->addLayout(buttons);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->addWidget(box);
    // The language is applied last, once the grid and the button exist, because it also sets and
    // fits the grid titles.
    SetLanguageTexts(host.Language());
}

void PlanSummarySheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, kPlanSummaryTexts, language);
    ShowTitles(language);
}

void PlanSummarySheet::ShowTitles(int language)
{
    // Column widths are fitted after the titles are set, so the new titles count toward each
    // width.
    SetGridTitles(*m_grid, PlanSummaryModel::Columns(), language);
    // A title, a name or a long source list widens its column.
    FitGridColumns(*m_grid, PlanSummaryModel::Columns());
}

void PlanSummarySheet::Refresh()
{
    const int language = Host().Language();
    // The language passed to Refresh is the host's current one, read at each call.
    const PageMessages messages = m_model.Refresh(language);
    const auto& rows = m_model.Rows();
    const int count = static_cast<int>(rows.size());
    // The cell lambda indexes the model's rows by grid row and column, so each row must hold a
    // value for every column in Columns().
    ShowGridRows(
        *m_grid, count,
        [&rows](int row, int column) { return rows[static_cast<size_t>(row)][static_cast<size_t>(column)]; },
        count - 1);
    // Titles and widths are redone after the rows change, so any new long entries widen their
    // columns.
    ShowTitles(language);
    // With no rows there is nothing to select; with 5 rows, row 4 is selected.
    if (count > 0)
        m_grid->selectRow(count - 1);
    // Messages are shown after the grid is updated, so the grid already holds the new rows when a
    // message appears.
    ShowPageMessages(Host(), messages);
}

} // namespace zelmora
