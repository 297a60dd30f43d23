/*
 * Builds the weekly schedule page on top of the shared schedule editor. The name table binds each
 * shared control to its object name. The constructor then adds the period, time and weekday rows
 * before FinishSetUp. ShowPageFields and TakePageFields copy PlanDayTimes between the model and
 * these widgets, reading through the const Model() and writing through the editable PageModel().
 * The weekday widgets and the model's Weekdays use the same index, Monday first, so both arrays
 * must keep that order.
 */
#include "ui/pages/PlanDaySheet.h"

#include "ui/pages/NamedWidget.h"
#include "ui/pages/PlanDateTimeEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace zelmora {
namespace {

// Object names of the shared editor's controls on this page. PageTexts refers to fileRadio,
// music2Label, music3Label, editorBox and gridBox by these same strings, so renaming one here must
// be matched there.
const ScheduleControlNames kPlanDayNames{
    .editorBox = "spSkinGroupBox13",
    .nameLabel = "spSkinLabel26",
    .name = "spSkinEdit16",
    .targetBox = "spSkinGroupBox14",
    .groupRadio = "spSkinRadioButton3",
    .groupEdit = "spSkinEdit73",
    .groupButton = "RzButton9",
    .stationRadio = "spSkinRadioButton4",
    .stationEdit = "spSkinEdit74",
    .stationButton = "RzButton10",
    .promptLabel = "spSkinLabel27",
    .prompt = "spSkinEdit17",
    .endLabel = "spSkinLabel32",
    .end = "spSkinEdit19",
    .enable = "spSkinCheckBox5",
    .remarkLabel = "spSkinLabel30",
    .remark = "spSkinEdit20",
    .sourceBox = "RzRadioGroup2",
    .fileRadio = "spSkinRadioButton17",
    .music1 = "spSkinEdit18",
    .music2Label = "spSkinStdLabel41",
    .music2 = "spSkinEdit61",
    .music3Label = "spSkinStdLabel42",
    .music3 = "spSkinEdit62",
    .microphoneRadio = "spSkinRadioButton18",
    .microphone = "spSkinComboBox10",
    .delayLabel = "spSkinStdLabel13",
    .delayUnit = "spSkinStdLabel14",
    .delay = "spSkinSpinEdit6",
    .repeatLabel = "spSkinStdLabel17",
    .repeatUnit = "spSkinStdLabel18",
    .repeat = "spSkinSpinEdit8",
    .playTimeLabel = "spSkinStdLabel15",
    .playTimeUnit = "spSkinStdLabel16",
    .playTime = "spSkinSpinEdit7",
    .volumeBox = "spSkinGroupBox23",
    .defaultVolumeRadio = "spSkinRadioButton13",
    .setVolumeRadio = "spSkinRadioButton14",
    .volume = "spSkinTrackBar3",
    .add = "spSkinButton29",
    .modify = "spSkinButton34",
    .save = "spSkinButton30",
    .cancel = "spSkinButton32",
    .remove = "spSkinButton33",
    .refresh = "spSkinButton31",
    .stop = "spSkinButton70",
    .gridBox = "spSkinGroupBox15",
    .grid = "spSkinStringGrid5",
};

// Monday to Sunday.
constexpr const char* kWeekdayBoxes[] = {"spSkinCheckBox3",  "spSkinCheckBox10", "spSkinCheckBox11", "spSkinCheckBox12",
                                         "spSkinCheckBox13", "spSkinCheckBox6",  "spSkinCheckBox7"};

} // namespace

