#pragma once

#include "console/pages/GroupInfoModel.h"
#include "ui/pages/ConsolePage.h"

#include <QAbstractItemDelegate>

class QTableWidget;
class QTableWidgetItem;

namespace zelmora {

// The group names page: the sixteen groups and their names, edited in place
// in the grid and stored by GroupInfoModel as each edit ends.
class GroupInfoSheet : public ConsolePage {
    Q_OBJECT

public:
    static constexpr int kNameColumn = 1;

    GroupInfoSheet(PageHost& host, QWidget* parent);
    ~GroupInfoSheet() override;

    void PageShow() override;
    void SetLanguageTexts(int language) override;

private:
    void ShowNames();
    void NameEdited(QTableWidgetItem* item);
    // Opens the name cell's editor again, holding `typed`.
    void EditAgain(int row, const QString& typed);
    void NameEditorClosed(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);

    GroupInfoModel m_model;
    QTableWidget* m_grid;
    QAbstractItemDelegate* m_nameDelegate;
};

} // namespace zelmora
