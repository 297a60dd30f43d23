/*
 * Builds the window-settings block: a grid of ten tool-bar check boxes, and a row holding the
 * three language boxes and the log box. Each box reports only user clicks, as signals that carry
 * its index or choice. The language boxes first apply a one-or-none rule through CheckLanguageBox.
 * Texts appends every tool-bar button hint to a fixed caption table, and SetLanguageTexts applies
 * that table to all the boxes.
 */
#include "ui/pages/WindowSettingsBoxes.h"

#include "ui/ToolbarTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zelmora {

namespace {

// Indexed by language choice: kAutomatic 0, kChinese 1, kEnglish 2.
const char* const kLanguageBoxNames[] = {"spSkinCheckBox30", "spSkinCheckBox31", "spSkinCheckBox32"};

QCheckBox* NewCheckBox(const char* objectName, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(objectName);
    box->setChecked(checked);
    return box;
}

} // namespace

WindowSettingsBoxes::WindowSettingsBoxes(QWidget* parent) : QWidget(parent)
{
    setObjectName("WindowSettingsBoxes");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* toolbarGroup = new QGroupBox(this);
    toolbarGroup->setObjectName("spSkinGroupBox45");
    auto* toolbarLayout = new QGridLayout(toolbarGroup);
    for (size_t i = 0; i < m_toolbarBoxes.size(); ++i) {
        QCheckBox* box = NewCheckBox(ToolbarRows()[i].CheckBoxName, true, toolbarGroup);
        // Five rows per column, so box 7 lands at row 2, column 1.
        toolbarLayout->addWidget(box, static_cast<int>(i % 5), static_cast<int>(i / 5));
        // clicked, unlike toggled, is not emitted by setChecked, so states set from code stay
        // silent.
        connect(box, &QCheckBox::clicked, this,
                [this, i](bool checked) { emit ToolbarBoxClicked(static_cast<int>(i), checked); });
        m_toolbarBoxes[i] = box;
    }
    layout->addWidget(toolbarGroup);

    auto* row = new QHBoxLayout;
    auto* languageGroup = new QGroupBox(this);
    languageGroup->setObjectName("spSkinGroupBox48");
    auto* languageLayout = new QHBoxLayout(languageGroup);
    for (int choice = kAutomatic; choice <= kEnglish; ++choice) {
        // Only the automatic box starts checked.
        QCheckBox* box = NewCheckBox(kLanguageBoxNames[choice], choice == kAutomatic, languageGroup);
        languageLayout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, choice](bool checked) {
            // A click on the checked box clears it and leaves the group empty.
            if (checked)
                CheckLanguageBox(choice);
            // Emitted after the rule has run, so handlers see the group's final state.
            emit LanguageBoxClicked(choice, checked);
        });
        m_languageBoxes[static_cast<size_t>(choice)] = box;
    }
    row->addWidget(languageGroup);
    m_logBox = NewCheckBox("spSkinCheckBox33", false, this);
    connect(m_logBox, &QCheckBox::clicked, this, &WindowSettingsBoxes::LogBoxClicked);
    row->addWidget(m_logBox);
    row->addStretch();
    layout->addLayout(row);
}

void WindowSettingsBoxes::CheckLanguageBox(int choice)
{
    // Checks the chosen box and clears the other two; a choice outside 0..2 clears all three.
    for (int other = kAutomatic; other <= kEnglish; ++other)
        m_languageBoxes[static_cast<size_t>(other)]->setChecked(other == choice);
}

const std::vector<ControlText>& WindowSettingsBoxes::Texts()
{
    static const std::vector<ControlText> texts = [] {
        // Built once inside a lambda so the tool-bar rows can be appended after the fixed entries.
        std::vector<ControlText> table = {
            {"spSkinGroupBox45", {"View Toolbar", "顯示工具列"}},
            {"spSkinGroupBox48", {"Language", "語言選擇"}},
            {"spSkinCheckBox30", {"System", "自動"}},
            {"spSkinCheckBox31", {"Chinese", "中文"}},
            {"spSkinCheckBox32", {"English", "英文"}},
            {"spSkinCheckBox33", {"Save Log", "啟動系統紀錄"}},
        };
        // Each tool-bar box reads like its button's hint.
        for (const ToolbarRow& button : ToolbarRows())
            table.push_back({button.CheckBoxName, button.Hint});
        return table;
    }();
    return texts;
}

void WindowSettingsBoxes::SetLanguageTexts(int language)
{
    // Renames every box and both group boxes in the chosen language from the shared table.
    ApplyControlTexts(*this, Texts(), language);
}

} // namespace zelmora
