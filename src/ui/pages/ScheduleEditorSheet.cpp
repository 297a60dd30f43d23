/*
 * Builds the widget side shared by the schedule pages: an editor box, a button bar and a grid,
 * laid over a ScheduleEditorModel that holds the data and rules. Data flows both ways. TakeEditor
 * copies the controls into the model's editor before any action that reads them; ShowRows,
 * ShowEditor and the button states copy the model back out. Run repaints after every action and
 * then shows the action's messages. A subclass adds its time rows and bar buttons, supplies its
 * page fields and texts through the pure virtual methods, and calls FinishSetUp once it is built.
 * The sound-file edits pick a file on a double click through this page's event filter.
 */
#include "ui/pages/ScheduleEditorSheet.h"

#include "console/ConsoleCore.h"
#include "console/pages/StationVolume.h"
#include "ui/FileChooser.h"
#include "ui/pages/EditorGrid.h"
#include "ui/pages/EngineText.h"
#include "ui/pages/HowToTips.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"
#include "ui/pages/StationSelectorheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelmora {
namespace {

// Height in pixels of every grid row.
constexpr int kGridRowHeight = 20;

// A named spin box limited to [minimum, maximum]; values typed outside the range are clamped by
// QSpinBox.
QSpinBox* SpinBox(const char* objectName, int minimum, int maximum)
{
    auto* spin = Named(new QSpinBox, objectName);
    spin->setRange(minimum, maximum);
    return spin;
}

} // namespace

