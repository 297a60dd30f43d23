#include "ui/pages/P2PSheet.h"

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

P2PSheet::P2PSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_model(host.Core().GetConfigDatabase()),
      m_grid(Named(new QTableWidget, "spSkinStringGrid9")),
      m_address(Named(new QLineEdit, "spSkinEdit48")),
      m_name(Named(new QLineEdit, "spSkinEdit49")),
      m_enabled(Named(new QCheckBox, "spSkinCheckBox16")),
      m_remark(Named(new QLineEdit, "spSkinEdit51")),
      m_tones(new ToneVolumeControls(this, "spSkinEdit52", "spSkinEdit53", "spSkinGroupBox39", "spSkinRadioButton37",
                                     "spSkinRadioButton38", "spSkinTrackBar11"))
{
    SetUpEditorGrid(*m_grid, PeerHostModel::Columns());
    auto* gridBox = Named(new QGroupBox, "spSkinGroupBox38");
    (new QVBoxLayout(gridBox))->addWidget(m_grid);

    m_address->setPlaceholderText("192.168.1.20");
    auto* editorBox = Named(new QGroupBox, "spSkinGroupBox37");
    auto* form = new QFormLayout(editorBox);
    form->addRow(Named(new QLabel, "spSkinLabel67"), m_address);
    form->addRow(Named(new QLabel, "spSkinLabel68"), m_name);
    form->addRow(Named(new QLabel, "spSkinLabel70"), m_enabled);
    form->addRow(Named(new QLabel, "spSkinLabel71"), m_remark);
    form->addRow(Named(new QLabel, "spSkinLabel72"), m_tones->PromptEdit());
    form->addRow(Named(new QLabel, "spSkinLabel73"), m_tones->EndEdit());
    form->addRow(m_tones->VolumeBox());

    auto* add = Named(new QPushButton, "spSkinButton52");
    auto* modify = Named(new QPushButton, "spSkinButton57");
    auto* save = Named(new QPushButton, "spSkinButton53");
    auto* cancel = Named(new QPushButton, "spSkinButton55");
    auto* remove = Named(new QPushButton, "spSkinButton56");
    auto* refresh = Named(new QPushButton, "spSkinButton54");
    m_buttons = {add, modify, save, cancel, remove, refresh, editorBox, m_address};
    auto* buttonPanel = Named(new QWidget, "spSkinPanel14");
    auto* buttonRow = new QHBoxLayout(buttonPanel);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {add, modify, save, cancel, remove, refresh})
        buttonRow->addWidget(button);

    auto* editorColumn = new QVBoxLayout;
    editorColumn->addWidget(editorBox);
    editorColumn->addWidget(buttonPanel);
    editorColumn->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(gridBox, 1);
    layout->addLayout(editorColumn);

    connect(add, &QPushButton::clicked, this, [this] {
        m_model.Add();
        Run({});
    });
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

    m_buttons.Apply(EditorModeMachine::ButtonsFor(EditorMode::Browse));
}

void P2PSheet::PageShow()
{
    Run(m_model.Load());
}

void P2PSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, Texts(), language);
    SetGridTitles(*m_grid, PeerHostModel::Columns(), language);
    m_tones->SetLanguage(language);
    ShowRows();
}

// Every action ends here: the page shows the model's state, then the texts.
void P2PSheet::Run(const PageMessages& messages)
{
    ShowRows();
    ShowEditor();
    m_buttons.Apply(m_model.Modes().Buttons());
    ShowPageMessages(Host(), messages);
}

void P2PSheet::ShowRows()
{
    const int language = Host().Language();
    const auto& rows = m_model.Rows();
    ShowGridRows(
        *m_grid, static_cast<int>(rows.size()),
        [&](int row, int column) { return PeerHostModel::CellText(rows[static_cast<size_t>(row)], column, language); },
        m_model.CurrentRow());
}

void P2PSheet::ShowEditor()
{
    const PeerHostRow& editor = m_model.Editor();
    m_address->setText(QString::fromStdString(editor.HostAddr));
    m_name->setText(QString::fromStdString(editor.HostName));
    m_remark->setText(QString::fromStdString(editor.NoteText));
    m_enabled->setChecked(editor.UseState);
    m_tones->Show(editor.PromptMusic, editor.EndMusic, editor.DefaultVolume, editor.Volume);
}

void P2PSheet::TakeEditor()
{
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
