#pragma once

#include "ui/pages/ControlTexts.h"

#include <QWidget>

#include <array>

class QCheckBox;

namespace zelmora {

// The window's own settings on the system parameter page: the ten tool-bar
// boxes ("View Toolbar"), the system-log box and the three language boxes.
// The page that shows them makes one (new WindowSettingsBoxes(this)) and lays
// it out; the main window finds it, sets its boxes and handles its clicks.
// Only clicks signal: a state set from code runs no handler.
class WindowSettingsBoxes : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAutomatic = 0; // language choices, as "Language" of [SYSTEM] stores them
    static constexpr int kChinese = 1;
    static constexpr int kEnglish = 2;

    explicit WindowSettingsBoxes(QWidget* parent);

    // spSkinCheckBox18 .. spSkinCheckBox27, in tool-bar order.
    QCheckBox* ToolbarBox(int index) const { return m_toolbarBoxes[static_cast<size_t>(index)]; }
    QCheckBox* LogBox() const { return m_logBox; }
    // spSkinCheckBox30 (automatic), 31 (Chinese), 32 (English) by choice.
    QCheckBox* LanguageBox(int choice) const { return m_languageBoxes[static_cast<size_t>(choice)]; }
    // Checks the box of the choice and clears the other two.
    void CheckLanguageBox(int choice);

    void SetLanguageTexts(int language);
    static const std::vector<ControlText>& Texts();

signals:
    void ToolbarBoxClicked(int index, bool checked);
    void LogBoxClicked(bool checked);
    // After the group's rule ran: checking a box clears the other two, clicking the checked box clears it.
    void LanguageBoxClicked(int choice, bool checked);

private:
    std::array<QCheckBox*, 10> m_toolbarBoxes{};
    QCheckBox* m_logBox;
    std::array<QCheckBox*, 3> m_languageBoxes{};
};

} // namespace zelmora
