/*
 * Creates the prompt tone, end tone and volume widgets for a dial-in page, which places them
 * through the accessors. Show loads stored values into the widgets and the getters read them back.
 * The event filter on the two edits opens a file chooser on a double click. Every slider move or
 * language change rewrites the setting radio's caption, which includes the current value.
 */
#include "ui/pages/ToneVolumeControls.h"

#include "ui/FileChooser.h"
#include "ui/pages/HowToTips.h"
#include "console/pages/StationVolume.h"
#include "ui/pages/NamedWidget.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zelmora {

ToneVolumeControls::ToneVolumeControls(QObject* parent, const char* promptEdit, const char* endEdit,
                                       const char* volumeBox, const char* defaultRadio, const char* settingRadio,
                                       const char* slider)
    : QObject(parent),
      m_prompt(Named(new QLineEdit, promptEdit)),
      m_end(Named(new QLineEdit, endEdit)),
      m_volumeBox(Named(new QGroupBox, volumeBox)),
      m_default(Named(new QRadioButton, defaultRadio)),
      m_setting(Named(new QRadioButton, settingRadio)),
      m_slider(Named(new QSlider(Qt::Horizontal), slider))
{
    // Show later sets a value within these limits; QSlider clamps any value outside them.
    m_slider->setRange(kMinimumVolume, kMaximumVolume);
    auto* layout = new QVBoxLayout(m_volumeBox);
    layout->addWidget(m_default);
    layout->addWidget(m_setting);
    layout->addWidget(m_slider);
    // Filtering the edits lets a double click open the file chooser instead of selecting text.
    m_prompt->installEventFilter(this);
    m_end->installEventFilter(this);
    // Only the setting radio enables the slider, and unchecking it disables the slider again.
    connect(m_setting, &QRadioButton::toggled, m_slider, &QSlider::setEnabled);
    connect(m_slider, &QSlider::valueChanged, this, [this] { ShowVolumeCaption(); });
    // Starts as a fresh account: both paths empty, default volume on, the new-account level on the
    // slider.
    Show({}, {}, true, kNewAccountVolume);
}

void ToneVolumeControls::Show(const std::string& prompt, const std::string& end, bool defaultVolume, int volume)
{
    m_prompt->setText(QString::fromStdString(prompt));
    m_end->setText(QString::fromStdString(end));
    (defaultVolume ? m_default : m_setting)->setChecked(true);
    // The slider is set directly because toggled is not emitted when the chosen radio was already
    // checked.
    m_slider->setEnabled(!defaultVolume);
    m_slider->setValue(volume);
    // Called directly because setValue emits valueChanged only when the value actually changes.
    ShowVolumeCaption();
}

std::string ToneVolumeControls::Prompt() const
{
    return m_prompt->text().toStdString();
}

std::string ToneVolumeControls::End() const
{
    return m_end->text().toStdString();
}

bool ToneVolumeControls::DefaultVolume() const
{
    return m_default->isChecked();
}

int ToneVolumeControls::Volume() const
{
    return m_slider->value();
}

void ToneVolumeControls::SetLanguage(int language)
{
    m_language = language;
    // Both edits get the same tip in the chosen language.
    for (QLineEdit* edit : {m_prompt, m_end})
        edit->setToolTip(HowToTips::kPickSoundFile.In(language));
    ShowVolumeCaption();
}

bool ToneVolumeControls::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // The edits lie in a box that is disabled outside add and modify mode.
    if (event->type() == QEvent::MouseButtonDblClick && edit != nullptr && edit->isEnabled()) {
        const QString path = FileChooser::OpenFile(edit->window(), QString(), "wave files (*.wav);;MP3 files (*.mp3)");
        if (!path.isEmpty())
            edit->setText(path);
        // The double click is consumed whether or not a file was chosen, so the edit never handles
        // it itself.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ToneVolumeControls::ShowVolumeCaption()
{
    // The caption is built from the slider's current value in the current language; the tooltip
    // shows the bare number.
    m_setting->setText(QString::fromStdString(SetVolumeCaption(m_slider->value(), m_language)));
    m_slider->setToolTip(QString::number(m_slider->value()));
}

} // namespace zelmora
