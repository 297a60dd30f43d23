#pragma once

#include "console/pages/ChangePasswordRules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelmora {

class PageHost;

// The change-password dialog: the logged-in operator types his new password
// twice. It is made once with the login page and hidden between uses; each
// showing starts empty, in the language in force.
class TChangePasswordDlg_Form : public QDialog {
    Q_OBJECT

public:
    TChangePasswordDlg_Form(PageHost& host, QWidget* owner);

    QLabel* spSkinLabel1;
    QLineEdit* spSkinPasswordEdit1;
    QLabel* spSkinLabel2;
    QLineEdit* spSkinPasswordEdit2;
    QPushButton* spSkinButton1;
    QPushButton* spSkinButton2;

public slots:
    // Confirm: stays open after a failed check, closes after the database was tried.
    void spSkinButton1Click();
    void spSkinButton2Click();

protected:
    // FormShow: the texts of the language in force, both edits empty, the focus on the first.
    void showEvent(QShowEvent* event) override;

private:
    PageHost& m_host;
    ChangePasswordRules m_rules;
};

} // namespace zelmora
