/*
 * Builds the today schedule page on top of the shared schedule editor. It adds a single time field
 * on its own row, then calls FinishSetUp. ShowPageFields copies the model's Time() into that
 * field, and TakePageFields writes the field's Value() back through the editable model. PageTexts
 * gives this page's box titles and time label in English and Chinese.
 */
#include "ui/pages/PlanTodaySheet.h"

#include "ui/pages/NamedWidget.h"
#include "ui/pages/PlanDateTimeEdit.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zelmora {
namespace {

// Object names of this page's shared editor controls. editorBox and gridBox are the same strings
// that PageTexts uses, so a rename must be made in both places.
const ScheduleControlNames kPlanTodayNames{
    .editorBox = "spSkinGroupBox6",
    .nameLabel = "spSkinLabel23",
    .name = "spSkinEdit31",
    .targetBox = "spSkinGroupBox25",
    .groupRadio = "spSkinRadioButton19",
    .groupEdit = "spSkinEdit75",
    .groupButton = "RzButton11",
    .stationRadio = "spSkinRadioButton20",
    .stationEdit = "spSkinEdit76",
    .stationButton = "RzButton12",
    .promptLabel = "spSkinLabel31",
    .prompt = "spSkinEdit33",
    .endLabel = "spSkinLabel52",
    .end = "spSkinEdit32",
    .enable = "spSkinCheckBox14",
    .remarkLabel = "spSkinLabel51",
    .remark = "spSkinEdit34",
    .sourceBox = "RzRadioGroup3",
    .fileRadio = "spSkinRadioButton23",
    .music1 = "spSkinEdit35",
    .music2Label = "spSkinStdLabel43",
    .music2 = "spSkinEdit63",
    .music3Label = "spSkinStdLabel44",
    .music3 = "spSkinEdit64",
    .microphoneRadio = "spSkinRadioButton24",
    .microphone = "spSkinComboBox13",
    .delayLabel = "spSkinStdLabel19",
    .delayUnit = "spSkinStdLabel20",
    .delay = "spSkinSpinEdit9",
    .repeatLabel = "spSkinStdLabel23",
    .repeatUnit = "spSkinStdLabel24",
    .repeat = "spSkinSpinEdit11",
    .playTimeLabel = "spSkinStdLabel21",
    .playTimeUnit = "spSkinStdLabel22",
    .playTime = "spSkinSpinEdit10",
    .volumeBox = "spSkinGroupBox26",
    .defaultVolumeRadio = "spSkinRadioButton21",
    .setVolumeRadio = "spSkinRadioButton22",
    .volume = "spSkinTrackBar8",
    .add = "spSkinButton5",
    .modify = "spSkinButton22",
    .save = "spSkinButton18",
    .cancel = "spSkinButton20",
    .remove = "spSkinButton21",
    .refresh = "spSkinButton19",
    .stop = "spSkinButton71",
    .gridBox = "spSkinGroupBox27",
    .grid = "spSkinStringGrid3",
};

} // namespace

// The factory lambda and the casts in Model() and PageModel() must all name PlanTodayModel.
PlanTodaySheet::PlanTodaySheet(PageHost& host, QWidget* parent)
    : ScheduleEditorSheet(host, parent, kPlanTodayNames,
                          [](ScheduleEditorServices& services) { return std::make_unique<PlanTodayModel>(services); }),
      m_time(new PlanDateTimeEdit(PlanDateTimeEdit::Kind::Time, "spSkinTimeEdit3"))
{
    // The stretch keeps the time field at the left of its row instead of letting it fill the row's
    // width.
    auto* row = new QHBoxLayout;
    row->addWidget(m_time);
    row->addStretch();
    AddTimeRow(Named(new QLabel, "spSkinLabel36"), row);
    FinishSetUp();
}

// The stored time is shown as it is, read through the const Model().
void PlanTodaySheet::ShowPageFields()
{
    m_time->setText(QString::fromStdString(Model().Time()));
}

void PlanTodaySheet::TakePageFields()
{
    // An untouched time field gives "" through Value(), so the model then holds an empty time for
    // Save's checks to refuse.
    PageModel().Time() = m_time->Value();
}

// Built once as a function-local static, so the returned reference stays valid for the whole run;
// it holds only the box titles and the time label.
const std::vector<ControlText>& PlanTodaySheet::PageTexts() const
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox6", {"Today Schedule", "當日排程"}},
        {"spSkinLabel36", {"Enable Time:", "預定時間:"}},
        {"spSkinGroupBox27", {"Reports of Today Schedule Broad.", "當日排程列表"}},
    };
    return texts;
}

} // namespace zelmora
