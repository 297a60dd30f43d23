/*
 * Finds the text in a page's tables that its column is too narrow to show, for tests that check a
 * page's layout. Each table under the page is walked column by column, skipping hidden columns.
 * Each header title, and each cell text when asked, is measured with the font that part draws in,
 * and the style's margins are added before comparing against the column's width.
 */
#pragma once

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>

#include <string>
#include <vector>

namespace zelmora::test {

// The titles of the page's grids, and with `withCells` their cell texts too,
// that their column is too narrow to show whole: "grid column: text" each.
inline std::vector<std::string> CutShortGridTexts(QWidget& page, bool withCells)
{
    std::vector<std::string> cut;
    for (const QTableWidget* grid : page.findChildren<QTableWidget*>()) {
        const QHeaderView& header = *grid->horizontalHeader();
        // The header margin lies on both sides of a title, so it is counted twice.
        const int titleMargins = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        // Cells get the focus frame's horizontal margin plus one pixel on each side; a margin of
        // 2, for example, gives 2 * (2 + 1) = 6 pixels in all.
        const int cellMargins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            const auto check = [&](const QString& text, const QFontMetrics& metrics, int margins) {
                // Text that exactly fills the column still fits; only text wider than the column
                // is noted.
                if (metrics.horizontalAdvance(text) + margins > grid->columnWidth(column))
                    cut.push_back(grid->objectName().toStdString() + " " + std::to_string(column) + ": " +
                                  text.toStdString());
            };
            if (const QTableWidgetItem* title = grid->horizontalHeaderItem(column))
                check(title->text(), header.fontMetrics(), titleMargins);
            // With withCells false the loop ends at once, so only titles are checked.
            for (int row = 0; withCells && row < grid->rowCount(); ++row) {
                if (const QTableWidgetItem* cell = grid->item(row, column))
                    check(cell->text(), grid->fontMetrics(), cellMargins);
            }
        }
    }
    return cut;
}

} // namespace zelmora::test