// The factory receives m_services, so m_services must be constructed first. The header declares
// m_services before m_model, and that declaration order, not the order of this list, decides
// construction.
ScheduleEditorSheet::ScheduleEditorSheet(PageHost& host, QWidget* parent, const ScheduleControlNames& names,
                                         const ModelFactory& makeModel)
    : ConsolePage(host, parent),
      m_names(names),
      m_services(host.Core()),
      m_model(makeModel(m_services)),
      m_name(Named(new QLineEdit, names.name)),
      m_leftForm(new QFormLayout),
      m_buttonRow(new QHBoxLayout),
      m_groupRadio(Named(new QRadioButton, names.groupRadio)),
      m_groupEdit(Named(new QLineEdit, names.groupEdit)),
      m_groupButton(Named(new QPushButton("..."), names.groupButton)),
      m_stationRadio(Named(new QRadioButton, names.stationRadio)),
      m_stationEdit(Named(new QLineEdit, names.stationEdit)),
      m_stationButton(Named(new QPushButton("..."), names.stationButton)),
      m_prompt(FileEdit(names.prompt)),
      m_end(FileEdit(names.end)),
      m_enable(Named(new QCheckBox, names.enable)),
      m_remark(Named(new QLineEdit, names.remark)),
      m_fileRadio(Named(new QRadioButton, names.fileRadio)),
      m_music1(FileEdit(names.music1)),
      m_music2(FileEdit(names.music2)),
      m_music3(FileEdit(names.music3)),
      m_microphoneRadio(Named(new QRadioButton, names.microphoneRadio)),
      m_microphone(Named(new QComboBox, names.microphone)),
      m_delay(SpinBox(names.delay, 0, 999)),
      m_repeat(SpinBox(names.repeat, 0, 999)),
      m_playTime(SpinBox(names.playTime, 1, 43200)),
      m_defaultVolumeRadio(Named(new QRadioButton, names.defaultVolumeRadio)),
      m_setVolumeRadio(Named(new QRadioButton, names.setVolumeRadio)),
      m_volume(Named(new QSlider(Qt::Horizontal), names.volume)),
      m_grid(Named(new QTableWidget, names.grid))
{
    // The IDs come from the chooser alone, so the name edits only show them.
    for (QLineEdit* edit : {m_groupEdit, m_stationEdit})
        edit->setReadOnly(true);
    // Both target radios are off after a load; the model keeps them exclusive.
    for (QRadioButton* radio : {m_groupRadio, m_stationRadio})
        radio->setAutoExclusive(false);
    // Each chooser button is just wide enough for "..." plus 16 pixels of padding.
    for (QPushButton* button : {m_groupButton, m_stationButton})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance("...") + 16);
    // An editable combo box lets the editor show or take a device name that is not in the captured
    // device list.
    m_microphone->setEditable(true);
    m_volume->setRange(kMinimumVolume, kMaximumVolume);
    // Right-to-left puts the check box after its "Enable:" caption.
    m_enable->setLayoutDirection(Qt::RightToLeft);

    auto* targetBox = Named(new QGroupBox, names.targetBox);
    auto* targetGrid = new QGridLayout(targetBox);
    targetGrid->addWidget(m_groupRadio, 0, 0);
    targetGrid->addWidget(m_groupEdit, 0, 1);
    targetGrid->addWidget(m_groupButton, 0, 2);
    targetGrid->addWidget(m_stationRadio, 1, 0);
    targetGrid->addWidget(m_stationEdit, 1, 1);
    targetGrid->addWidget(m_stationButton, 1, 2);

    auto* enableRow = new QHBoxLayout;
    enableRow->addWidget(m_enable);
    enableRow->addStretch();
    QFormLayout* leftForm = m_leftForm;
    // The name sits at form row 0; AddTimeRow inserts the page's time rows directly after it,
    // ahead of the target box.
    leftForm->addRow(Named(new QLabel, names.nameLabel), m_name);
    leftForm->addRow(targetBox);
    leftForm->addRow(Named(new QLabel, names.promptLabel), m_prompt);
    leftForm->addRow(Named(new QLabel, names.endLabel), m_end);
    leftForm->addRow(enableRow);
    leftForm->addRow(Named(new QLabel, names.remarkLabel), m_remark);

    auto* sourceBox = Named(new QGroupBox, names.sourceBox);
    auto* sourceGrid = new QGridLayout(sourceBox);
    // Each spin row has its caption in column 0, and the spin box, its unit label and a stretch in
    // column 1.
    const auto addSpin = [&](int row, const char* label, QSpinBox* spin, const char* unit) {
        sourceGrid->addWidget(Named(new QLabel, label), row, 0);
        auto* spinRow = new QHBoxLayout;
        spinRow->addWidget(spin);
        spinRow->addWidget(Named(new QLabel, unit));
        spinRow->addStretch();
        sourceGrid->addLayout(spinRow, row, 1);
    };
    sourceGrid->addWidget(m_fileRadio, 0, 0);
    sourceGrid->addWidget(m_music1, 0, 1);
    sourceGrid->addWidget(Named(new QLabel, names.music2Label), 1, 0);
    sourceGrid->addWidget(m_music2, 1, 1);
    sourceGrid->addWidget(Named(new QLabel, names.music3Label), 2, 0);
    sourceGrid->addWidget(m_music3, 2, 1);
    addSpin(3, names.delayLabel, m_delay, names.delayUnit);
    addSpin(4, names.repeatLabel, m_repeat, names.repeatUnit);
    sourceGrid->addWidget(m_microphoneRadio, 5, 0);
    sourceGrid->addWidget(m_microphone, 5, 1);
    addSpin(6, names.playTimeLabel, m_playTime, names.playTimeUnit);
    sourceGrid->setColumnStretch(1, 1);

    auto* volumeBox = Named(new QGroupBox, names.volumeBox);
    auto* volumeGrid = new QGridLayout(volumeBox);
    volumeGrid->addWidget(m_defaultVolumeRadio, 0, 0);
    volumeGrid->addWidget(m_setVolumeRadio, 1, 0);
    volumeGrid->addWidget(m_volume, 1, 1);
    volumeGrid->setColumnStretch(1, 1);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(sourceBox);
    rightColumn->addWidget(volumeBox);
    rightColumn->addStretch();
    auto* editorBox = Named(new QGroupBox, names.editorBox);
    auto* editorLayout = new QHBoxLayout(editorBox);
    editorLayout->addLayout(leftForm, 1);
    editorLayout->addLayout(rightColumn, 1);

    auto* add = Named(new QPushButton, names.add);
    auto* modify = Named(new QPushButton, names.modify);
    auto* save = Named(new QPushButton, names.save);
    auto* cancel = Named(new QPushButton, names.cancel);
    auto* remove = Named(new QPushButton, names.remove);
    auto* refresh = Named(new QPushButton, names.refresh);
    auto* stop = Named(new QPushButton, names.stop);
    m_buttons = {add, modify, save, cancel, remove, refresh, editorBox, nullptr};
    QHBoxLayout* buttonRow = m_buttonRow;
    for (QPushButton* button : {add, modify, save, cancel, remove, refresh, stop})
        buttonRow->addWidget(button);
    // The trailing stretch keeps the buttons left-aligned; AddBarButton inserts in front of it.
    buttonRow->addStretch();

    // The grid's columns come from the model, so each page's model decides its own grid.
    SetUpEditorGrid(*m_grid, m_model->Columns());
    m_grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    auto* gridBox = Named(new QGroupBox, names.gridBox);
    (new QVBoxLayout(gridBox))->addWidget(m_grid);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editorBox);
    layout->addLayout(buttonRow);
    layout->addWidget(gridBox, 1);

    connect(add, &QPushButton::clicked, this, [this] {
        // Add and Modify only switch the model's mode; Run with no messages repaints the page in
        // that mode.
        m_model->New();
        Run({});
    });
    connect(modify, &QPushButton::clicked, this, [this] {
        m_model->Modify();
        Run({});
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // The typed fields must reach the model before Save checks them; without TakeEditor the
        // model would save the values from the last load.
        TakeEditor();
        Run(m_model->Save(Host().Language()));
    });
    connect(cancel, &QPushButton::clicked, this, [this] { Run(m_model->Cancel()); });
    connect(remove, &QPushButton::clicked, this, [this] { Run(m_model->Delete(Host().Language())); });
    connect(refresh, &QPushButton::clicked, this, [this] { Run(m_model->Load()); });
    // Stop does not repaint the page.
    connect(stop, &QPushButton::clicked, this, [this] { m_model->Stop(); });
    // The first argument of currentCellChanged is the new current row.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { SelectGridRow(row); });
    connect(m_groupRadio, &QRadioButton::clicked, this, [this] {
        // The typed fields are taken first because ShowEditor rewrites every control from the
        // model and would otherwise undo unsaved typing.
        TakeEditor();
        m_model->ChooseTargetType(TargetType::Group);
        ShowEditor();
    });
    connect(m_stationRadio, &QRadioButton::clicked, this, [this] {
        TakeEditor();
        m_model->ChooseTargetType(TargetType::Station);
        ShowEditor();
    });
    connect(m_groupButton, &QPushButton::clicked, this, [this] { OpenChooser(TargetType::Group); });
    connect(m_stationButton, &QPushButton::clicked, this, [this] { OpenChooser(TargetType::Station); });
    // Switching the source or volume radio changes which fields can be edited.
    for (QRadioButton* radio : {m_fileRadio, m_microphoneRadio, m_defaultVolumeRadio, m_setVolumeRadio})
        connect(radio, &QRadioButton::toggled, this, [this] { ShowEnables(); });
    connect(m_volume, &QSlider::valueChanged, this, [this] { ShowVolumeCaption(); });
}

