#pragma once

#include "console/pages/ConsoleMicrophoneEngine.h"
#include "console/pages/MicrophoneBroadcast.h"
#include "console/pages/TargetSelection.h"
#include "config/SettingsFile.h"
#include "ui/pages/ConsolePage.h"

#include <vector>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace zelmora {

class QuickBroadcastButtons;

// A microphone page: the operator speaks live through the console's capture
// device to the chosen groups or stations. The group and station pages are
// this one page configured by kind; their rules live in MicrophoneBroadcast
// and TargetSelection.
class MicrophoneSheet : public ConsolePage {
    Q_OBJECT
public:
    MicrophoneSheet(PageHost& host, QWidget* parent, MicrophoneBroadcast::Kind kind);

    void PageShow() override;
    void SetLanguageTexts(int language) override;
    void WindowMessage(int message, int seat) override;
    void RefreshStationViews() override;

    // The microphone button (also pressed by the quick-broadcast slots).
    void PressMicrophone();
    // The window half of the console's cut of all broadcasts.
    void CutOff();
    // A quick-broadcast slot's targets become the choice.
    void ChooseTargets(const TargetLists& targets);
    QuickBroadcastButtons& QuickButtons() { return *m_quickButtons; }

    const MicrophoneBroadcast& Broadcast() const { return m_broadcast; }
    const TargetLists& Targets() const { return m_targets; }

private:
    bool IsGroupPage() const { return m_kind == MicrophoneBroadcast::Kind::Groups; }
    void BuildControls();
    void LoadSettings();
    // Writes what changed since the last read or write, if anything.
    // `toneEdited`: a tone name was typed or chosen, and a refusal of it is said.
    void StoreSettings(bool toneEdited = false);
    void ReadGroupCaptions();
    void FillStationView();
    void MarkViews();
    void ShowState();
    void ShowTargets();
    void ApplyOutcome(const MicrophoneBroadcast::Outcome& outcome);
    void ViewClicked(QListWidget* view, const QPoint& position);
    void SetSingle(bool single);
    void SelectAll();
    void DeselectAll();
    QListWidget* ChoiceView() const;
    void VolumeCaption();
    bool eventFilter(QObject* watched, QEvent* event) override;

    MicrophoneBroadcast::Kind m_kind;
    ConsoleMicrophoneEngine m_engine;
    MicrophoneBroadcast m_broadcast;
    TargetLists m_targets;
    bool m_single = false;
    bool m_settingsLoaded = false;
    DirectBroadcastSettings m_storedSettings; // as the settings file holds them

    QToolButton* m_microphone;
    QLabel* m_status;
    QLabel* m_secondLine;
    QLabel* m_promptCaption;
    QLineEdit* m_promptMusic;
    QLabel* m_endCaption;
    QLineEdit* m_endMusic;
    QGroupBox* m_options;
    QRadioButton* m_defaultVolume;
    QRadioButton* m_settingVolume;
    QSlider* m_volume;
    QPushButton* m_singleButton;
    QPushButton* m_multipleButton;
    QPushButton* m_selectAll;
    QPushButton* m_deselectAll;
    QCheckBox* m_keepData;
    QCheckBox* m_promptBeep;
    QLabel* m_targetsCaption;
    QLabel* m_targetNames;
    QListWidget* m_groupList = nullptr; // group page only
    QGroupBox* m_stationBox = nullptr;  // group page only
    QListWidget* m_stationView;
    QuickBroadcastButtons* m_quickButtons;
};

} // namespace zelmora
