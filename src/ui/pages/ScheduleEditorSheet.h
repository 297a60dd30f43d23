#pragma once

#include "console/pages/ConsoleScheduleServices.h"
#include "console/pages/ScheduleEditorModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/EditorButtonSet.h"
#include "ui/pages/TargetChooserClient.h"

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTableWidget;

namespace zelmora {

// The objectNames of the controls that every schedule page has; each page
// names them its own way.
struct ScheduleControlNames {
    const char* editorBox;
    const char* nameLabel;
    const char* name;
    const char* targetBox;
    const char* groupRadio;
    const char* groupEdit;
    const char* groupButton;
    const char* stationRadio;
    const char* stationEdit;
    const char* stationButton;
    const char* promptLabel;
    const char* prompt;
    const char* endLabel;
    const char* end;
    const char* enable;
    const char* remarkLabel;
    const char* remark;
    const char* sourceBox;
    const char* fileRadio;
    const char* music1;
    const char* music2Label;
    const char* music2;
    const char* music3Label;
    const char* music3;
    const char* microphoneRadio;
    const char* microphone;
    const char* delayLabel;
    const char* delayUnit;
    const char* delay;
    const char* repeatLabel;
    const char* repeatUnit;
    const char* repeat;
    const char* playTimeLabel;
    const char* playTimeUnit;
    const char* playTime;
    const char* volumeBox;
    const char* defaultVolumeRadio;
    const char* setVolumeRadio;
    const char* volume;
    const char* add;
    const char* modify;
    const char* save;
    const char* cancel;
    const char* remove;
    const char* refresh;
    const char* stop;
    const char* gridBox;
    const char* grid;
};

// The widget half of the five schedule pages: the editor box, the button
// bar and the grid over a ScheduleEditorModel, which holds every rule. A page
// subclasses it with its model, its control names, its own time fields and
// its own texts; everything else is shared.
class ScheduleEditorSheet : public ConsolePage, public TargetChooserClient {
    Q_OBJECT

public:
    using ModelFactory = std::function<std::unique_ptr<ScheduleEditorModel>(ScheduleEditorServices&)>;

    // Builds the page; the subclass adds its own fields with AddPageFields
    // and then calls FinishSetUp.
    ScheduleEditorSheet(PageHost& host, QWidget* parent, const ScheduleControlNames& names,
                        const ModelFactory& makeModel);

    // Showing the page reloads it, unless it is adding or modifying: then it changes nothing.
    void PageShow() override;
    void SetLanguageTexts(int language) override;
    void TakeChosenTargets(TargetType type, const std::string& ids, const std::string& names) override;

    const ScheduleEditorModel& Model() const { return *m_model; }

protected:
    ScheduleEditorModel& EditableModel() { return *m_model; }
    // A row of the page's own time fields, below the name and the rows added before.
    void AddTimeRow(QWidget* label, QLayout* fields);
    // The editor's controls into the model, before an action that shows the model again.
    void TakeEditor();
    // Shows the model's page fields in the page's controls, and takes them back.
    virtual void ShowPageFields() = 0;
    virtual void TakePageFields() = 0;
    // The page's own captions: group box titles, time field labels.
    virtual const std::vector<ControlText>& PageTexts() const = 0;

    // A button of the page's own at the end of the button bar.
    void AddBarButton(QPushButton* button);
    // Ends the construction: the first texts and button states.
    void FinishSetUp();
    // Ends every action: shows the model's state, then the texts.
    void Run(const PageMessages& messages);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void ShowModel();
    void ShowRows();
    void ShowEditor();
    void ShowSourceRadios(const ScheduleEditor& e);
    void ShowEnables();
    void ShowVolumeCaption();
    void OpenChooser(TargetType type);
    void SelectGridRow(int row);
    void BuildTexts();
    QLineEdit* FileEdit(const char* objectName);

    const ScheduleControlNames m_names;
    ConsoleScheduleServices m_services;
    std::unique_ptr<ScheduleEditorModel> m_model;
    std::vector<ControlText> m_texts;

    QLineEdit* m_name;
    QFormLayout* m_leftForm;
    QHBoxLayout* m_buttonRow;
    int m_timeRows = 0;
    QRadioButton* m_groupRadio;
    QLineEdit* m_groupEdit;
    QPushButton* m_groupButton;
    QRadioButton* m_stationRadio;
    QLineEdit* m_stationEdit;
    QPushButton* m_stationButton;
    QLineEdit* m_prompt;
    QLineEdit* m_end;
    QCheckBox* m_enable;
    QLineEdit* m_remark;
    QRadioButton* m_fileRadio;
    QLineEdit* m_music1;
    QLineEdit* m_music2;
    QLineEdit* m_music3;
    QRadioButton* m_microphoneRadio;
    QComboBox* m_microphone;
    QSpinBox* m_delay;
    QSpinBox* m_repeat;
    QSpinBox* m_playTime;
    QRadioButton* m_defaultVolumeRadio;
    QRadioButton* m_setVolumeRadio;
    QSlider* m_volume;
    QTableWidget* m_grid;
    EditorButtonSet m_buttons;
};

} // namespace zelmora
