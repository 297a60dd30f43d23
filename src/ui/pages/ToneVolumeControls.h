#pragma once

#include <QObject>
#include <string>

class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace zelmora {

// The prompt tone, end tone and broadcast volume controls that the dial-in
// pages share: two path edits that pick a sound file on a double click while
// they are enabled, and a volume box with "Default Vol." / "Setting Vol.(n):"
// radios over a 0..64 slider that only the second radio enables.
class ToneVolumeControls : public QObject {
    Q_OBJECT

public:
    ToneVolumeControls(QObject* parent, const char* promptEdit, const char* endEdit, const char* volumeBox,
                       const char* defaultRadio, const char* settingRadio, const char* slider);

    QLineEdit* PromptEdit() const { return m_prompt; }
    QLineEdit* EndEdit() const { return m_end; }
    QGroupBox* VolumeBox() const { return m_volumeBox; }

    void Show(const std::string& prompt, const std::string& end, bool defaultVolume, int volume);
    std::string Prompt() const;
    std::string End() const;
    bool DefaultVolume() const;
    int Volume() const;
    // The captions that depend on the language (the setting radio names the value).
    void SetLanguage(int language);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowVolumeCaption();

    QLineEdit* m_prompt;
    QLineEdit* m_end;
    QGroupBox* m_volumeBox;
    QRadioButton* m_default;
    QRadioButton* m_setting;
    QSlider* m_slider;
    int m_language = 0;
};

} // namespace zelmora
