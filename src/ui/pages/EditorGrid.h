#pragma once

#include "console/pages/GridTexts.h"

#include <vector>

class QTableWidget;

namespace zelmora {

// The grid of an editor page: whole rows selected, one at a time, no
// editing in place; the column titles stand in the header.
void SetUpEditorGrid(QTableWidget& grid, const std::vector<GridColumn>& columns);
// Titles in the language (1 Chinese, anything else English) and the widths.
void SetGridTitles(QTableWidget& grid, const std::vector<GridColumn>& columns, int language);

} // namespace zelmora
