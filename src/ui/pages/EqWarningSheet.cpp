/*
 * Draws the earthquake warning settings held by EqWarningModel and carries them both ways:
 * ShowFields copies the model's fields into the controls, and TakeFields copies the controls back
 * just before a save. Modify, Save and Cancel each act on the model first and then go through Run,
 * which redraws the fields, sets the buttons from the model's mode and shows any messages.
 * Double-clicks on the folder and sound edits open pickers only while the editor button is
 * enabled. The folder's presence label is redrawn on each show, on each 2 s tick while the page is
 * active, and on each language change.
 */
#include "ui/pages/EqWarningSheet.h"

#include "console/ConsoleCore.h"
#include "ui/FileChooser.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/HowToTips.h"
#include "ui/pages/ModifySaveCancelRow.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zelmora {
namespace {

// One format both parses the stored times and writes them back, so a time that ShowFields reads
// and TakeFields saves keeps the same text form, seconds included.
const char* const kTimeFormat = "HH:mm:ss";

// Built once, on the first call: the fixed captions first, then one caption for each day box in
// DayBoxes order, so a new day box needs no entry here.
const std::vector<ControlText>& EqWarningSheetTexts()
{
    static const std::vector<ControlText> texts = [] {
        std::vector<ControlText> list{
            {"spSkinLabel82", {"Warning Path:", "預警檔路徑:"}},
            {"spSkinLabel81", {"Alarm File:", "警報音:"}},
            {"spSkinLabel84", {"Group Broad:", "廣播群組:"}},
            {"spSkinLabel83", {"Enable:", "啟用:"}},
            {"spSkinLabel86", {"Active Time:", "啟用時段:"}},
            {"spSkinLabel87", {"~", "~"}},
            {"spSkinButton77", {"Modify", "修改"}},
            {"spSkinButton78", {"Save", "儲存"}},
            {"spSkinButton79", {"Cancel", "取消"}},
        };
        for (const EqWarningDayBox& box : EqWarningModel::DayBoxes())
            list.push_back({box.ObjectName, {box.Caption.English, box.Caption.Chinese}});
        return list;
    }();
    return texts;
}

// Every time edit on the page uses the same display format as the stored text.
QTimeEdit* TimeEdit(const char* objectName)
{
    auto* edit = Named(new QTimeEdit, objectName);
    edit->setDisplayFormat(kTimeFormat);
    return edit;
}

} // namespace

EqWarningSheet::EqWarningSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_model(host.Core()),
      m_path(Named(new QLineEdit, "spSkinEdit80")),
      m_presence(Named(new QLabel, "spSkinLabel85")),
      m_alarmFile(Named(new QLineEdit, "spSkinEdit79")),
      m_group(Named(new QComboBox, "spSkinComboBox5")),
      m_active(Named(new QCheckBox, "spSkinCheckBox34")),
      m_onTime(TimeEdit("spSkinTimeEdit5")),
      m_offTime(TimeEdit("spSkinTimeEdit6"))
{
    // The folder path can only be chosen through the picker and is never typed, while the sound
    // file edit stays typeable. Both have the page as their event filter, so eventFilter sees
    // their double-clicks.
    m_path->setReadOnly(true);
    m_path->installEventFilter(this);
    m_alarmFile->installEventFilter(this);
    m_path->setMinimumWidth(360);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_presence);
    auto* daysBox = Named(new QGroupBox, "RzCheckGroup2");
    auto* daysGrid = new QGridLayout(daysBox);
    // Day boxes fill the grid four to a row: with seven boxes, index 5 goes to row 1, column 1,
    // and index 6 to row 1, column 2.
    for (size_t i = 0; i < m_days.size(); ++i) {
        m_days[i] = Named(new QCheckBox, EqWarningModel::DayBoxes()[i].ObjectName);
        daysGrid->addWidget(m_days[i], static_cast<int>(i) / 4, static_cast<int>(i) % 4);
    }
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(m_onTime);
    timeRow->addWidget(Named(new QLabel, "spSkinLabel87"));
    timeRow->addWidget(m_offTime);
    timeRow->addStretch();

    auto* panel = Named(new QWidget, "spSkinPanel21");
    auto* form = new QFormLayout(panel);
    form->addRow(Named(new QLabel, "spSkinLabel82"), pathRow);
    form->addRow(Named(new QLabel, "spSkinLabel81"), m_alarmFile);
    form->addRow(Named(new QLabel, "spSkinLabel84"), m_group);
    form->addRow(Named(new QLabel, "spSkinLabel83"), m_active);
    form->addRow(daysBox);
    form->addRow(Named(new QLabel, "spSkinLabel86"), timeRow);

    // The set returned by Buttons is what Apply enables and disables from the model's mode, and
    // its editor is what eventFilter checks before it opens a picker.
    const ModifySaveCancelRow buttons("spSkinButton77", "spSkinButton78", "spSkinButton79");
    m_buttons = buttons.Buttons(panel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons.row);
    layout->addStretch();

    // Modify and Cancel change only the model, then redraw with no messages. Save first copies the
    // controls into the model, so the model saves what is on screen, and then shows whatever the
    // save reported.
    connect(buttons.modify, &QPushButton::clicked, this, [this] {
        m_model.Modify();
        Run({});
    });
    connect(buttons.save, &QPushButton::clicked, this, [this] {
        TakeFields();
        Run(m_model.Save(Host().Language()));
    });
    connect(buttons.cancel, &QPushButton::clicked, this, [this] {
        m_model.Cancel();
        Run({});
    });
    // The buttons take the model's starting mode before the first show.
    m_buttons.Apply(m_model.Modes().Buttons());
}