void ScheduleEditorSheet::AddTimeRow(QWidget* label, QLayout* fields)
{
    // The first call inserts at form row 1 and the second at row 2, so time rows keep their call
    // order between the name and the target box.
    ++m_timeRows;
    m_leftForm->insertRow(m_timeRows, label, fields);
}

void ScheduleEditorSheet::AddBarButton(QPushButton* button)
{
    m_buttonRow->insertWidget(m_buttonRow->count() - 1, button); // before the stretch
}

void ScheduleEditorSheet::FinishSetUp()
{
    // BuildTexts reads m_names, so it must run before the texts are applied. The first button
    // states are those of Browse mode.
    BuildTexts();
    m_buttons.Apply(EditorModeMachine::ButtonsFor(EditorMode::Browse));
    ShowEditor();
}

void ScheduleEditorSheet::PageShow()
{
    // Adding or modifying: the controls keep what the operator typed, which the model has not taken yet.
    if (m_model->Modes().Editing())
        return;
    // The messages returned by Load are shown through Run after the grid and editor are repainted.
    Run(m_model->Load());
}

void ScheduleEditorSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, m_texts, language);
    // The page's own texts are applied after the shared ones, so on a control named in both lists
    // the page's text is the one that stays.
    ApplyControlTexts(*this, PageTexts(), language);
    for (QLineEdit* edit : {m_prompt, m_end, m_music1, m_music2, m_music3})
        edit->setToolTip(HowToTips::kPickSoundFile.In(language));
    SetGridTitles(*m_grid, m_model->Columns(), language);
    // Cell texts depend on the language, so the rows are rebuilt as well as the titles.
    ShowRows();
    ShowVolumeCaption();
}

