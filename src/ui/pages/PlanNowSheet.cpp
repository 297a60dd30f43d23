/*
 * Builds the run-now schedule page from the shared editor alone: it adds no time rows and hides
 * the enable box. It also adds a Re-run bar button, which pushes the editor contents into the
 * model and passes the result of the model's Rerun to Run. The page has no fields of its own, so
 * the header leaves the show and take hooks empty.
 */
#include "ui/pages/PlanNowSheet.h"

#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"

#include <QCheckBox>
#include <QPushButton>

namespace zelmora {
namespace {

// Object names of this page's shared editor controls. The enable entry is the box that the
// constructor looks up by name and hides, and editorBox and gridBox are also the keys used in
// PageTexts.
const ScheduleControlNames kPlanNowNames{
    .editorBox = "spSkinGroupBox28",
    .nameLabel = "spSkinLabel53",
    .name = "spSkinEdit36",
    .targetBox = "spSkinGroupBox29",
    .groupRadio = "spSkinRadioButton25",
    .groupEdit = "spSkinEdit69",
    .groupButton = "RzButton5",
    .stationRadio = "spSkinRadioButton26",
    .stationEdit = "spSkinEdit70",
    .stationButton = "RzButton6",
    .promptLabel = "spSkinLabel54",
    .prompt = "spSkinEdit38",
    .endLabel = "spSkinLabel58",
    .end = "spSkinEdit37",
    .enable = "PlanNowEnable",
    .remarkLabel = "spSkinLabel57",
    .remark = "spSkinEdit39",
    .sourceBox = "RzRadioGroup4",
    .fileRadio = "spSkinRadioButton29",
    .music1 = "spSkinEdit40",
    .music2Label = "spSkinStdLabel45",
    .music2 = "spSkinEdit65",
    .music3Label = "spSkinStdLabel46",
    .music3 = "spSkinEdit66",
    .microphoneRadio = "spSkinRadioButton30",
    .microphone = "spSkinComboBox16",
    .delayLabel = "spSkinStdLabel25",
    .delayUnit = "spSkinStdLabel26",
    .delay = "spSkinSpinEdit12",
    .repeatLabel = "spSkinStdLabel29",
    .repeatUnit = "spSkinStdLabel30",
    .repeat = "spSkinSpinEdit14",
    .playTimeLabel = "spSkinStdLabel27",
    .playTimeUnit = "spSkinStdLabel28",
    .playTime = "spSkinSpinEdit13",
    .volumeBox = "spSkinGroupBox30",
    .defaultVolumeRadio = "spSkinRadioButton27",
    .setVolumeRadio = "spSkinRadioButton28",
    .volume = "spSkinTrackBar9",
    .add = "spSkinButton35",
    .modify = "spSkinButton43",
    .save = "spSkinButton37",
    .cancel = "spSkinButton41",
    .remove = "spSkinButton42",
    .refresh = "spSkinButton39",
    .stop = "spSkinButton72",
    .gridBox = "spSkinGroupBox31",
    .grid = "spSkinStringGrid7",
};

} // namespace

// The factory lambda and the casts in Model() and PageModel() must all name PlanNowModel.
PlanNowSheet::PlanNowSheet(PageHost& host, QWidget* parent)
    : ScheduleEditorSheet(host, parent, kPlanNowNames,
                          [](ScheduleEditorServices& services) { return std::make_unique<PlanNowModel>(services); })
{
    // PlanNow has no enable flag: every row plays when it is pending.
    findChild<QCheckBox*>(kPlanNowNames.enable)->hide();
    // Re-run works in every editor mode, as Stop does.
    auto* rerun = Named(new QPushButton, "spSkinButton50");
    // The button's object name, spSkinButton50, is the key PageTexts uses for its caption, so the
    // two must stay in step.
    AddBarButton(rerun);
    // Passing this as the context object ties the connection to the page, so the slot is dropped
    // when the page is destroyed.
    connect(rerun, &QPushButton::clicked, this, [this] {
        // Re-run leaves the editor as it is: what was typed goes into the model before the model is shown.
        TakeEditor();
        // The language is read from the host at click time, so a language switch made after
        // construction still applies.
        Run(PageModel().Rerun(Host().Language()));
    });
    // FinishSetUp comes after the extra bar button is added, as the other schedule sheets call it
    // after their own additions.
    FinishSetUp();
}

// Built once as a function-local static; it holds only the two box titles and the Re-run caption,
// because this page adds no other captioned controls.
const std::vector<ControlText>& PlanNowSheet::PageTexts() const
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox28", {"Immediately Schedule", "立即執行排程"}},
        {"spSkinButton50", {"Restart", "重新執行"}},
        {"spSkinGroupBox31", {"Reports of Immediately Schedule Broad.", "立即執行排程列表"}},
    };
    return texts;
}

} // namespace zelmora
