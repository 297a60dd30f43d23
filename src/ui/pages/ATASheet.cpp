#include "ui/pages/ATASheet.h"

#include "console/ConsoleCore.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/EditorGrid.h"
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
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelmora {
namespace {

const std::vector<ControlText>& Texts()
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox42", {"Reports of ATA", "廣播點資訊列表"}},
        {"spSkinGroupBox40", {"ATA Set.", "ATA廣播設定"}},
        {"spSkinEdit50Label", {"Login ID:", "登入帳號:"}},
        {"spSkinEdit58Label", {"Password:", "登入密碼:"}},
        {"ShowAtaPasswordBox", {"Show", "顯示"}},
        {"spSkinEdit54Label", {"ATA Name:", "廣播點名稱:"}},
        {"spSkinCheckBox17", {"Enable:", "啟用:"}},
        {"spSkinEdit55Label", {"Remark:", "備註:"}},
        {"spSkinEdit56Label", {"Presage Tone:", "廣播前奏音:"}},
        {"spSkinEdit57Label", {"Terminate Tone:", "廣播結束音:"}},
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

ATASheet::ATASheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_model(host.Core().GetConfigDatabase()),
      m_grid(Named(new QTableWidget, "spSkinStringGrid10")),
      m_loginId(Named(new QLineEdit, "spSkinEdit50")),
      m_password(Named(new QLineEdit, "spSkinEdit58")),
      m_showPassword(Named(new QCheckBox, "ShowAtaPasswordBox")),
      m_name(Named(new QLineEdit, "spSkinEdit54")),
      m_enabled(Named(new QCheckBox, "spSkinCheckBox17")),
      m_remark(Named(new QLineEdit, "spSkinEdit55")),
      m_tones(new ToneVolumeControls(this, "spSkinEdit56", "spSkinEdit57", "spSkinGroupBox41", "spSkinRadioButton39",
                                     "spSkinRadioButton40", "spSkinTrackBar12"))
{
    SetUpEditorGrid(*m_grid, AtaListModel::Columns());
    auto* gridBox = Named(new QGroupBox, "spSkinGroupBox42");
    (new QVBoxLayout(gridBox))->addWidget(m_grid);

    // The line's password is stored readable for the digest check; still it shows only on request.
    m_password->setEchoMode(QLineEdit::Password);
    m_enabled->setLayoutDirection(Qt::RightToLeft);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(m_showPassword);
    auto* enabledRow = new QHBoxLayout;
    enabledRow->addWidget(m_enabled);
    enabledRow->addStretch();

    auto* editorBox = Named(new QGroupBox, "spSkinGroupBox40");
    auto* form = new QFormLayout(editorBox);
    form->addRow(Named(new QLabel, "spSkinEdit50Label"), m_loginId);
    form->addRow(Named(new QLabel, "spSkinEdit58Label"), passwordRow);
    form->addRow(Named(new QLabel, "spSkinEdit54Label"), m_name);
    form->addRow(enabledRow);
    form->addRow(Named(new QLabel, "spSkinEdit55Label"), m_remark);
    form->addRow(Named(new QLabel, "spSkinEdit56Label"), m_tones->PromptEdit());
    form->addRow(Named(new QLabel, "spSkinEdit57Label"), m_tones->EndEdit());
    form->addRow(m_tones->VolumeBox());

    auto* add = Named(new QPushButton, "spSkinButton58");
    auto* modify = Named(new QPushButton, "spSkinButton63");
    auto* save = Named(new QPushButton, "spSkinButton59");
    auto* cancel = Named(new QPushButton, "spSkinButton61");
    auto* remove = Named(new QPushButton, "spSkinButton62");
    auto* refresh = Named(new QPushButton, "spSkinButton60");
    m_buttons = {add, modify, save, cancel, remove, refresh, editorBox, m_loginId};
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : {add, modify, save, cancel, remove, refresh})
        buttonRow->addWidget(button);

    auto* editorColumn = new QVBoxLayout;
    editorColumn->addWidget(editorBox);
    editorColumn->addLayout(buttonRow);
    editorColumn->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(gridBox, 1);
    layout->addLayout(editorColumn);

    connect(add, &QPushButton::clicked, this, [this] { Run(m_model.Add()); });
    connect(modify, &QPushButton::clicked, this, [this] {
        m_model.Modify();
        Run({});
    });
    connect(save, &QPushButton::clicked, this, [this] {
        TakeEditor();
        Run(m_model.Save(Host().Language()));
    });
    connect(cancel, &QPushButton::clicked, this, [this] { Run(m_model.Load()); });
    connect(remove, &QPushButton::clicked, this, [this] { Run(m_model.Delete(Host().Language())); });
    connect(refresh, &QPushButton::clicked, this, [this] { Run(m_model.Load()); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        m_model.SelectRow(row);
        if (!m_model.Modes().Editing())
            ShowEditor();
    });
    connect(m_showPassword, &QCheckBox::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    m_buttons.Apply(EditorModeMachine::ButtonsFor(EditorMode::Browse));
}

void ATASheet::PageShow()
{
    Run(m_model.Load());
}

void ATASheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, Texts(), language);
    SetGridTitles(*m_grid, AtaListModel::Columns(), language);
    m_tones->SetLanguage(language);
    ShowRows();
}

// Every action ends here: the page shows the model's state, then the texts.
void ATASheet::Run(const PageMessages& messages)
{
    ShowRows();
    ShowEditor();
    m_buttons.Apply(m_model.Modes().Buttons());
    ShowPageMessages(Host(), messages);
}

void ATASheet::ShowRows()
{
    const int language = Host().Language();
    const auto& rows = m_model.Rows();
    ShowGridRows(
        *m_grid, static_cast<int>(rows.size()),
        [&](int row, int column) { return AtaListModel::CellText(rows[static_cast<size_t>(row)], column, language); },
        m_model.CurrentRow());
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
    if (!m_model.Modes().Editing())
        m_showPassword->setChecked(false);
}

void ATASheet::TakeEditor()
{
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
