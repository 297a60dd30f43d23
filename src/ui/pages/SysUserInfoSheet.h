#pragma once

#include "console/pages/SysUserInfoRules.h"
#include "ui/pages/ConsolePage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zelmora {

// The user accounts page: a grid of the SysUserInfo rows, an editor below it
// and the buttons New, Save, Refresh, Cancel, Delete and Modify. Passwords are
// never shown: the password field starts empty and, when modifying, an empty
// field keeps the stored password.
class SysUserInfoSheet : public ConsolePage {
    Q_OBJECT

public:
    SysUserInfoSheet(PageHost& host, QWidget* parent);

    // SysUserInfoSheetShow: loads the page in browse mode.
    void PageShow() override;
    void SetLanguageTexts(int language) override;

    void spSkinButton6Click();  // New
    void spSkinButton7Click();  // Save
    void spSkinButton8Click();  // Cancel
    void spSkinButton9Click();  // Refresh
    void spSkinButton10Click(); // Delete
    void spSkinButton11Click(); // Modify

    QGroupBox* spSkinGroupBox1;
    QTableWidget* spSkinStringGrid1;
    QGroupBox* spSkinGroupBox2;
    QLineEdit* spSkinEdit2;
    QLineEdit* spSkinEdit3;
    QLineEdit* spSkinPasswordEdit2;
    QComboBox* spSkinComboBox2;
    QCheckBox* spSkinCheckBox1;
    QLineEdit* spSkinEdit4;
    QPushButton* spSkinButton6;
    QPushButton* spSkinButton7;
    QPushButton* spSkinButton9;
    QPushButton* spSkinButton8;
    QPushButton* spSkinButton10;
    QPushButton* spSkinButton11;

private:
    void BuildGrid();
    void BuildEditor();
    void BuildButtons();
    void LoadPage();
    void FillGrid();
    void ApplyModes();
    void ClearEditor();
    void ShowAccount(int row);
    // The grid's selected row when it is a data row with an account; -1 otherwise.
    int SelectedAccountRow() const;
    UserAccountEdit EditorContent() const;

    SysUserInfoRules m_rules;
};

} // namespace zelmora
