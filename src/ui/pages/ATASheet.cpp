/*
 * Builds the ATA accounts page: a grid of rows in a group box beside an editor form holding login,
 * password, name, enable, remark, two tone edits and a volume box, with the shared button row
 * under the form. EditorPageSheet<AtaListModel> owns the model, the grid and the buttons; this
 * class only lays them out, and ConnectEditor then wires them so the editor box and the login edit
 * follow the edit mode. ShowEditor copies the model's editor row into the controls, and TakeEditor
 * copies them back before the model saves. Texts are found by objectName through AtaSheetTexts, so
 * each name given to Named here must match its row.
 */
#include "ui/pages/ATASheet.h"

#include "ui/pages/ControlTexts.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/ToneVolumeControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelmora {
namespace {

const std::vector<ControlText>& AtaSheetTexts()
{
    // Built once on the first call and shared by every language pass; each row pairs a control's
    // objectName with its English and Chinese text, and a name that matches no control is reported
    // by ApplyControlTexts.
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox42", {"Reports of ATA", "廣播點資訊列表"}},
        {"spSkinGroupBox40", {"ATA Set.", "ATA廣播設定"}},
        {"spSkinLabel69", {"Login ID:", "登入帳號:"}},
        {"spSkinLabel79", {"Password:", "登入密碼:"}},
        {"ShowAtaPasswordBox", {"Show", "顯示"}},
        {"spSkinLabel74", {"ATA Name:", "廣播點名稱:"}},
        {"spSkinCheckBox17", {"Enable:", "啟用:"}},
        {"spSkinLabel76", {"Remark:", "備註:"}},
        {"spSkinLabel77", {"Presage Tone:", "廣播前奏音:"}},
        {"spSkinLabel78", {"Terminate Tone:", "廣播結束音:"}},
        {"spSkinGroupBox41", {"Broadcast. Vol.", "廣播點音量"}},
        {"spSkinRadioButton39", {"Default Vol.", "預設音量"}},
        {"spSkinButton58", {"Add", "新增"}},
        {"spSkinButton63", {"Modify", "修改"}},
        {"spSkinButton59", {"Save", "儲存"}},
        {"spSkinButton61", {"Cancel", "取消"}},
        {"spSkinButton62", {"Delete", "刪除資料"}},
        {"spSkinButton60", {"Refresh", "更新資料"}},
    };
    return texts;
}

} // namespace

