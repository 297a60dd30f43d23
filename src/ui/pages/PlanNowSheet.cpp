#include "ui/pages/PlanNowSheet.h"

#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"

#include <QCheckBox>
#include <QPushButton>

namespace zelmora {
namespace {

const ScheduleControlNames kPlanNowNames{
    .editorBox = "spSkinGroupBox28",
    .name = "spSkinEdit36",
    .targetBox = "PlanNowTargetBox",
    .groupRadio = "spSkinRadioButton25",
    .groupEdit = "spSkinEdit69",
    .groupButton = "RzButton5",
    .stationRadio = "spSkinRadioButton26",
    .stationEdit = "spSkinEdit70",
    .stationButton = "RzButton6",
    .prompt = "spSkinEdit38",
    .end = "spSkinEdit37",
    .enable = "PlanNowEnable",
    .remark = "spSkinEdit39",
    .sourceBox = "PlanNowSourceBox",
    .fileRadio = "spSkinRadioButton29",
    .music1 = "spSkinEdit40",
    .music2Label = "spSkinEdit65Label",
    .music2 = "spSkinEdit65",
    .music3Label = "spSkinEdit66Label",
    .music3 = "spSkinEdit66",
    .microphoneRadio = "spSkinRadioButton30",
    .microphone = "spSkinComboBox16",
    .delay = "spSkinSpinEdit12",
    .repeat = "spSkinSpinEdit14",
    .playTime = "spSkinSpinEdit13",
    .volumeBox = "PlanNowVolumeBox",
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
    .gridBox = "PlanNowListBox",
    .grid = "spSkinStringGrid7",
};

} // namespace

PlanNowSheet::PlanNowSheet(PageHost& host, QWidget* parent)
    : ScheduleEditorSheet(host, parent, kPlanNowNames,
                          [](ScheduleEditorServices& services) { return std::make_unique<PlanNowModel>(services); })
{
    // PlanNow has no enable flag: every row plays when it is pending.
    findChild<QCheckBox*>(kPlanNowNames.enable)->hide();
    // Re-run works in every editor mode, as Stop does.
    auto* rerun = Named(new QPushButton, "spSkinButton50");
    AddBarButton(rerun);
    connect(rerun, &QPushButton::clicked, this, [this] {
        // Re-run leaves the editor as it is: what was typed goes into the model before the model is shown.
        TakeEditor();
        Run(PageModel().Rerun(Host().Language()));
    });
    FinishSetUp();
}

const std::vector<ControlText>& PlanNowSheet::PageTexts() const
{
    static const std::vector<ControlText> texts{
        {"spSkinGroupBox28", {"Immediately Schedule", "立即執行排程"}},
        {"spSkinButton50", {"Restart", "重新執行"}},
        {"PlanNowListBox", {"Reports of Immediately Schedule Broad.", "立即執行排程列表"}},
    };
    return texts;
}

} // namespace zelmora