void ScheduleEditorSheet::TakeChosenTargets(TargetType type, const std::string& ids, const std::string& names)
{
    // OpenChooser took the editor before the chooser opened, so ShowEditor here restores the typed
    // fields along with the chosen targets.
    m_model->TakeChosenTargets(type, ids, names);
    ShowEditor();
}

bool ScheduleEditorSheet::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only enabled line edits react, so a disabled sound field cannot be changed by a double
    // click.
    if (edit != nullptr && event->type() == QEvent::MouseButtonDblClick && edit->isEnabled()) {
        const QString file = FileChooser::OpenFile(this, QString(), "wave files (*.wav);;MP3 files (*.mp3)");
        if (!file.isEmpty())
            edit->setText(file);
        // The double click counts as handled even when the dialog is cancelled; the edit then
        // keeps its text and does not handle the click itself.
        return true;
    }
    return ConsolePage::eventFilter(watched, event);
}

void ScheduleEditorSheet::Run(const PageMessages& messages)
{
    // The page shows the model's new state before any message box appears over it.
    ShowModel();
    ShowPageMessages(Host(), messages);
}

void ScheduleEditorSheet::ShowModel()
{
    ShowRows();
    ShowEditor();
    m_buttons.Apply(m_model->Modes().Buttons());
    ShowEnables();
}

void ScheduleEditorSheet::ShowRows()
{
    // Blocking the grid's signals keeps clearContents and setCurrentCell from firing
    // currentCellChanged, which would call SelectGridRow and change the model's selection.
    const QSignalBlocker blocker(m_grid);
    const int language = Host().Language();
    const auto& rows = m_model->Rows();
    const int columns = static_cast<int>(m_model->Columns().size());
    m_grid->clearContents();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::string text = m_model->CellText(rows[static_cast<size_t>(row)], column, language);
            m_grid->setItem(row, column, new QTableWidgetItem(Text(text)));
        }
    }
    FitGridColumns(*m_grid, m_model->Columns());
    // An empty grid is disabled; a CurrentRow of -1 leaves no cell selected.
    m_grid->setEnabled(!rows.empty());
    if (m_model->CurrentRow() >= 0)
        m_grid->setCurrentCell(m_model->CurrentRow(), 0);
}

void ScheduleEditorSheet::ShowEditor()
{
    const ScheduleEditor& e = m_model->Editor();
    m_name->setText(Text(e.PlanName));
    // When TargetRadio names neither type, both radios stay off; the constructor lifted their
    // auto-exclusion so that this is possible.
    m_groupRadio->setChecked(e.TargetRadio == static_cast<int>(TargetType::Group));
    m_stationRadio->setChecked(e.TargetRadio == static_cast<int>(TargetType::Station));
    m_groupEdit->setText(Text(e.GroupNames));
    m_stationEdit->setText(Text(e.StationNames));
    m_prompt->setText(Text(e.PromptMusic));
    m_music1->setText(Text(e.PlanMusic));
    m_music2->setText(Text(e.PlanMusic2));
    m_music3->setText(Text(e.PlanMusic3));
    m_end->setText(Text(e.EndMusic));
    m_remark->setText(Text(e.NoteText));
    m_enable->setChecked(e.UseState);
    ShowSourceRadios(e);
    // The device list is refilled on every show, and the stored name is then set as edit text so
    // it appears even when that device is missing.
    m_microphone->clear();
    for (const std::string& device : m_model->CaptureDevices())
        m_microphone->addItem(Text(device));
    m_microphone->setEditText(Text(e.MicrophoneSource));
    m_delay->setValue(e.DelayPlayTime);
    m_repeat->setValue(e.RepeatTime);
    m_playTime->setValue(e.PlayMicrophoneTime);
    (e.DefaultVolume ? m_defaultVolumeRadio : m_setVolumeRadio)->setChecked(true);
    m_volume->setValue(e.Volume);
    ShowVolumeCaption();
    // The subclass's own fields are shown before the enables are worked out.
    ShowPageFields();
    ShowEnables();
}

