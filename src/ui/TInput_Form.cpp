/*
 * Lays out a fixed-size prompt by absolute geometry; each control starts with its own objectName
 * as text, for the caller to replace. OK stores the edit's text, converted to UTF-8, in InputText
 * and accepts. Cancel empties InputText and rejects, and every showing empties it first.
 */
#include "ui/TInput_Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zelmora {

TInput_Form::TInput_Form(QWidget* owner) : QDialog(owner)
{
    setObjectName("Input_Form");
    setWindowTitle("Input_Form");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(253, 130);

    spSkinStdLabel1 = new QLabel("spSkinStdLabel1", this);
    spSkinStdLabel1->setObjectName("spSkinStdLabel1");
    spSkinStdLabel1->setGeometry(8, 32, 225, 13);
    spSkinEdit1 = new QLineEdit("spSkinEdit1", this);
    spSkinEdit1->setObjectName("spSkinEdit1");
    spSkinEdit1->setGeometry(8, 56, 241, 19);
    spSkinButton1 = new QPushButton("spSkinButton1", this);
    spSkinButton1->setObjectName("spSkinButton1");
    spSkinButton1->setGeometry(24, 88, 75, 25);
    spSkinButton2 = new QPushButton("spSkinButton2", this);
    spSkinButton2->setObjectName("spSkinButton2");
    spSkinButton2->setGeometry(152, 88, 75, 25);

    connect(spSkinButton1, &QPushButton::clicked, this, &TInput_Form::spSkinButton1Click);
    connect(spSkinButton2, &QPushButton::clicked, this, &TInput_Form::spSkinButton2Click);
}

// A showing starts with no result, so closing it without OK never hands back an earlier one.
void TInput_Form::showEvent(QShowEvent* event)
{
    InputText.clear();
    QDialog::showEvent(event);
}

void TInput_Form::spSkinButton1Click()
{
    InputText = spSkinEdit1->text().toStdString();
    accept();
}

void TInput_Form::spSkinButton2Click()
{
    // Escape and the title bar call reject without passing here; the clearing on showing covers
    // those ends.
    InputText.clear();
    reject();
}

} // namespace zelmora
