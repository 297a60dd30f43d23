#pragma once

#include "console/pages/OperatorLogin.h"
#include "ui/pages/ConsolePage.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelmora {

class TChangePasswordDlg_Form;

// The login page. It also owns the commands that belong to the login: the
// two logouts (N4 and the tool bar's spSkinSpeedButton10), the auto-login
// toggle N59 and the password change N9, whose dialog it makes once and keeps.
class LoginSheet : public ConsolePage {
    Q_OBJECT

public:
    LoginSheet(PageHost& host, QWidget* parent);

    // LoginSheetShow: offers the user ID last tried and empties the password.
    void PageShow() override;
    void SetLanguageTexts(int language) override;
    // Start-up stage two has run: the automatic login follows it, once.
    void WindowMessage(int message, int seat) override;
    void RoleChanged(LoginRole role) override;
    void ActionTriggered(const QString& actionName) override;

    // The login button (spSkinButton4Click).
    void spSkinButton4Click();
    // The automatic login of start-up stage two.
    void AutoLogin();
    void Logout();
    TChangePasswordDlg_Form& ChangePasswordDialog() { return *m_changePassword; }

    QLabel* UserIDLabel;
    QLineEdit* spSkinEdit1;
    QLabel* PasswordLabel;
    QLineEdit* spSkinPasswordEdit1;
    QPushButton* spSkinButton4;

private:
    void Admit(const LoginAnswer& answer);
    // The main window's auto-login item; null outside the window (page tests without one).
    QAction* AutoLoginAction() const;

    OperatorLogin m_login;
    TChangePasswordDlg_Form* m_changePassword;
    bool m_autoLoginDone = false;
};

} // namespace zelmora
