#pragma once

#include "console/pages/GridTexts.h"

#include <functional>
#include <string>
#include <vector>

class QTableWidget;

namespace zelmora {

// The grid of an editor page: whole rows selected, one at a time, no
// editing in place; the column titles stand in the header.
void SetUpEditorGrid(QTableWidget& grid, const std::vector<GridColumn>& columns);
// Titles in the language (1 Chinese, anything else English) and the widths,
// each column at least as wide as its title.
void SetGridTitles(QTableWidget& grid, const std::vector<GridColumn>& columns, int language);
// Widens each column that is narrower than its title as the header draws it,
// so that no title is cut short in either language. Every grid of the
// window sizes its columns through here once its titles are set.
void WidenColumnsToTitles(QTableWidget& grid);
// Widens each column to its title and cells, never below its width in `columns`:
// every grid that shows rows fits them so, and no date or name is cut short.
void FitGridColumns(QTableWidget& grid, const std::vector<GridColumn>& columns);
// Fills the grid with `rowCount` rows of cellText(row, column), without
// emitting its selection signals; the grid is enabled only with rows, and
// `currentRow` (-1 for none) becomes the current row.
void ShowGridRows(QTableWidget& grid, int rowCount, const std::function<std::string(int row, int column)>& cellText,
                  int currentRow);

} // namespace zelmora