// An exclusive radio cannot be turned off while it is the one on: both are
// set with their exclusion lifted, so that a reset can leave neither on.
void ScheduleEditorSheet::ShowSourceRadios(const ScheduleEditor& e)
{
    for (QRadioButton* radio : {m_fileRadio, m_microphoneRadio})
        radio->setAutoExclusive(false);
    // With SourceMarked false, both source radios end up off.
    m_fileRadio->setChecked(e.SourceMarked && e.Source == PlaySource::File);
    m_microphoneRadio->setChecked(e.SourceMarked && e.Source == PlaySource::Microphone);
    for (QRadioButton* radio : {m_fileRadio, m_microphoneRadio})
        radio->setAutoExclusive(true);
}

// The fields that follow the radios, as their clicks set them.
void ScheduleEditorSheet::ShowEnables()
{
    // With neither source radio checked, files is false, so the microphone combo and play time are
    // enabled and the file fields are not.
    const bool files = m_fileRadio->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_music1, m_music2, m_music3, m_delay, m_repeat})
        control->setEnabled(files);
    m_microphone->setEnabled(!files);
    m_playTime->setEnabled(!files);
    m_volume->setEnabled(m_setVolumeRadio->isChecked());
    m_groupEdit->setEnabled(m_groupRadio->isChecked());
    m_groupButton->setEnabled(m_groupRadio->isChecked());
    m_stationEdit->setEnabled(m_stationRadio->isChecked());
    m_stationButton->setEnabled(m_stationRadio->isChecked());
}

void ScheduleEditorSheet::TakeEditor()
{
    ScheduleEditor& e = m_model->Editor();
    e.PlanName = m_name->text().toStdString();
    e.PromptMusic = m_prompt->text().toStdString();
    e.PlanMusic = m_music1->text().toStdString();
    e.PlanMusic2 = m_music2->text().toStdString();
    e.PlanMusic3 = m_music3->text().toStdString();
    e.EndMusic = m_end->text().toStdString();
    e.NoteText = m_remark->text().toStdString();
    e.UseState = m_enable->isChecked();
    // Source falls back to File when neither radio is checked; SourceMarked records whether either
    // one was.
    e.Source = m_microphoneRadio->isChecked() ? PlaySource::Microphone : PlaySource::File;
    e.SourceMarked = m_fileRadio->isChecked() || m_microphoneRadio->isChecked();
    e.MicrophoneSource = m_microphone->currentText().toStdString();
    e.DelayPlayTime = m_delay->value();
    e.RepeatTime = m_repeat->value();
    e.PlayMicrophoneTime = m_playTime->value();
    e.DefaultVolume = m_defaultVolumeRadio->isChecked();
    e.Volume = m_volume->value();
    // The subclass's own fields go last, so one call carries the whole editor into the model.
    TakePageFields();
}

void ScheduleEditorSheet::ShowVolumeCaption()
{
    // The set-volume radio's caption includes the slider value, so it is rebuilt on every slider
    // move and language change; the tooltip shows the bare number.
    const std::string caption = SetVolumeCaption(m_volume->value(), Host().Language());
    m_setVolumeRadio->setText(Text(caption));
    m_volume->setToolTip(QString::number(m_volume->value()));
}

