/*
 * Builds the monthly schedule page on top of the shared schedule editor. It adds a period row, a
 * day-of-month row and a time row, then calls FinishSetUp. ShowPageFields and TakePageFields move
 * PlanMonthyTimes between the model and the fields. The day is an editable combo box, so both a
 * picked entry and free typing reach the model as text.
 */
#include "ui/pages/PlanMonthySheet.h"

#include "ui/pages/NamedWidget.h"
#include "ui/pages/PlanDateTimeEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace zelmora {
namespace {

// Object names of this page's shared editor controls. PageTexts uses editorBox and gridBox by
// these strings, so a rename must be made in both places.
const ScheduleControlNames kPlanMonthyNames{
    .editorBox = "spSkinGroupBox32",
    .nameLabel = "spSkinLabel55",
    .name = "spSkinEdit41",
    .targetBox = "spSkinGroupBox33",
    .groupRadio = "spSkinRadioButton31",
    .groupEdit = "spSkinEdit71",
    .groupButton = "RzButton7",
    .stationRadio = "spSkinRadioButton32",
    .stationEdit = "spSkinEdit72",
    .stationButton = "RzButton8",
    .promptLabel = "spSkinLabel56",
    .prompt = "spSkinEdit43",
    .endLabel = "spSkinLabel62",
    .end = "spSkinEdit42",
    .enable = "spSkinCheckBox15",
    .remarkLabel = "spSkinLabel61",
    .remark = "spSkinEdit44",
    .sourceBox = "RzRadioGroup5",
    .fileRadio = "spSkinRadioButton35",
    .music1 = "spSkinEdit45",
    .music2Label = "spSkinStdLabel47",
    .music2 = "spSkinEdit67",
    .music3Label = "spSkinStdLabel48",
    .music3 = "spSkinEdit68",
    .microphoneRadio = "spSkinRadioButton36",
    .microphone = "spSkinComboBox19",
    .delayLabel = "spSkinStdLabel31",
    .delayUnit = "spSkinStdLabel32",
    .delay = "spSkinSpinEdit15",
    .repeatLabel = "spSkinStdLabel35",
    .repeatUnit = "spSkinStdLabel36",
    .repeat = "spSkinSpinEdit17",
    .playTimeLabel = "spSkinStdLabel33",
    .playTimeUnit = "spSkinStdLabel34",
    .playTime = "spSkinSpinEdit16",
    .volumeBox = "spSkinGroupBox34",
    .defaultVolumeRadio = "spSkinRadioButton33",
    .setVolumeRadio = "spSkinRadioButton34",
    .volume = "spSkinTrackBar10",
    .add = "spSkinButton44",
    .modify = "spSkinButton49",
    .save = "spSkinButton45",
    .cancel = "spSkinButton47",
    .remove = "spSkinButton48",
    .refresh = "spSkinButton46",
    .stop = "spSkinButton73",
    .gridBox = "spSkinGroupBox35",
    .grid = "spSkinStringGrid8",
};

} // namespace

// The model factory and the casts in Model() and PageModel() must name the same type,
// PlanMonthyModel.
PlanMonthySheet::PlanMonthySheet(PageHost& host, QWidget* parent)
    : ScheduleEditorSheet(host, parent, kPlanMonthyNames,
                          [](ScheduleEditorServices& services) { return std::make_unique<PlanMonthyModel>(services); }),
      m_startDate(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Date, "spSkinDateEdit4")),
      m_endDate(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Date, "spSkinDateEdit5")),
      m_runDay(Named(new QComboBox, "spSkinComboBox20")),
      m_time(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Time, "spSkinTimeEdit4"))
{
    // The combo box is editable so a day can be typed as well as picked. TakePageFields reads
    // currentText rather than the index, so typed text reaches the model, trimmed.
    m_runDay->setEditable(true);
    // Entries run from 01 to 31, zero-padded to width 2 in base 10: day 7 becomes "07".
    for (int day = 1; day <= 31; ++day)
        m_runDay->addItem(QString("%1").arg(day, 2, 10, QChar('0')));

    auto* period = new QHBoxLayout;
    period->addWidget(m_startDate);
    // The "~~" separator has its own object name, distinct from the row label spSkinLabel65, and
    // PageTexts has no entry for it.
    period->addWidget(Named(new QLabel("~~"), "spSkinLabel65Between"));
    period->addWidget(m_endDate);
    AddTimeRow(Named(new QLabel, "spSkinLabel65"), period);
    auto* day = new QHBoxLayout;
    day->addWidget(m_runDay);
    day->addStretch();
    AddTimeRow(Named(new QLabel, "spSkinLabel59"), day);
    auto* time = new QHBoxLayout;
    time->addWidget(m_time);
    time->addStretch();
    AddTimeRow(Named(new QLabel, "spSkinLabel63"), time);
    FinishSetUp();
}

// setEditText puts the stored day into the combo's edit line even when it matches none of the
// entries 01 to 31.
void PlanMonthySheet::ShowPageFields()
{
    const PlanMonthyTimes& times = Model().Times();
    m_startDate->setText(QString::fromStdString(times.StartDate));
    m_endDate->setText(QString::fromStdString(times.EndDate));
    m_runDay->setEditText(QString::fromStdString(times.RunDay));
    m_time->setText(QString::fromStdString(times.Time));
}

void PlanMonthySheet::TakePageFields()
{
    // The brace list assigns all four strings by position: StartDate, EndDate, RunDay, Time. A
    // trimmed day such as " 07 " is stored as "07", and an untouched date or time is stored as "".
    PageModel().Times() = {m_startDate->Value(), m_endDate->Value(), m_runDay->currentText().trimmed().toStdString(),
                           m_time->Value()};
}

// Built once as a function-local static; these captions cover only the box titles and the period,
// day and time labels added by this page.
const std::vector<ControlText>& PlanMonthySheet::PageTexts() const
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox32", {"Monthy Schedule", "月排程"}},
        {"spSkinLabel65", {"Period:", "有效日期:"}},
        {"spSkinLabel59", {"Day of Month:", "每月日期:"}},
        {"spSkinLabel63", {"Enable Time:", "預定時間:"}},
        {"spSkinGroupBox35", {"Reports of Monthy Schedule Broad.", "月排程列表"}},
    };
    return texts;
}

} // namespace zelmora
