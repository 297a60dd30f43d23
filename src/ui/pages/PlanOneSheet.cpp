/*
 * Builds the specific-date schedule page on top of the shared schedule editor. It adds one row
 * that holds a date field and a time field, then calls FinishSetUp. ShowPageFields fills the two
 * fields from the model's Times(), and TakePageFields writes them back through the editable model.
 * PageTexts supplies this page's box titles and row label in English and Chinese.
 */
#include "ui/pages/PlanOneSheet.h"

#include "ui/pages/NamedWidget.h"
#include "ui/pages/PlanDateTimeEdit.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zelmora {
namespace {

// Object names of this page's shared editor controls. Here editorBox is PlanOneEditorBox, the same
// string PageTexts uses for the editor's title, so the two must match.
const ScheduleControlNames kPlanOneNames{
    .editorBox = "PlanOneEditorBox",
    .nameLabel = "spSkinLabel15",
    .name = "spSkinEdit10",
    .targetBox = "spSkinGroupBox12",
    .groupRadio = "spSkinRadioButton1",
    .groupEdit = "spSkinEdit77",
    .groupButton = "RzButton13",
    .stationRadio = "spSkinRadioButton2",
    .stationEdit = "spSkinEdit78",
    .stationButton = "RzButton14",
    .promptLabel = "spSkinLabel19",
    .prompt = "spSkinEdit11",
    .endLabel = "spSkinLabel24",
    .end = "spSkinEdit14",
    .enable = "spSkinCheckBox4",
    .remarkLabel = "spSkinLabel22",
    .remark = "spSkinEdit15",
    .sourceBox = "RzRadioGroup1",
    .fileRadio = "spSkinRadioButton15",
    .music1 = "spSkinEdit13",
    .music2Label = "spSkinStdLabel39",
    .music2 = "spSkinEdit59",
    .music3Label = "spSkinStdLabel40",
    .music3 = "spSkinEdit60",
    .microphoneRadio = "spSkinRadioButton16",
    .microphone = "spSkinComboBox9",
    .delayLabel = "spSkinStdLabel7",
    .delayUnit = "spSkinStdLabel8",
    .delay = "spSkinSpinEdit3",
    .repeatLabel = "spSkinStdLabel11",
    .repeatUnit = "spSkinStdLabel12",
    .repeat = "spSkinSpinEdit5",
    .playTimeLabel = "spSkinStdLabel9",
    .playTimeUnit = "spSkinStdLabel10",
    .playTime = "spSkinSpinEdit4",
    .volumeBox = "spSkinGroupBox22",
    .defaultVolumeRadio = "spSkinRadioButton11",
    .setVolumeRadio = "spSkinRadioButton12",
    .volume = "spSkinTrackBar2",
    .add = "spSkinButton23",
    .modify = "spSkinButton28",
    .save = "spSkinButton24",
    .cancel = "spSkinButton26",
    .remove = "spSkinButton27",
    .refresh = "spSkinButton25",
    .stop = "spSkinButton69",
    .gridBox = "spSkinGroupBox11",
    .grid = "spSkinStringGrid4",
};

} // namespace

// The factory lambda and the casts in Model() and PageModel() must all name PlanOneModel.
PlanOneSheet::PlanOneSheet(PageHost& host, QWidget* parent)
    : ScheduleEditorSheet(host, parent, kPlanOneNames,
                          [](ScheduleEditorServices& services) { return std::make_unique<PlanOneModel>(services); }),
      m_date(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Date, "spSkinDateEdit1")),
      m_time(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Time, "spSkinTimeEdit1"))
{
    // The date and the time share a single row under spSkinLabel20, with no stretch, so the two
    // fields divide the row between them.
    auto* row = new QHBoxLayout;
    row->addWidget(m_date);
    row->addWidget(m_time);
    AddTimeRow(Named(new QLabel, "spSkinLabel20"), row);
    FinishSetUp();
}

// Both strings come from the const Model(), so showing the fields leaves the model unchanged.
void PlanOneSheet::ShowPageFields()
{
    m_date->setText(QString::fromStdString(Model().Times().Date));
    m_time->setText(QString::fromStdString(Model().Times().Time));
}

void PlanOneSheet::TakePageFields()
{
    // The brace list assigns Date then Time by position. An untouched field gives "" through
    // Value(), so an empty date or time reaches the model as empty.
    PageModel().Times() = {m_date->Value(), m_time->Value()};
}

// Built once as a function-local static and returned by reference; it holds only the captions of
// controls whose names this page sets.
const std::vector<ControlText>& PlanOneSheet::PageTexts() const
{
    static const std::vector<ControlText> texts{
        {"PlanOneEditorBox", {"Fixed Date Schedule", "特定日排程"}},
        {"spSkinLabel20", {"Enable Time:", "預定時間:"}},
        {"spSkinGroupBox11", {"Reports of Fixed Date Schedule Broad.", "特定日排程列表"}},
    };
    return texts;
}

} // namespace zelmora
