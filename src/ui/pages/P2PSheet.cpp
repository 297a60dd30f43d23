/*
 * Builds the peer-host page on EditorPageSheet over PeerHostModel: the base gets the grid's and
 * the buttons' objectNames and provides the grid and buttons, while this class lays the grid out
 * in one group box with an editor form and button panel beside it. ShowEditor and TakeEditor are
 * the two overrides that move a PeerHostRow between the model's editor row and the controls, the
 * tone and volume fields going through ToneVolumeControls. The language pass sets the control
 * texts, then the tone controls' texts, then the grid's texts.
 */
#include "ui/pages/P2PSheet.h"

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

const std::vector<ControlText>& P2PSheetTexts()
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox38", {"Reports of Peer", "廣播點資訊列表"}},
        {"spSkinGroupBox37", {"Peer-to-Peer Set.", "點對點廣播設定"}},
        {"spSkinLabel67", {"Peer IP:", "廣播點IP:"}},
        {"spSkinLabel68", {"Peer Name:", "廣播點名稱:"}},
        {"spSkinLabel70", {"Enable:", "啟用:"}},
        {"spSkinLabel71", {"Remark:", "備註:"}},
        {"spSkinLabel72", {"Presage Tone:", "廣播前奏音:"}},
        {"spSkinLabel73", {"Terminate Tone:", "廣播結束音:"}},
        {"spSkinGroupBox39", {"Broadcast. Vol.", "廣播點音量"}},
        {"spSkinRadioButton37", {"Default Vol.", "預設音量"}},
        {"spSkinButton52", {"Add", "新增"}},
        {"spSkinButton57", {"Modify", "修改"}},
        {"spSkinButton53", {"Save", "儲存"}},
        {"spSkinButton55", {"Cancel", "取消"}},
        {"spSkinButton56", {"Delete", "刪除資料"}},
        {"spSkinButton54", {"Refresh", "更新資料"}},
    };
    return texts;
}

} // namespace

// The grid's objectName comes first, then the Add, Modify, Save, Cancel, Delete and Refresh
// buttons, matching the entries of P2PSheetTexts.
P2PSheet::P2PSheet(PageHost& host, QWidget* parent)
    : EditorPageSheet(host, parent,
                      {"spSkinStringGrid9", "spSkinButton52", "spSkinButton57", "spSkinButton53", "spSkinButton55",
                       "spSkinButton56", "spSkinButton54"}),
      m_address(Named(new QLineEdit, "spSkinEdit48")),
      m_name(Named(new QLineEdit, "spSkinEdit49")),
      m_enabled(Named(new QCheckBox, "spSkinCheckBox16")),
      m_remark(Named(new QLineEdit, "spSkinEdit51")),
      m_tones(new ToneVolumeControls(this, "spSkinEdit52", "spSkinEdit53", "spSkinGroupBox39", "spSkinRadioButton37",
                                     "spSkinRadioButton38", "spSkinTrackBar11"))
{
    auto* gridBox = Named(new QGroupBox, "spSkinGroupBox38");
    (new QVBoxLayout(gridBox))->addWidget(m_grid);

    // A hint only: an empty address stays empty when TakeEditor reads the edit.
    m_address->setPlaceholderText("192.168.1.20");
    auto* editorBox = Named(new QGroupBox, "spSkinGroupBox37");
    auto* form = new QFormLayout(editorBox);
    form->addRow(Named(new QLabel, "spSkinLabel67"), m_address);
    form->addRow(Named(new QLabel, "spSkinLabel68"), m_name);
    form->addRow(Named(new QLabel, "spSkinLabel70"), m_enabled);
    form->addRow(Named(new QLabel, "spSkinLabel71"), m_remark);
    form->addRow(Named(new QLabel, "spSkinLabel72"), m_tones->PromptEdit());
    form->addRow(Named(new QLabel, "spSkinLabel73"), m_tones->EndEdit());
    // A single-widget row, so the volume box spans both form columns.
    form->addRow(m_tones->VolumeBox());

    auto* buttonPanel = Named(new QWidget, "spSkinPanel14");
    auto* buttonRow = new QHBoxLayout(buttonPanel);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // The buttons are laid out in the order Buttons() gives them, with no margins so the panel
    // lines up with the editor box.
    for (QPushButton* button : Buttons())
        buttonRow->addWidget(button);

    auto* editorColumn = new QVBoxLayout;
    editorColumn->addWidget(editorBox);
    editorColumn->addWidget(buttonPanel);
    editorColumn->addStretch();
    auto* layout = new QHBoxLayout(this);
    // Stretch 1 gives the grid all spare width; the editor column keeps its own width.
    layout->addWidget(gridBox, 1);
    layout->addLayout(editorColumn);

    // The constructor's last step, when the editor box already holds every editor control.
    ConnectEditor(editorBox, m_address);
}

void P2PSheet::SetLanguageTexts(int language)
{
    // The tone controls and the grid's texts are set separately, since ApplyControlTexts is given
    // only this page's table.
    ApplyControlTexts(*this, P2PSheetTexts(), language);
    m_tones->SetLanguage(language);
    ShowGridTexts(language);
}

void P2PSheet::ShowEditor()
{
    // Copies the model's editor row into the controls; the strings pass through fromStdString,
    // which reads them as UTF-8.
    const PeerHostRow& editor = m_model.Editor();
    m_address->setText(QString::fromStdString(editor.HostAddr));
    m_name->setText(QString::fromStdString(editor.HostName));
    m_remark->setText(QString::fromStdString(editor.NoteText));
    m_enabled->setChecked(editor.UseState);
    m_tones->Show(editor.PromptMusic, editor.EndMusic, editor.DefaultVolume, editor.Volume);
}

void P2PSheet::TakeEditor()
{
    // Writes through a reference into the model's editor row, so the model sees the typed values
    // without another call; the four tone and volume values mirror the Show call above.
    PeerHostRow& editor = m_model.Editor();
    editor.HostAddr = m_address->text().toStdString();
    editor.HostName = m_name->text().toStdString();
    editor.NoteText = m_remark->text().toStdString();
    editor.UseState = m_enabled->isChecked();
    editor.PromptMusic = m_tones->Prompt();
    editor.EndMusic = m_tones->End();
    editor.DefaultVolume = m_tones->DefaultVolume();
    editor.Volume = m_tones->Volume();
}

} // namespace zelmora