// The typed fields are kept in the model while the chooser is open.
void ScheduleEditorSheet::OpenChooser(TargetType type)
{
    TakeEditor();
    // The request starts empty; ChooserRequest fills it, and a false return means the chooser is
    // not opened.
    TargetChooserRequest request{"", type, ""};
    if (!m_model->ChooserRequest(type, request))
        return;
    // If the host has no page of that name, or it is not a StationSelectorheet, nothing happens.
    auto* chooser = dynamic_cast<StationSelectorheet*>(Host().Page(StationSelectorheet::kSheetName));
    if (chooser == nullptr)
        return;
    // The chooser is opened with the request before its page is shown; the choice comes back
    // through TakeChosenTargets.
    chooser->Open(request);
    Host().ShowPage(StationSelectorheet::kSheetName);
}

void ScheduleEditorSheet::SelectGridRow(int row)
{
    // The model decides whether the row can be selected; when it refuses, the grid is put back on
    // the model's current row with its signals blocked so that this method is not re-entered.
    if (!m_model->SelectRow(row)) {
        // A row that is not a data row cannot be selected: the selection stays where it was.
        const QSignalBlocker blocker(m_grid);
        if (m_model->CurrentRow() >= 0)
            m_grid->setCurrentCell(m_model->CurrentRow(), 0);
        return;
    }
    // While adding or modifying, selecting a row leaves the typed fields alone.
    if (!m_model->Modes().Editing())
        ShowEditor();
}

void ScheduleEditorSheet::BuildTexts()
{
    const ScheduleControlNames& n = m_names;
    // Texts are keyed by this page's control names. The set-volume radio is not listed because
    // ShowVolumeCaption writes its caption.
    m_texts = {
        {n.nameLabel, {"S.B. Name:", "排程名稱:"}},
        {n.targetBox, {"Broadcast. Object", "廣播對象"}},
        {n.groupRadio, {"Group:", "群組:"}},
        {n.stationRadio, {"Station:", "單點:"}},
        {n.promptLabel, {"Presage Tone:", "排程前奏音:"}},
        {n.endLabel, {"Terminate Tone:", "排程結束音:"}},
        {n.enable, {"Enable:", "啟用:"}},
        {n.remarkLabel, {"Remark:", "備註:"}},
        {n.sourceBox, {"Broadcast. Source", "播放來源"}},
        {n.fileRadio, {"Identity Contents1", "播放音檔選擇1"}},
        {n.music2Label, {"Identity Contents2", "音檔選擇2"}},
        {n.music3Label, {"Identity Contents3", "音檔選擇3"}},
        {n.microphoneRadio, {"Microphone", "音效裝置音源"}},
        {n.delayLabel, {"Pre-silence:", "前置靜音:"}},
        {n.delayUnit, {"seconds(0~999)", "秒(0~999)"}},
        {n.repeatLabel, {"Repeat:", "重複次數:"}},
        {n.repeatUnit, {"times(0~999)", "次(0~999)"}},
        {n.playTimeLabel, {"Play Time:", "播放時間:"}},
        {n.playTimeUnit, {"seconds(1~43200)", "秒(1~43200)"}},
        {n.volumeBox, {"Broadcast. Vol.", "廣播點音量"}},
        {n.defaultVolumeRadio, {"Default Vol.", "預設音量"}},
        {n.add, {"Add", "新增"}},
        {n.modify, {"Modify", "修改"}},
        {n.save, {"Save", "儲存"}},
        {n.cancel, {"Cancel", "取消"}},
        {n.remove, {"Delete", "刪除資料"}},
        {n.refresh, {"Refresh", "更新資料"}},
        {n.stop, {"Stop Task", "停止執行"}},
    };
}

// A sound-file edit: typed text, or a file picked by a double click.
QLineEdit* ScheduleEditorSheet::FileEdit(const char* objectName)
{
    auto* edit = Named(new QLineEdit, objectName);
    // The filter lets eventFilter catch the edit's double clicks and open the file chooser.
    edit->installEventFilter(this);
    return edit;
}

} // namespace zelmora
