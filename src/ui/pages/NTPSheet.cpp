/*
 * Builds the clock synchronisation page: a form with two server edits, a period spin box and an
 * enable box, and a last-synchronisation label kept outside the editable panel. Each button
 * handler, PageShow and the constructor first change NtpSettingsModel and then call Run. Run
 * copies the model's fields into the controls, sets the buttons from the model's modes, and only
 * then shows the model's messages. Save is the only step that copies the control values back into
 * the model before asking it to save. The 400 ms tick touches only the last-synchronisation label.
 */
#include "ui/pages/NTPSheet.h"

#include "ui/pages/ControlTexts.h"
#include "ui/pages/ModifySaveCancelRow.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zelmora {
namespace {

const std::vector<ControlText>& NtpSheetTexts()
{
    // Built once on the first call; each entry pairs a control's objectName, as given through
    // Named, with its English and Chinese text, so renaming a control in the constructor detaches
    // it from its text.
    static const std::vector<ControlText> texts{
        {"spSkinLabel89", {"Primary Server:", "主時鐘:"}},
        {"spSkinLabel88", {"Secondary Server:", "副時鐘:"}},
        {"spSkinLabel91", {"Synchronism(1~240h):", "對時週期(1~240h):"}},
        {"spSkinLabel90", {"Enable:", "啟用:"}},
        {"spSkinLabel92", {"Last Updated On:", "上次校時的時間:"}},
        {"spSkinButton80", {"Modify", "修改"}},
        {"spSkinButton81", {"Save", "儲存"}},
        {"spSkinButton82", {"Cancel", "取消"}},
    };
    return texts;
}

} // namespace

NTPSheet::NTPSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_model(host.Core()),
      m_server1(Named(new QLineEdit, "spSkinEdit82")),
      m_server2(Named(new QLineEdit, "spSkinEdit81")),
      m_sync(Named(new QSpinBox, "spSkinNumericEdit2")),
      m_active(Named(new QCheckBox, "spSkinCheckBox42")),
      m_lastSync(Named(new QLabel, "Label2"))
{
    // The range comes from the model's limits, so the setValue in ShowFields clamps a stored
    // period outside them to the nearest bound.
    m_sync->setRange(NtpSettingsModel::kMinimumSync, NtpSettingsModel::kMaximumSync);
    m_server1->setMinimumWidth(260);
    auto* panel = Named(new QWidget, "spSkinPanel22");
    auto* form = new QFormLayout(panel);
    form->addRow(Named(new QLabel, "spSkinLabel89"), m_server1);
    form->addRow(Named(new QLabel, "spSkinLabel88"), m_server2);
    form->addRow(Named(new QLabel, "spSkinLabel91"), m_sync);
    form->addRow(Named(new QLabel, "spSkinLabel90"), m_active);

    // Outside the panel: it tells, it is not edited.
    auto* lastSyncRow = new QHBoxLayout;
    lastSyncRow->addWidget(Named(new QLabel, "spSkinLabel92"));
    lastSyncRow->addWidget(m_lastSync);
    lastSyncRow->addStretch();
    // Hidden until Tick400ms first gets a time from the model, so a page that has never seen a
    // synchronisation shows no empty caption value.
    m_lastSync->hide();

    const ModifySaveCancelRow buttons("spSkinButton80", "spSkinButton81", "spSkinButton82");
    // m_buttons takes these buttons and the panel; Run later applies the model's button states to
    // them.
    m_buttons = buttons.Buttons(panel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(lastSyncRow);
    layout->addLayout(buttons.row);
    layout->addStretch();

    connect(buttons.modify, &QPushButton::clicked, this, [this] {
        // Switches the model to editing; Run with no messages only redraws the fields and buttons.
        m_model.Modify();
        Run({});
    });
    connect(buttons.save, &QPushButton::clicked, this, [this] {
        // The controls are read only here: the model's fields are overwritten first, so Save
        // checks and stores what the operator typed, and its messages in the host's language are
        // shown after the redraw.
        SNTP_SETTINGS& fields = m_model.Fields();
        fields.Server1 = m_server1->text().toStdString();
        fields.Server2 = m_server2->text().toStdString();
        fields.Sync = m_sync->value();
        fields.Active = m_active->isChecked();
        Run(m_model.Save(Host().Language()));
    });
    connect(buttons.cancel, &QPushButton::clicked, this, [this] {
        // Run redraws from the model's fields, so whatever the controls held is replaced by the
        // model's values after Cancel.
        m_model.Cancel();
        Run({});
    });
    // The first load, so the page opens with the stored settings.
    m_model.Show();
    Run({});
}

void NTPSheet::PageShow()
{
    // While editing, Show and ShowFields would overwrite the typed but unsaved values, so the page
    // is left as it is.
    if (m_model.Modes().Editing())
        return;
    m_model.Show();
    Run({});
}

void NTPSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, NtpSheetTexts(), language);
}

void NTPSheet::Tick400ms()
{
    if (!IsActivePage())
        return;
    // The label's current text goes to the model; an empty result leaves both the text and the
    // visibility unchanged.
    if (const auto lastSync = m_model.NewLastSyncTime(m_lastSync->text().toStdString())) {
        m_lastSync->setText(QString::fromStdString(*lastSync));
        m_lastSync->show();
    }
}

void NTPSheet::Run(const PageMessages& messages)
{
    // Fields first, then buttons, then message boxes, so every box opens over a page that already
    // shows the model's state.
    ShowFields();
    m_buttons.Apply(m_model.Modes().Buttons());
    ShowPageMessages(Host(), messages);
}

void NTPSheet::ShowFields()
{
    const SNTP_SETTINGS& fields = m_model.Fields();
    m_server1->setText(QString::fromStdString(fields.Server1));
    m_server2->setText(QString::fromStdString(fields.Server2));
    m_sync->setValue(fields.Sync);
    m_active->setChecked(fields.Active);
}

} // namespace zelmora