// While editing, a show keeps the operator's unsaved values in the controls and only refreshes the
// presence label. Otherwise the model reloads and everything is redrawn.
void EqWarningSheet::PageShow()
{
    if (m_model.Modes().Editing()) {
        ShowPresence();
        return;
    }
    m_model.Show();
    Run({});
}

// The folder may appear or go at any time.
void EqWarningSheet::Tick2s()
{
    // The base tick runs first. The presence check runs only while this page is the one shown.
    ConsolePage::Tick2s();
    if (IsActivePage())
        ShowPresence();
}

void EqWarningSheet::SetLanguageTexts(int language)
{
    // The tooltips tell the operator that both edits work by double-click. The presence label is
    // redrawn because its text depends on the language.
    ApplyControlTexts(*this, EqWarningSheetTexts(), language);
    m_path->setToolTip(HowToTips::kPickFolder.In(language));
    m_alarmFile->setToolTip(HowToTips::kPickSoundFile.In(language));
    ShowPresence();
}

bool EqWarningSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Anything other than a double-click goes to the base filter untouched. So does any
    // double-click while the editor buttons are disabled.
    if (event->type() != QEvent::MouseButtonDblClick || !m_buttons.editor->isEnabled())
        return ConsolePage::eventFilter(watched, event);
    if (watched == m_path) {
        // The folder picker starts at the model's start folder. A cancelled picker returns an
        // empty result and leaves the path as it was, and the double-click is consumed either way.
        const QString folder = FileChooser::Folder(this, QString(), QString::fromStdString(m_model.PickerStartFolder()));
        if (!folder.isEmpty())
            m_path->setText(folder);
        return true;
    }
    if (watched == m_alarmFile) {
        // The sound picker offers WAV and MP3 filters. An empty result keeps the current text, and
        // the double-click is still consumed.
        const QString file =
            FileChooser::OpenFile(this, QString(), "wave files (*.wav);;MP3 files (*.mp3)");
        if (!file.isEmpty())
            m_alarmFile->setText(file);
        return true;
    }
    return ConsolePage::eventFilter(watched, event);
}

// Every action ends here: the page shows the model's state, then the texts.
void EqWarningSheet::Run(const PageMessages& messages)
{
    // Fields come first, then buttons, then messages, so any message is shown over a page that is
    // already redrawn.
    ShowFields();
    m_buttons.Apply(m_model.Modes().Buttons());
    ShowPageMessages(Host(), messages);
}

void EqWarningSheet::ShowFields()
{
    // The fields are a reference into the model, so this shows whatever a load, Modify or Cancel
    // last left there.
    EARTHQUAKE_WARNING& fields = m_model.Fields();
    m_path->setText(QString::fromStdString(fields.Path));
    m_alarmFile->setText(QString::fromStdString(fields.AlarmFile));
    m_active->setChecked(fields.Active);
    // The group list is rebuilt from the model on every redraw, and the model then says which
    // position is current.
    m_group->clear();
    for (const EqWarningGroup& group : m_model.Groups())
        m_group->addItem(QString::fromStdString(group.Text));
    m_group->setCurrentIndex(m_model.GroupPosition());
    // Each box finds its day through DayIndex, so the order of the boxes need not match the order
    // of the Day entries.
    for (size_t i = 0; i < m_days.size(); ++i)
        m_days[i]->setChecked(fields.Day[static_cast<size_t>(EqWarningModel::DayBoxes()[i].DayIndex)]);
    // A stored time that is not one shows the day's start or end.
    const QTime onTime = QTime::fromString(QString::fromStdString(fields.OnTime), kTimeFormat);
    const QTime offTime = QTime::fromString(QString::fromStdString(fields.OffTime), kTimeFormat);
    m_onTime->setTime(onTime.isValid() ? onTime : QTime(0, 0, 0));
    m_offTime->setTime(offTime.isValid() ? offTime : QTime(23, 59, 59));
    ShowPresence();
}

void EqWarningSheet::TakeFields()
{
    // This is the reverse of ShowFields: each control writes its own field. The group is stored as
    // the model's ID at the combo's current index, not as the index itself.
    EARTHQUAKE_WARNING& fields = m_model.Fields();
    fields.Path = m_path->text().toStdString();
    fields.AlarmFile = m_alarmFile->text().toStdString();
    fields.Active = m_active->isChecked();
    fields.GroupID = m_model.GroupAt(m_group->currentIndex());
    for (size_t i = 0; i < m_days.size(); ++i)
        fields.Day[static_cast<size_t>(EqWarningModel::DayBoxes()[i].DayIndex)] = m_days[i]->isChecked();
    // Times are written in the same HH:mm:ss format they are read with.
    fields.OnTime = m_onTime->time().toString(kTimeFormat).toStdString();
    fields.OffTime = m_offTime->time().toString(kTimeFormat).toStdString();
}

void EqWarningSheet::ShowPresence()
{
    // The label is green when the model finds the folder and red when it does not. Its text comes
    // from the model in the host's language.
    const bool present = m_model.FolderPresent();
    m_presence->setText(QString::fromStdString(EqWarningModel::PresenceText(present, Host().Language())));
    m_presence->setStyleSheet(present ? "color: green;" : "color: red;");
}

} // namespace zelmora
