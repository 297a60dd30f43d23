/*
 * Builds the station accounts page: a grid of rows in a group box beside an editor form with
 * login, password, name, enable, remark and a volume slider with its caption label, and the shared
 * buttons below. EditorPageSheet<DeviceListModel> owns the model, grid and buttons, and
 * ConnectEditor makes the editor box and the login edit follow the edit mode. ShowEditor copies
 * the model's editor into the controls and TakeEditor copies them back before Save. The volume
 * caption depends on m_volumeShown: until a value has been shown it is a fixed default text,
 * afterwards SetVolumeCaption names the slider's value.
 */
#include "ui/pages/DeviceListSheet.h"

#include "console/pages/StationVolume.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zelmora {
namespace {

const std::vector<ControlText>& DeviceListSheetTexts()
{
    // Built once and shared; the volume caption has no row, since ShowVolumeCaption writes it.
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox3", {"Reports of Station", "廣播點資訊列表"}},
        {"spSkinGroupBox4", {"Station Settle", "廣播點建立"}},
        {"spSkinLabel9", {"Login ID:", "登入帳號:"}},
        {"spSkinLabel11", {"Password:", "登入密碼:"}},
        {"ShowPasswordBox", {"Show", "顯示"}},
        {"spSkinLabel10", {"Station Name:", "廣播點名稱:"}},
        {"spSkinCheckBox2", {"Enable:", "啟用:"}},
        {"spSkinLabel14", {"Remark:", "備註:"}},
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

// The ControlNames order is grid, Add, Modify, Save, Cancel, Delete, Refresh.
DeviceListSheet::DeviceListSheet(PageHost& host, QWidget* parent)
    : EditorPageSheet(host, parent,
                      {"spSkinStringGrid2", "spSkinButton12", "spSkinButton17", "spSkinButton13", "spSkinButton15",
                       "spSkinButton16", "spSkinButton14"}),
      m_loginId(Named(new QLineEdit, "spSkinEdit5")),
      m_password(Named(new QLineEdit, "spSkinEdit6")),
      m_showPassword(Named(new QCheckBox, "ShowPasswordBox")),
      m_stationName(Named(new QLineEdit, "spSkinEdit7")),
      m_enabled(Named(new QCheckBox, "spSkinCheckBox2")),
      m_remark(Named(new QLineEdit, "spSkinEdit8")),
      m_volume(Named(new QSlider(Qt::Horizontal), "spSkinTrackBar7")),
      m_volumeCaption(Named(new QLabel, "spSkinLabel43"))
{
    // The group box takes the grid through its own layout.
    auto* gridBox = Named(new QGroupBox, "spSkinGroupBox3");
    (new QVBoxLayout(gridBox))->addWidget(m_grid);

    // Stations need their password configured, so it is stored readable;
    // still it shows only on request.
    m_password->setEchoMode(QLineEdit::Password);
    // Right to left puts the caption before the box, like the form's other labels.
    m_enabled->setLayoutDirection(Qt::RightToLeft);
    // The slider keeps its value inside this range; a value set outside is clamped to the nearest
    // end.
    m_volume->setRange(kMinimumVolume, kMaximumVolume);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(m_showPassword);
    auto* enabledRow = new QHBoxLayout;
    enabledRow->addWidget(m_enabled);
    enabledRow->addStretch();

    auto* editorBox = Named(new QGroupBox, "spSkinGroupBox4");
    auto* form = new QFormLayout(editorBox);
    form->addRow(Named(new QLabel, "spSkinLabel9"), m_loginId);
    form->addRow(Named(new QLabel, "spSkinLabel11"), passwordRow);
    form->addRow(Named(new QLabel, "spSkinLabel10"), m_stationName);
    form->addRow(enabledRow);
    form->addRow(Named(new QLabel, "spSkinLabel14"), m_remark);
    // The caption label stands as the slider's row label, so its text changes with the value.
    form->addRow(m_volumeCaption, m_volume);

    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : Buttons())
        buttonRow->addWidget(button);

    auto* editorColumn = new QVBoxLayout;
    editorColumn->addWidget(editorBox);
    editorColumn->addLayout(buttonRow);
    editorColumn->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(gridBox, 1);
    layout->addLayout(editorColumn);

    // Any change, by the operator or by ShowEditor's setValue, switches the caption to the
    // slider's value and redraws it.
    connect(m_volume, &QSlider::valueChanged, this, [this] {
        m_volumeShown = true;
        ShowVolumeCaption();
    });
    connect(m_showPassword, &QCheckBox::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    // Wired last, after the layout; the login edit is the key edit that Add focuses with its
    // proposal selected.
    ConnectEditor(editorBox, m_loginId);
    // Drawn once here while m_volumeShown is false, so the caption starts as the fixed default
    // text.
    ShowVolumeCaption();
}

// Control texts first, then grid titles and rows, then the caption, which reads the language from
// the host, not from this argument.
void DeviceListSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, DeviceListSheetTexts(), language);
    ShowGridTexts(language);
    ShowVolumeCaption();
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
    // setValue emits valueChanged only when the value changes, so the flag is set here too,
    // covering a row with the same volume as before.
    m_volumeShown = true;
    ShowVolumeCaption();
    // While editing, the operator's Show choice is kept; on a row change, Save or Cancel the
    // password hides again.
    if (!m_model.Modes().Editing())
        m_showPassword->setChecked(false);
}

void DeviceListSheet::TakeEditor()
{
    DeviceListEditor& editor = m_model.Editor();
    // Called from the Save click before the model's Save, so every field is written back.
    editor.CustomerNO = m_loginId->text().toStdString();
    editor.Password = m_password->text().toStdString();
    editor.UserName = m_stationName->text().toStdString();
    editor.NoteText = m_remark->text().toStdString();
    editor.Enabled = m_enabled->isChecked();
    // Always within the slider's range, since the slider clamps it.
    editor.Volume = m_volume->value();
}

void DeviceListSheet::ShowVolumeCaption()
{
    constexpr PageText kNoVolumeYet{"Default Vol.:", "預設音量:"};
    const int language = Host().Language();
    // A fixed caption until the first value is shown, then the caption naming the slider's current
    // value.
    const std::string caption =
        m_volumeShown ? SetVolumeCaption(m_volume->value(), language) : kNoVolumeYet.In(language);
    m_volumeCaption->setText(QString::fromStdString(caption));
}

} // namespace zelmora
