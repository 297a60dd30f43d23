#pragma once

#include "console/pages/SoundConversion.h"
#include "ui/pages/ConsolePage.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace zelmora {

// The sound-file conversion tool over SoundConversion. sox runs on the
// conversion's own thread; its result comes back to the window thread as a
// posted event, so the window keeps working meanwhile.
class ToolsSheet : public ConsolePage {
    Q_OBJECT

public:
    ToolsSheet(PageHost& host, QWidget* parent);
    // A conversion still running is stopped and its thread joined.
    ~ToolsSheet() override;

    void SetLanguageTexts(int language) override;

    // The result of a conversion has been shown (tests wait for it).
    Q_SIGNAL void ConversionEnded();

protected:
    // Double-clicks on the two edits open the file dialogs.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The conversion's result, posted by its thread.
    void customEvent(QEvent* event) override;

private:
    void StartConversion();
    void ShowLevel();
    void ConversionFinished(const PageMessages& messages);

    SoundConversion m_conversion;
    QLineEdit* m_source;
    QLineEdit* m_destination;
    QSlider* m_level;
    QLabel* m_levelText;
    QPushButton* m_convert;
    QString m_askedDestination; // the save dialog's choice, whose replacing it asked about
};

} // namespace zelmora
