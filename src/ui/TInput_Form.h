#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelmora {

// The one-line text prompt. The caller sets the caption, the prompt, the
// initial text and the two button captions, shows it modally and reads
// InputText: the edit's text after OK, "" after Cancel or any other way of
// closing it (never the result of an earlier showing).
class TInput_Form : public QDialog {
    Q_OBJECT

public:
    explicit TInput_Form(QWidget* owner = nullptr);

    QLabel* spSkinStdLabel1;
    QLineEdit* spSkinEdit1;
    QPushButton* spSkinButton1;
    QPushButton* spSkinButton2;
    std::string InputText;

public slots:
    void spSkinButton1Click();
    void spSkinButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace zelmora
