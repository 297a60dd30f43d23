/*
 * Builds the PBX registration and voice-menu page over PbxInfoModel. The model gets the
 * configuration database, a getter for the core's running PBX_INFO, and ApplyRecord as the step
 * that takes a saved record. The buttons and PageShow change the model and end in Run. Run draws
 * the editor record and enables Modify only in browse mode, and Save, Cancel and both group boxes
 * only in modify mode; it then shows the messages and may focus the IVR password. TakeEditor
 * copies the controls back only at Save. A separate path, ShowRegisterState, redraws the state
 * label from the core's record on show, on a language change and on each tick while the page is
 * active.
 */
#include "ui/pages/PBXInfoSheet.h"

#include "console/ConsoleCore.h"
#include "console/pages/PbxLabelText.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"
#include "ui/pages/ToneVolumeControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace zelmora {
namespace {

const std::vector<ControlText>& PbxInfoSheetTexts()
{
    // Built once on the first call; entries are keyed by the objectNames given through Named
    // below.
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox19", {"Regist.PBX Information", "登入PBX資料"}},
        {"spSkinCheckBox9", {"Regist. PBX:", "登入PBX:"}},
        {"spSkinLabel44", {"PBX IP:", "PBX主機IP:"}},
        {"spSkinLabel46", {"PBX Port:", "PBX主機Port:"}},
        {"spSkinLabel45", {"Ext. User ID:", "分機帳號:"}},
        {"spSkinLabel47", {"Ext. Password:", "分機密碼:"}},
        {"spSkinLabel49", {"Regist. Expire (sec.):", "登入週期時間:"}},
        {"spSkinGroupBox18", {"IVR Information", "接入IVR資料"}},
        {"spSkinCheckBox8", {"Password Req.:", "是否驗證密碼:"}},
        {"spSkinLabel40", {"Password:", "密碼:"}},
        {"spSkinLabel38", {"Presage Tone:", "廣播前奏音:"}},
        {"spSkinLabel39", {"Terminate Tone:", "廣播結束音:"}},
        {"spSkinRadioGroup1", {"Broadcast. Vol.", "廣播點音量"}},
        {"spSkinRadioButton5", {"Default Vol.", "預設音量"}},
        {"spSkinButton40", {"Modify", "修改"}},
        {"spSkinButton36", {"Confirm", "儲存"}},
        {"spSkinButton38", {"Cancel", "取消"}},
    };
    return texts;
}

// Maps the label's colour to a style sheet; Black, and any value outside the four listed, falls
// through to black.
QString LabelColour(PbxLabelText::Colour colour)
{
    switch (colour) {
    case PbxLabelText::Colour::Olive: return "color: olive;";
    case PbxLabelText::Colour::Green: return "color: green;";
    case PbxLabelText::Colour::Red: return "color: red;";
    case PbxLabelText::Colour::Black: break;
    }
    return "color: black;";
}

} // namespace

