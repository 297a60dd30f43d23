/*
 * Builds the login box and sends the login page's commands to OperatorLogin. A click on the
 * button, Return in the password edit and the automatic login at start-up all end in Admit. Admit
 * sets the host's role and moves to EmptySheet when the answer names a role, then shows any
 * message. Logout reverses this, and the auto-login menu item is kept checked to match what the
 * model reports for the current role.
 */
#include "ui/pages/LoginSheet.h"

#include "config/WindowMessages.h"
#include "console/ConsoleCore.h"
#include "ui/NamedWidget.h"
#include "ui/TChangePasswordDlg_Form.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/EngineText.h"
#include "ui/pages/PageHost.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelmora {

namespace {

constexpr int kUserIDLength = 30;

const std::vector<ControlText> kLoginSheetTexts = {
    {"spSkinStdLabel5", {"User ID:", "帳號:"}},
    {"spSkinStdLabel6", {"Password:", "密碼:"}},
    {"spSkinButton4", {"LOGIN", "登入"}},
};

} // namespace

LoginSheet::LoginSheet(PageHost& host, QWidget* parent) : ConsolePage(host, parent), m_login(host.Core())
{
    auto* box = NewNamed<QWidget>("LoginBox", this);
    auto* grid = new QGridLayout(box);
    UserIDLabel = NewNamed<QLabel>("spSkinStdLabel5", box);
    spSkinEdit1 = NewNamed<QLineEdit>("spSkinEdit1", box);
    // The edit starts with the default user ID, and PageShow replaces it with the ID the model
    // offers.
    spSkinEdit1->setText(OperatorLogin::kDefaultUserID);
    spSkinEdit1->setMaxLength(kUserIDLength);
    PasswordLabel = NewNamed<QLabel>("spSkinStdLabel6", box);
    spSkinPasswordEdit1 = NewNamed<QLineEdit>("spSkinPasswordEdit1", box);
    spSkinPasswordEdit1->setEchoMode(QLineEdit::Password);
    spSkinButton4 = NewNamed<QPushButton>("spSkinButton4", box);
    spSkinButton4->setDefault(true);
    grid->addWidget(UserIDLabel, 0, 0);
    grid->addWidget(spSkinEdit1, 0, 1);
    grid->addWidget(PasswordLabel, 1, 0);
    grid->addWidget(spSkinPasswordEdit1, 1, 1);
    grid->addWidget(spSkinButton4, 2, 1, Qt::AlignRight);
    box->setFixedWidth(320);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    connect(spSkinButton4, &QPushButton::clicked, this, &LoginSheet::spSkinButton4Click);
    connect(spSkinPasswordEdit1, &QLineEdit::returnPressed, this, &LoginSheet::spSkinButton4Click);
    // The password dialog is made once, with the page as its parent, and every N9 reuses it.
    m_changePassword = new TChangePasswordDlg_Form(host, this);
}

void LoginSheet::PageShow()
{
    // The model gets the edit's current text and returns the ID to offer. When there is an ID, the
    // focus goes straight to the password.
    spSkinEdit1->setText(Text(m_login.LoginPageUserID(spSkinEdit1->text().toStdString())));
    spSkinPasswordEdit1->clear();
    if (!spSkinEdit1->text().isEmpty())
        spSkinPasswordEdit1->setFocus();
}

void LoginSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, kLoginSheetTexts, language);
}

void LoginSheet::WindowMessage(int message, int /*seat*/)
{
    // The automatic login needs WM_SYSTEM_START and a core that reports the system started, and it
    // runs only once. A start message that arrives earlier leaves the automatic login for a later
    // message.
    if (message == WM_SYSTEM_START && !m_autoLoginDone && Host().Core().IsSystemStarted()) {
        m_autoLoginDone = true;
        AutoLogin();
    }
}

void LoginSheet::spSkinButton4Click()
{
    Admit(m_login.Login(spSkinEdit1->text().toStdString(), spSkinPasswordEdit1->text().toStdString()));
}

void LoginSheet::AutoLogin()
{
    Admit(m_login.AutoLogin());
}

void LoginSheet::Admit(const LoginAnswer& answer)
{
    // An answer of Nobody keeps the login page. The message is shown whether or not the login
    // succeeded.
    if (answer.role != LoginRole::Nobody) {
        Host().SetRole(answer.role);
        Host().ShowPage("EmptySheet");
    }
    if (!answer.message.empty())
        Host().ShowInformationBox(Text(answer.message));
}

// Broadcasts keep running: a logout only closes the console's functions.
void LoginSheet::Logout()
{
    m_login.Logout();
    Host().SetRole(LoginRole::Nobody);
    Host().ShowPage("LoginSheet");
}

void LoginSheet::RoleChanged(LoginRole role)
{
    // Outside the main window there is no N59 item, and nothing happens.
    if (QAction* action = AutoLoginAction())
        action->setChecked(m_login.AutoLoginChecked(role));
}

void LoginSheet::ActionTriggered(const QString& actionName)
{
    // This page ignores any action name not listed here.
    if (actionName == "N4" || actionName == "spSkinSpeedButton10") {
        Logout();
    } else if (actionName == "N59") {
        // The model flips the setting and returns its new state, and the menu item then mirrors
        // that state.
        const bool on = m_login.ToggleAutoLogin();
        if (QAction* action = AutoLoginAction())
            action->setChecked(on);
    } else if (actionName == "N9") {
        m_changePassword->exec();
    }
}

QAction* LoginSheet::AutoLoginAction() const
{
    // The item is looked up by objectName in the top-level window on each call and is never
    // stored.
    return window()->findChild<QAction*>("N59");
}

} // namespace zelmora
