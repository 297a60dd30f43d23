#include "ui/pages/GroupInfoSheet.h"

#include "console/ConsoleCore.h"
#include "ui/pages/CellBoundEditorDelegate.h"
#include "ui/pages/EditorGrid.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zelmora {

GroupInfoSheet::GroupInfoSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent), m_model(host.Core().GetConfigDatabase()),
      m_grid(Named(new QTableWidget(GroupInfoModel::kGroupCount, 2), "spSkinStringGrid6")),
      m_nameDelegate(new CellBoundEditorDelegate(m_grid))
{
    m_grid->setItemDelegateForColumn(kNameColumn, m_nameDelegate);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    SetGridTitles(*m_grid, GroupInfoModel::Columns(), 0);
    // The group numbers are fixed, whatever the table holds.
    for (int row = 0; row < GroupInfoModel::kGroupCount; ++row) {
        auto* number = new QTableWidgetItem(QString::fromStdString(GroupInfoModel::GroupID(row)));
        number->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(row, 0, number);
        m_grid->setItem(row, kNameColumn, new QTableWidgetItem);
    }
    (new QVBoxLayout(this))->addWidget(m_grid);
    connect(m_grid, &QTableWidget::itemChanged, this, &GroupInfoSheet::NameEdited);
    connect(m_nameDelegate, &QAbstractItemDelegate::closeEditor, this, &GroupInfoSheet::NameEditorClosed);
}

// A name editor still open when the page goes commits its text and closes as
// the grid, a child, is destroyed: by then this object is a plain QWidget,
// and neither must reach a slot of the page.
GroupInfoSheet::~GroupInfoSheet()
{
    disconnect(m_grid, nullptr, this, nullptr);
    disconnect(m_nameDelegate, nullptr, this, nullptr);
}

void GroupInfoSheet::PageShow()
{
    SetGridTitles(*m_grid, GroupInfoModel::Columns(), Host().Language());
    const PageMessages messages = m_model.Load();
    ShowNames();
    ShowPageMessages(Host(), messages);
}

void GroupInfoSheet::SetLanguageTexts(int language)
{
    SetGridTitles(*m_grid, GroupInfoModel::Columns(), language);
}

void GroupInfoSheet::ShowNames()
{
    const QSignalBlocker blocker(m_grid);
    for (int row = 0; row < GroupInfoModel::kGroupCount; ++row)
        m_grid->item(row, kNameColumn)->setText(QString::fromStdString(m_model.Name(row)));
}

// An edit of a name cell ended: store it. A refused name or a failed write
// puts the stored name back, so the grid never shows a name the table does
// not hold; what was typed stays in a cell editor opened again, to be mended
// or left with Escape. The model says a refusal once per typed text.
void GroupInfoSheet::NameEdited(QTableWidgetItem* item)
{
    if (item->column() != kNameColumn)
        return;
    const int row = item->row();
    const QString typed = item->text();
    const PageMessages messages = m_model.SetName(row, typed.toStdString(), Host().Language());
    ShowNames();
    ShowPageMessages(Host(), messages);
    if (m_model.Name(row) != typed.toStdString()) {
        // Later: the editor that ended the edit is still closing.
        QTimer::singleShot(0, this, [this, row, typed] { EditAgain(row, typed); });
    }
}

// Escape closes an editor without storing its text: a refusal of the same text later is said again.
void GroupInfoSheet::NameEditorClosed(QWidget*, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache)
        m_model.ForgetRefusal();
}

void GroupInfoSheet::EditAgain(int row, const QString& typed)
{
    QTableWidgetItem* item = m_grid->item(row, kNameColumn);
    m_grid->setCurrentItem(item);
    m_grid->editItem(item);
    if (auto* editor = qobject_cast<QLineEdit*>(m_grid->indexWidget(m_grid->model()->index(row, kNameColumn))))
        editor->setText(typed);
}

} // namespace zelmora