PBXInfoSheet::PBXInfoSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_model(
          host.Core().GetConfigDatabase(), [this] { return Host().Core().GetPbxInfo(); },
          [this](const PBX_INFO& record) { ApplyRecord(record); }),
      m_pbxBox(Named(new QGroupBox, "spSkinGroupBox19")),
      m_ivrBox(Named(new QGroupBox, "spSkinGroupBox18")),
      m_register(Named(new QCheckBox, "spSkinCheckBox9")),
      m_serverIP(Named(new QLineEdit, "spSkinEdit27")),
      m_serverPort(Named(new QSpinBox, "spSkinSpinEdit1")),
      m_userName(Named(new QLineEdit, "spSkinEdit28")),
      m_userPassword(Named(new QLineEdit, "spSkinEdit29")),
      m_interval(Named(new QSpinBox, "spSkinSpinEdit2")),
      m_ivrInspect(Named(new QCheckBox, "spSkinCheckBox8")),
      m_ivrPassword(Named(new QLineEdit, "spSkinEdit26")),
      m_tones(new ToneVolumeControls(this, "spSkinEdit24", "spSkinEdit25", "spSkinRadioGroup1", "spSkinRadioButton5",
                                     "spSkinRadioButton6", "spSkinTrackBar6")),
      m_modify(Named(new QPushButton, "spSkinButton40")),
      m_save(Named(new QPushButton, "spSkinButton36")),
      m_cancel(Named(new QPushButton, "spSkinButton38")),
      m_state(Named(new QLabel, "spSkinLabel25"))
{
    // setValue clamps to the range just set; the closing Run's ShowEditor replaces both defaults
    // with the model's record.
    m_serverPort->setRange(kMinimumPbxPort, kMaximumPbxPort);
    m_serverPort->setValue(5060);
    m_interval->setRange(kMinimumRegisterInterval, kMaximumRegisterInterval);
    m_interval->setValue(300);
    // Both passwords are secrets: typed and shown masked.
    m_userPassword->setEchoMode(QLineEdit::Password);
    m_ivrPassword->setEchoMode(QLineEdit::Password);
    // Right to left puts the check box's caption before its tick.
    m_register->setLayoutDirection(Qt::RightToLeft);
    m_ivrInspect->setLayoutDirection(Qt::RightToLeft);
    // The boxes read like the form's labels: caption on the left, tick after it.
    const auto leftAligned = [](QWidget* box) {
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addStretch();
        return row;
    };

    auto* pbxForm = new QFormLayout(m_pbxBox);
    pbxForm->addRow(leftAligned(m_register));
    pbxForm->addRow(Named(new QLabel, "spSkinLabel44"), m_serverIP);
    pbxForm->addRow(Named(new QLabel, "spSkinLabel46"), m_serverPort);
    pbxForm->addRow(Named(new QLabel, "spSkinLabel45"), m_userName);
    pbxForm->addRow(Named(new QLabel, "spSkinLabel47"), m_userPassword);
    pbxForm->addRow(Named(new QLabel, "spSkinLabel49"), m_interval);

    auto* ivrForm = new QFormLayout(m_ivrBox);
    ivrForm->addRow(leftAligned(m_ivrInspect));
    ivrForm->addRow(Named(new QLabel, "spSkinLabel40"), m_ivrPassword);
    ivrForm->addRow(Named(new QLabel, "spSkinLabel38"), m_tones->PromptEdit());
    ivrForm->addRow(Named(new QLabel, "spSkinLabel39"), m_tones->EndEdit());
    ivrForm->addRow(m_tones->VolumeBox());

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_modify);
    buttonRow->addWidget(m_save);
    buttonRow->addWidget(m_cancel);
    buttonRow->addStretch();
    auto* boxes = new QHBoxLayout;
    // Equal stretch splits the width evenly between the two boxes.
    boxes->addWidget(m_pbxBox, 1);
    boxes->addWidget(m_ivrBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    // The state label sits outside both group boxes, so disabling them in browse mode leaves it
    // readable.
    layout->addWidget(m_state);
    layout->addLayout(buttonRow);
    layout->addStretch();

    connect(m_modify, &QPushButton::clicked, this, [this] {
        m_model.Modify();
        Run({});
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The controls must reach the model's editor record before Save, or Save would check and
        // store the values from before the edit.
        TakeEditor();
        Run(m_model.Save(Host().Language()));
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_model.Cancel();
        Run({});
    });
    // Every change, including ShowEditor's setText, passes through TrimmedExtensionPassword;
    // setText runs only when trimming changed the text, and it raises textChanged again with the
    // trimmed text.
    connect(m_userPassword, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString trimmed = QString::fromStdString(PbxInfoModel::TrimmedExtensionPassword(text.toStdString()));
        if (trimmed != text)
            m_userPassword->setText(trimmed);
    });

    // Draws the model's current editor record; unlike PageShow, this does not call Show first.
    Run({});
    // Until the first tick reads the core's record, the label shows the text For gives for a
    // default PBX_INFO in language 0.
    m_state->setText(QString::fromStdString(PbxLabelText::For(PBX_INFO{}, 0)->Text.value_or("")));
}

