/*
 * Sets up and fills the QTableWidget of the editor pages. SetUpEditorGrid fixes row selection and
 * read-only cells once and writes the titles in English; SetGridTitles rewrites titles and widths
 * on each language pass; FitGridColumns sizes columns to their cells after rows are shown;
 * ShowGridRows rebuilds every row with signals blocked.
 */
#include "ui/pages/EditorGrid.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace zelmora {

void SetUpEditorGrid(QTableWidget& grid, const std::vector<GridColumn>& columns)
{
    grid.setColumnCount(static_cast<int>(columns.size()));
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.verticalHeader()->hide();
    grid.horizontalHeader()->setHighlightSections(false);
    // Language 0 is not 1, so the titles start in English until the page's language pass.
    SetGridTitles(grid, columns, 0);
}

void SetGridTitles(QTableWidget& grid, const std::vector<GridColumn>& columns, int language)
{
    QStringList titles;
    for (const GridColumn& column : columns)
        titles << QString::fromStdString(column.title.In(language));
    grid.setHorizontalHeaderLabels(titles);
    for (int column = 0; column < static_cast<int>(columns.size()); ++column)
        grid.setColumnWidth(column, columns[static_cast<size_t>(column)].width);
    WidenColumnsToTitles(grid);
}

void WidenColumnsToTitles(QTableWidget& grid)
{
    const QHeaderView& header = *grid.horizontalHeader();
    for (int column = 0; column < grid.columnCount(); ++column)
        grid.setColumnWidth(column, std::max(grid.columnWidth(column), header.sectionSizeHint(column)));
}

void FitGridColumns(QTableWidget& grid, const std::vector<GridColumn>& columns)
{
    for (int column = 0; column < grid.columnCount(); ++column) {
        grid.resizeColumnToContents(column);
        // The width fitted to cells and title is kept only above the table's width: cells needing
        // 60 in a column of 100 leave 100.
        grid.setColumnWidth(column, std::max(columns[static_cast<size_t>(column)].width, grid.columnWidth(column)));
    }
}

void ShowGridRows(QTableWidget& grid, int rowCount, const std::function<std::string(int row, int column)>& cellText,
                  int currentRow)
{
    // Blocks currentCellChanged while items are rebuilt and during setCurrentCell below, so
    // filling never reaches the model's SelectRow; the block ends on return.
    const QSignalBlocker blocker(&grid);
    // Deletes the old items but keeps the header titles.
    grid.clearContents();
    grid.setRowCount(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < grid.columnCount(); ++column)
            grid.setItem(row, column, new QTableWidgetItem(QString::fromStdString(cellText(row, column))));
    }
    // An empty grid is disabled, so nothing can be selected in it.
    grid.setEnabled(rowCount > 0);
    if (currentRow >= 0)
        grid.setCurrentCell(currentRow, 0);
}

} // namespace zelmora