// The factory lambda gives the base a PlanDayModel built over the editor services; Model() and
// PageModel() later cast the base's model back to that type, so the two must agree.
PlanDaySheet::PlanDaySheet(PageHost& host, QWidget* parent)
    : ScheduleEditorSheet(host, parent, kPlanDayNames,
                          [](ScheduleEditorServices& services) { return std::make_unique<PlanDayModel>(services); }),
      m_startDate(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Date, "spSkinDateEdit2")),
      m_endDate(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Date, "spSkinDateEdit3")),
      m_time(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Time, "spSkinTimeEdit2"))
{
    // The period row holds the start date, a fixed "~~" label and the end date, under the label
    // spSkinLabel34, whose caption comes from PageTexts.
    auto* period = new QHBoxLayout;
    period->addWidget(m_startDate);
    period->addWidget(Named(new QLabel("~~"), "spSkinLabel35"));
    period->addWidget(m_endDate);
    AddTimeRow(Named(new QLabel, "spSkinLabel34"), period);
    auto* time = new QHBoxLayout;
    time->addWidget(m_time);
    time->addStretch();
    AddTimeRow(Named(new QLabel, "spSkinLabel28"), time);

    // Monday to Thursday on the first line, Friday to Sunday on the second.
    auto* weekdayBox = Named(new QGroupBox, "RzCheckGroup1");
    auto* weekdayGrid = new QGridLayout(weekdayBox);
    // m_weekdays holds 7 entries, as kWeekdayBoxes does, so each index picks exactly one box name.
    for (size_t day = 0; day < m_weekdays.size(); ++day) {
        m_weekdays[day] = Named(new QCheckBox, kWeekdayBoxes[day]);
        weekdayGrid->addWidget(m_weekdays[day], static_cast<int>(day / 4), static_cast<int>(day % 4));
    }
    auto* weekdays = new QHBoxLayout;
    weekdays->addWidget(weekdayBox);
    // The weekday group box titles itself, so this row is added with no label.
    AddTimeRow(nullptr, weekdays);
    // FinishSetUp is called last, after the page's own rows are in place, as in the other schedule
    // sheets here.
    FinishSetUp();
}

// Dates and time go in as stored strings, and each weekday box takes its flag by the same index;
// nothing in the model changes here.
void PlanDaySheet::ShowPageFields()
{
    const PlanDayTimes& times = Model().Times();
    m_startDate->setText(QString::fromStdString(times.StartDate));
    m_endDate->setText(QString::fromStdString(times.EndDate));
    m_time->setText(QString::fromStdString(times.Time));
    for (size_t day = 0; day < m_weekdays.size(); ++day)
        m_weekdays[day]->setChecked(times.Weekdays[day]);
}

// Value() turns an untouched date or time into "", so an empty field reaches the model as empty
// and is left to Save's checks.
void PlanDaySheet::TakePageFields()
{
    PlanDayTimes& times = PageModel().Times();
    times.StartDate = m_startDate->Value();
    times.EndDate = m_endDate->Value();
    times.Time = m_time->Value();
    for (size_t day = 0; day < m_weekdays.size(); ++day)
        times.Weekdays[day] = m_weekdays[day]->isChecked();
}

// Each entry pairs an object name with its English and Chinese caption. The list is built once as
// a function-local static, so the returned reference stays valid for the whole run.
const std::vector<ControlText>& PlanDaySheet::PageTexts() const
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox13", {"Weeky Schedule", "周排程"}},
        {"spSkinLabel34", {"Period:", "有效期間:"}},
        {"spSkinLabel28", {"Enable Time:", "預定時間:"}},
        {"spSkinCheckBox3", {"Monday", "星期一"}},
        {"spSkinCheckBox10", {"Tuesday", "星期二"}},
        {"spSkinCheckBox11", {"Wednesday", "星期三"}},
        {"spSkinCheckBox12", {"Thursday", "星期四"}},
        {"spSkinCheckBox13", {"Friday", "星期五"}},
        {"spSkinCheckBox6", {"Saturday", "星期六"}},
        {"spSkinCheckBox7", {"Sunday", "星期日"}},
        {"spSkinGroupBox15", {"Reports of Weeky Schedule Broad.", "周排程列表"}},
        // This page's file captions read differently in English from the other schedule pages'.
        {"spSkinRadioButton17", {"Identity Contents", "播放音檔選擇1"}},
        {"spSkinStdLabel41", {"Identity Contents2:", "音檔選擇2"}},
        {"spSkinStdLabel42", {"Identity Contents3:", "音檔選擇3"}},
    };
    return texts;
}

} // namespace zelmora