// The ControlNames order is grid, Add, Modify, Save, Cancel, Delete, Refresh; the members are
// initialised in their declaration order, so m_tones is made last, from six objectNames for its
// own controls.
ATASheet::ATASheet(PageHost& host, QWidget* parent)
    : EditorPageSheet(host, parent,
                      {"spSkinStringGrid10", "spSkinButton58", "spSkinButton63", "spSkinButton59", "spSkinButton61",
                       "spSkinButton62", "spSkinButton60"}),
      m_loginId(Named(new QLineEdit, "spSkinEdit50")),
      m_password(Named(new QLineEdit, "spSkinEdit58")),
      m_showPassword(Named(new QCheckBox, "ShowAtaPasswordBox")),
      m_name(Named(new QLineEdit, "spSkinEdit54")),
      m_enabled(Named(new QCheckBox, "spSkinCheckBox17")),
      m_remark(Named(new QLineEdit, "spSkinEdit55")),
      m_tones(new ToneVolumeControls(this, "spSkinEdit56", "spSkinEdit57", "spSkinGroupBox41", "spSkinRadioButton39",
                                     "spSkinRadioButton40", "spSkinTrackBar12"))
{
    // The layout made on gridBox becomes its layout, so the grid is reparented into the box.
    auto* gridBox = Named(new QGroupBox, "spSkinGroupBox42");
    (new QVBoxLayout(gridBox))->addWidget(m_grid);

    // The line's password is stored readable for the digest check; still it shows only on request.
    m_password->setEchoMode(QLineEdit::Password);
    // Right to left puts the check box's caption before its box, so it reads like the form's
    // labels on the left.
    m_enabled->setLayoutDirection(Qt::RightToLeft);
    // The password edit and its Show box share one form row.
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(m_showPassword);
    auto* enabledRow = new QHBoxLayout;
    enabledRow->addWidget(m_enabled);
    enabledRow->addStretch();

    auto* editorBox = Named(new QGroupBox, "spSkinGroupBox40");
    auto* form = new QFormLayout(editorBox);
    form->addRow(Named(new QLabel, "spSkinLabel69"), m_loginId);
    form->addRow(Named(new QLabel, "spSkinLabel79"), passwordRow);
    form->addRow(Named(new QLabel, "spSkinLabel74"), m_name);
    // A row given only a layout spans both form columns.
    form->addRow(enabledRow);
    form->addRow(Named(new QLabel, "spSkinLabel76"), m_remark);
    form->addRow(Named(new QLabel, "spSkinLabel77"), m_tones->PromptEdit());
    form->addRow(Named(new QLabel, "spSkinLabel78"), m_tones->EndEdit());
    form->addRow(m_tones->VolumeBox());

    auto* buttonRow = new QHBoxLayout;
    // Buttons() returns Add, Modify, Save, Cancel, Delete, Refresh, which is their left-to-right
    // order here.
    for (QPushButton* button : Buttons())
        buttonRow->addWidget(button);

    auto* editorColumn = new QVBoxLayout;
    editorColumn->addWidget(editorBox);
    editorColumn->addLayout(buttonRow);
    editorColumn->addStretch();
    auto* layout = new QHBoxLayout(this);
    // Stretch factor 1 gives the grid box all spare width; the editor column keeps its preferred
    // width.
    layout->addWidget(gridBox, 1);
    layout->addLayout(editorColumn);

    // Only the echo mode changes; ShowEditor unchecks the box again outside editing, so the
    // password hides once more.
    connect(m_showPassword, &QCheckBox::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    // Wired last, after the layout: the login edit becomes the key edit that Add focuses with its
    // proposal selected, and Browse-mode buttons apply until the page is first shown.
    ConnectEditor(editorBox, m_loginId);
}

// Control texts, then the tone controls, then grid titles; ShowGridTexts also redraws the rows,
// since their cell texts depend on the language.
void ATASheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, AtaSheetTexts(), language);
    m_tones->SetLanguage(language);
    ShowGridTexts(language);
}

void ATASheet::ShowEditor()
{
    const AtaListRow& editor = m_model.Editor();
    m_loginId->setText(QString::fromStdString(editor.CustomerNO));
    m_password->setText(QString::fromStdString(editor.Password));
    m_name->setText(QString::fromStdString(editor.UserName));
    m_remark->setText(QString::fromStdString(editor.NoteText));
    m_enabled->setChecked(editor.UseState);
    m_tones->Show(editor.PromptMusic, editor.EndMusic, editor.DefaultVolume, editor.Volume);
    // While editing, Run calls ShowEditor too, so the operator's Show choice is kept; on a row
    // change, Save or Cancel it resets to hidden.
    if (!m_model.Modes().Editing())
        m_showPassword->setChecked(false);
}

void ATASheet::TakeEditor()
{
    // Runs from the Save click just before the model's Save, so every field is written back, the
    // unchanged ones included.
    AtaListRow& editor = m_model.Editor();
    editor.CustomerNO = m_loginId->text().toStdString();
    editor.Password = m_password->text().toStdString();
    editor.UserName = m_name->text().toStdString();
    editor.NoteText = m_remark->text().toStdString();
    editor.UseState = m_enabled->isChecked();
    editor.PromptMusic = m_tones->Prompt();
    editor.EndMusic = m_tones->End();
    editor.DefaultVolume = m_tones->DefaultVolume();
    editor.Volume = m_tones->Volume();
}

} // namespace zelmora