void PBXInfoSheet::PageShow()
{
    // The state label is refreshed before the editing check, so it stays current even while the
    // operator is modifying.
    ShowRegisterState();
    // Modifying: the controls keep what the operator typed, which the model takes only at Save.
    if (m_model.Editing())
        return;
    m_model.Show();
    Run({});
}

void PBXInfoSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, PbxInfoSheetTexts(), language);
    m_tones->SetLanguage(language);
    ShowRegisterState();
}

void PBXInfoSheet::Tick400ms()
{
    if (IsActivePage())
        ShowRegisterState();
}

// Every action ends here: the page shows the model's state, then the texts.
void PBXInfoSheet::Run(const PageMessages& messages)
{
    // Read once, so every enable state below agrees with the same mode.
    const bool editing = m_model.Editing();
    ShowEditor();
    m_modify->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    m_pbxBox->setEnabled(editing);
    m_ivrBox->setEnabled(editing);
    ShowPageMessages(Host(), messages);
    // Focus is set after the message boxes, so it is the last action of the step.
    if (m_model.IvrPasswordWantsFocus())
        m_ivrPassword->setFocus();
}

void PBXInfoSheet::ShowEditor()
{
    // Setting m_userPassword here also runs the trimming handler connected in the constructor.
    const PBX_INFO& editor = m_model.Editor();
    m_register->setChecked(editor.UseState);
    m_serverIP->setText(QString::fromStdString(editor.ServerIP));
    m_serverPort->setValue(editor.ServerPort);
    m_userName->setText(QString::fromStdString(editor.UserName));
    m_userPassword->setText(QString::fromStdString(editor.UserPassword));
    m_interval->setValue(editor.IntervalTime);
    m_ivrInspect->setChecked(editor.IvrInspect);
    m_ivrPassword->setText(QString::fromStdString(editor.IvrPassword));
    m_tones->Show(editor.PromptMusic, editor.EndMusic, editor.DefaultVolume, editor.Volume);
}

void PBXInfoSheet::TakeEditor()
{
    PBX_INFO& editor = m_model.Editor();
    editor.UseState = m_register->isChecked();
    editor.ServerIP = m_serverIP->text().toStdString();
    editor.ServerPort = m_serverPort->value();
    editor.UserName = m_userName->text().toStdString();
    editor.UserPassword = m_userPassword->text().toStdString();
    editor.IntervalTime = m_interval->value();
    editor.IvrInspect = m_ivrInspect->isChecked();
    editor.IvrPassword = m_ivrPassword->text().toStdString();
    editor.PromptMusic = m_tones->Prompt();
    editor.EndMusic = m_tones->End();
    editor.DefaultVolume = m_tones->DefaultVolume();
    editor.Volume = m_tones->Volume();
}

void PBXInfoSheet::ShowRegisterState()
{
    // With no label nothing changes; a label without text keeps the old text but still takes the
    // new colour.
    const std::optional<PbxLabelText> label = PbxLabelText::For(Host().Core().GetPbxInfo(), Host().Language());
    if (!label)
        return;
    if (label->Text)
        m_state->setText(QString::fromStdString(*label->Text));
    m_state->setStyleSheet(LabelColour(label->FontColour));
}

void PBXInfoSheet::ApplyRecord(const PBX_INFO& record)
{
    ConsoleCore& core = Host().Core();
    // The core gets the whole record first, so the timer interval and the registration below both
    // work from the new values.
    core.SetPbxInfo(record);
    // The window owns the re-registration timer; a page test has no window around the page.
    if (auto* timer = window()->findChild<QTimer*>("RegisterTimer")) {
        // The interval is derived by the core from the record's IntervalTime.
        timer->setInterval(ConsoleCore::RegisterTimerInterval(record.IntervalTime));
        // QTimer::start restarts a running timer, so the next tick counts from this save.
        if (record.UseState)
            timer->start();
        else
            timer->stop();
    }
    // Runs once at once, whether registration is enabled or not.
    core.RegisterTimerTimer();
}

} // namespace zelmora
