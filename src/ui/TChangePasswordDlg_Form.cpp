/*
 * Builds the change-password dialog once, each widget under the objectName that the text table and
 * tests find it by, and connects both buttons. Each showing sets the captions in the host's
 * language, empties both edits and centres the dialog on the main window. Confirm passes both
 * texts to ChangePasswordRules and acts on the outcome it returns.
 */
#include "ui/TChangePasswordDlg_Form.h"

#include "console/ConsoleCore.h"
#include "ui/NamedWidget.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/PageHost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zelmora {

namespace {

// Both edits stop taking characters at 30, so a longer password reaches the rules already cut
// short.
constexpr int kPasswordLength = 30;
constexpr BilingualText kCaption{"CHANGE PASSWORD", "變更密碼"};

// Keyed by objectName: a text is applied only when its key matches a name given in the
// constructor.
const std::vector<ControlText> kChangePasswordTexts = {
    {"spSkinLabel1", {"New password:", "請輸入密碼:"}},
    {"spSkinLabel2", {"Confirm new password:", "請再次輸入密碼:"}},
    {"spSkinButton1", {"Confirm", "確定"}},
    {"spSkinButton2", {"Cancel", "取消"}},
};

QLineEdit* NewPasswordEdit(const char* objectName, QWidget* parent)
{
    auto* edit = NewNamed<QLineEdit>(objectName, parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordLength);
    return edit;
}

} // namespace

TChangePasswordDlg_Form::TChangePasswordDlg_Form(PageHost& host, QWidget* owner)
    : QDialog(owner), m_host(host), m_rules(host.Core())
{
    setObjectName("ChangePasswordDlg_Form");
    // Asks for a title bar only, without close or other title-bar buttons, which leaves the two
    // buttons and Escape to close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    spSkinLabel1 = NewNamed<QLabel>("spSkinLabel1", this);
    spSkinPasswordEdit1 = NewPasswordEdit("spSkinPasswordEdit1", this);
    spSkinLabel2 = NewNamed<QLabel>("spSkinLabel2", this);
    spSkinPasswordEdit2 = NewPasswordEdit("spSkinPasswordEdit2", this);
    spSkinButton1 = NewNamed<QPushButton>("spSkinButton1", this);
    // Enter in either edit clicks Confirm.
    spSkinButton1->setDefault(true);
    spSkinButton2 = NewNamed<QPushButton>("spSkinButton2", this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(spSkinLabel1, 0, 0);
    layout->addWidget(spSkinPasswordEdit1, 1, 0);
    layout->addWidget(spSkinLabel2, 2, 0);
    layout->addWidget(spSkinPasswordEdit2, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spSkinButton1);
    buttons->addWidget(spSkinButton2);
    layout->addLayout(buttons, 4, 0);
    setMinimumWidth(300);

    connect(spSkinButton1, &QPushButton::clicked, this, &TChangePasswordDlg_Form::spSkinButton1Click);
    connect(spSkinButton2, &QPushButton::clicked, this, &TChangePasswordDlg_Form::spSkinButton2Click);
}

void TChangePasswordDlg_Form::showEvent(QShowEvent* event)
{
    const int language = m_host.Language();
    setWindowTitle(kCaption.In(language));
    ApplyControlTexts(*this, kChangePasswordTexts, language);
    spSkinPasswordEdit1->clear();
    spSkinPasswordEdit2->clear();
    spSkinPasswordEdit1->setFocus();
    // Moves the dialog so that its centre meets the main window's centre before it appears; with
    // no parent it keeps its place.
    if (QWidget* mainWindow = parentWidget() != nullptr ? parentWidget()->window() : nullptr)
        move(mainWindow->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TChangePasswordDlg_Form::spSkinButton1Click()
{
    using Outcome = ChangePasswordAnswer::Outcome;
    const ChangePasswordAnswer answer =
        m_rules.Confirm(spSkinPasswordEdit1->text().toStdString(), spSkinPasswordEdit2->text().toStdString());
    const QString message = QString::fromStdString(answer.message);
    // Mismatch keeps both texts for another try. Empty puts the focus back on the first edit.
    // Attempted shows its message as information and closes the dialog. An outcome outside these
    // three leaves the dialog open with no message.
    switch (answer.outcome) {
    case Outcome::Mismatch:
        m_host.ShowErrorBox(message);
        return;
    case Outcome::Empty:
        m_host.ShowErrorBox(message);
        spSkinPasswordEdit1->setFocus();
        return;
    case Outcome::Attempted:
        m_host.ShowInformationBox(message);
        accept();
        return;
    }
}

void TChangePasswordDlg_Form::spSkinButton2Click()
{
    reject();
}

} // namespace zelmora
