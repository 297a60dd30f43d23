#include "ui/pages/DeviceListSheet.h"

#include "console/ConsoleCore.h"
#include "console/pages/StationVolume.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/EditorGrid.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelmora {
namespace {

const std::vector<ControlText>& Texts()
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox3", {"Reports of Station", "廣播點資訊列表"}},
        {"spSkinGroupBox4", {"Station Settle", "廣播點建立"}},
        {"spSkinEdit5Label", {"Login ID:", "登入帳號:"}},
        {"spSkinEdit6Label", {"Password:", "登入密碼:"}},
        {"ShowPasswordBox", {"Show", "顯示"}},
        {"spSkinEdit7Label", {"Station Name:", "廣播點名稱:"}},
        {"spSkinCheckBox2", {"Enable:", "啟用:"}},
        {"spSkinEdit8Label", {"Remark:", "備註:"}},
        {"spSkinButton12", {"Add", "新增"}},
        {"spSkinButton17", {"Modify", "修改"}},
        {"spSkinButton13", {"Save", "儲存"}},
        {"spSkinButton15", {"Cancel", "取消"}},
        {"spSkinButton16", {"Delete", "刪除資料"}},
        {"spSkinButton14", {"Refresh", "更新資料"}},
    };
    return texts;
}

} // namespace

DeviceListSheet::DeviceListSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_model(host.Core().GetConfigDatabase()),
      m_grid(Named(new QTableWidget, "spSkinStringGrid2")),
      m_loginId(Named(new QLineEdit, "spSkinEdit5")),
      m_password(Named(new QLineEdit, "spSkinEdit6")),
      m_showPassword(Named(new QCheckBox, "ShowPasswordBox")),
      m_stationName(Named(new QLineEdit, "spSkinEdit7")),
      m_enabled(Named(new QCheckBox, "spSkinCheckBox2")),
      m_remark(Named(new QLineEdit, "spSkinEdit8")),
      m_volume(Named(new QSlider(Qt::Horizontal), "spSkinTrackBar7")),
      m_volumeCaption(Named(new QLabel, "spSkinLabel43"))
{
    SetUpEditorGrid(*m_grid, DeviceListModel::Columns());
    auto* gridBox = Named(new QGroupBox, "spSkinGroupBox3");
    (new QVBoxLayout(gridBox))->addWidget(m_grid);

    // Stations need their password configured, so it is stored readable;
    // still it shows only on request.
    m_password->setEchoMode(QLineEdit::Password);
    m_enabled->setLayoutDirection(Qt::RightToLeft);
    m_volume->setRange(kMinimumVolume, kMaximumVolume);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(m_showPassword);
    auto* enabledRow = new QHBoxLayout;
    enabledRow->addWidget(m_enabled);
    enabledRow->addStretch();

    auto* editorBox = Named(new QGroupBox, "spSkinGroupBox4");
    auto* form = new QFormLayout(editorBox);
    form->addRow(Named(new QLabel, "spSkinEdit5Label"), m_loginId);
    form->addRow(Named(new QLabel, "spSkinEdit6Label"), passwordRow);
    form->addRow(Named(new QLabel, "spSkinEdit7Label"), m_stationName);
    form->addRow(enabledRow);
    form->addRow(Named(new QLabel, "spSkinEdit8Label"), m_remark);
    form->addRow(m_volumeCaption, m_volume);

    auto* add = Named(new QPushButton, "spSkinButton12");
    auto* modify = Named(new QPushButton, "spSkinButton17");
    auto* save = Named(new QPushButton, "spSkinButton13");
    auto* cancel = Named(new QPushButton, "spSkinButton15");
    auto* remove = Named(new QPushButton, "spSkinButton16");
    auto* refresh = Named(new QPushButton, "spSkinButton14");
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
    connect(cancel, &QPushButton::clicked, this, [this] { Run(m_model.Cancel()); });
    connect(remove, &QPushButton::clicked, this, [this] { Run(m_model.Delete(Host().Language())); });
    connect(refresh, &QPushButton::clicked, this, [this] { Run(m_model.Load()); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        m_model.SelectRow(row);
        if (!m_model.Modes().Editing())
            ShowEditor();
    });
    connect(m_volume, &QSlider::valueChanged, this, [this] {
        m_volumeShown = true;
        ShowVolumeCaption();
    });
    connect(m_showPassword, &QCheckBox::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    // Until the page is first shown: editor box, Save and Cancel off.
    m_buttons.Apply(EditorModeMachine::ButtonsFor(EditorMode::Browse));
    ShowVolumeCaption();
}

void DeviceListSheet::PageShow()
{
    Run(m_model.Load());
}

void DeviceListSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, Texts(), language);
    SetGridTitles(*m_grid, DeviceListModel::Columns(), language);
    ShowRows();
    ShowVolumeCaption();
}

// Every action ends here: the page shows the model's state, then the texts.
void DeviceListSheet::Run(const PageMessages& messages)
{
    ShowModel();
    ShowPageMessages(Host(), messages);
}

void DeviceListSheet::ShowModel()
{
    ShowRows();
    ShowEditor();
    m_buttons.Apply(m_model.Modes().Buttons());
}

void DeviceListSheet::ShowRows()
{
    const QSignalBlocker blocker(m_grid);
    const int language = Host().Language();
    const auto& rows = m_model.Rows();
    m_grid->clearContents();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < DeviceListModel::kColumnCount; ++column) {
            const std::string text = m_model.CellText(rows[static_cast<size_t>(row)], column, language);
            m_grid->setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
        }
    }
    m_grid->setEnabled(!rows.empty());
    if (m_model.CurrentRow() >= 0)
        m_grid->setCurrentCell(m_model.CurrentRow(), 0);
}

void DeviceListSheet::ShowEditor()
{
    const DeviceListEditor& editor = m_model.Editor();
    m_loginId->setText(QString::fromStdString(editor.CustomerNO));
    m_password->setText(QString::fromStdString(editor.Password));
    m_stationName->setText(QString::fromStdString(editor.UserName));
    m_remark->setText(QString::fromStdString(editor.NoteText));
    m_enabled->setChecked(editor.Enabled);
    m_volume->setValue(editor.Volume);
    m_volumeShown = true;
    ShowVolumeCaption();
    if (!m_model.Modes().Editing())
        m_showPassword->setChecked(false);
}

void DeviceListSheet::TakeEditor()
{
    DeviceListEditor& editor = m_model.Editor();
    editor.CustomerNO = m_loginId->text().toStdString();
    editor.Password = m_password->text().toStdString();
    editor.UserName = m_stationName->text().toStdString();
    editor.NoteText = m_remark->text().toStdString();
    editor.Enabled = m_enabled->isChecked();
    editor.Volume = m_volume->value();
}

void DeviceListSheet::ShowVolumeCaption()
{
    constexpr PageText kNoVolumeYet{"Default Vol.:", "預設音量:"};
    const int language = Host().Language();
    const std::string caption =
        m_volumeShown ? SetVolumeCaption(m_volume->value(), language) : kNoVolumeYet.In(language);
    m_volumeCaption->setText(QString::fromStdString(caption));
}

} // namespace zelmora
