#pragma once

#include "console/ConsoleCore.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/EditorButtonSet.h"
#include "ui/pages/EditorGrid.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <vector>

namespace zelmora {

// A list-and-editor page over its rules (an EditorPageModel with the
// grid's Columns and CellText): the grid of the rows, the six buttons wired
// to the rules' actions, and the controls that follow the edit mode. Every
// action ends in Run: the page shows the rules' state, then the texts. A
// page lays the controls out and moves the editor box's values to and from
// the rules.
template <typename ModelType>
class EditorPageSheet : public ConsolePage {
public:
    // Showing the page returns it to browse mode and reloads it.
    void PageShow() override { Run(m_model.Load(Host().Language())); }

    const ModelType& Model() const { return m_model; }

protected:
    // The objectNames of the grid and of the Add, Modify, Save, Cancel, Delete and Refresh buttons.
    struct ControlNames {
        const char* grid;
        const char* add;
        const char* modify;
        const char* save;
        const char* cancel;
        const char* remove;
        const char* refresh;
    };

    EditorPageSheet(PageHost& host, QWidget* parent, const ControlNames& names)
        : ConsolePage(host, parent),
          m_model(host.Core().GetConfigDatabase()),
          m_grid(Named(new QTableWidget, names.grid)),
          m_add(Named(new QPushButton, names.add)),
          m_modify(Named(new QPushButton, names.modify)),
          m_save(Named(new QPushButton, names.save)),
          m_cancel(Named(new QPushButton, names.cancel)),
          m_remove(Named(new QPushButton, names.remove)),
          m_refresh(Named(new QPushButton, names.refresh))
    {
        SetUpEditorGrid(*m_grid, ModelType::Columns());
    }

    // The buttons in the order the pages lay them out.
    std::vector<QPushButton*> Buttons() const { return {m_add, m_modify, m_save, m_cancel, m_remove, m_refresh}; }

    // Wires the buttons and the grid once the page has laid them out; the
    // editor box and the key edit follow the mode from then on.
    void ConnectEditor(QWidget* editorBox, QWidget* keyEdit)
    {
        m_buttons = {m_add, m_modify, m_save, m_cancel, m_remove, m_refresh, editorBox, keyEdit};
        m_keyEdit = qobject_cast<QLineEdit*>(keyEdit);
        connect(m_add, &QPushButton::clicked, this, [this] {
            Run(m_model.Add());
            SelectProposedKey();
        });
        connect(m_modify, &QPushButton::clicked, this, [this] {
            m_model.Modify();
            Run({});
        });
        connect(m_save, &QPushButton::clicked, this, [this] {
            TakeEditor();
            Run(m_model.Save(Host().Language()));
        });
        connect(m_cancel, &QPushButton::clicked, this, [this] { Run(m_model.Cancel(Host().Language())); });
        connect(m_remove, &QPushButton::clicked, this, [this] { Run(m_model.Delete(Host().Language())); });
        connect(m_refresh, &QPushButton::clicked, this, [this] { Run(m_model.Load(Host().Language())); });
        connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
            m_model.SelectRow(row);
            if (!m_model.Modes().Editing())
                ShowEditor();
        });
        // Until the page is first shown: editor box, Save and Cancel off.
        m_buttons.Apply(EditorModeMachine::ButtonsFor(EditorMode::Browse));
    }

    void Run(const PageMessages& messages)
    {
        ShowRows();
        ShowEditor();
        m_buttons.Apply(m_model.Modes().Buttons());
        ShowPageMessages(Host(), messages);
    }

    // The grid's titles in the language, then its rows in it.
    void ShowGridTexts(int language)
    {
        SetGridTitles(*m_grid, ModelType::Columns(), language);
        ShowRows();
    }

    void ShowRows()
    {
        const int language = Host().Language();
        const auto& rows = m_model.Rows();
        ShowGridRows(
            *m_grid, static_cast<int>(rows.size()),
            [&](int row, int column) { return m_model.CellText(rows[static_cast<size_t>(row)], column, language); },
            m_model.CurrentRow());
        FitGridColumns(*m_grid, ModelType::Columns());
    }

    // The key edit takes the focus with the proposed key selected, so that
    // what the operator types replaces the proposal instead of adding to it.
    void SelectProposedKey()
    {
        if (m_keyEdit == nullptr || !m_keyEdit->isEnabled())
            return;
        m_keyEdit->setFocus();
        m_keyEdit->selectAll();
    }

    virtual void ShowEditor() = 0;
    virtual void TakeEditor() = 0;

    ModelType m_model;
    QTableWidget* m_grid;

private:
    QPushButton* m_add;
    QPushButton* m_modify;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_remove;
    QPushButton* m_refresh;
    EditorButtonSet m_buttons;
    QLineEdit* m_keyEdit = nullptr;
};

} // namespace zelmora
