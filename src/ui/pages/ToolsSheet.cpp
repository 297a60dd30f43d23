/*
 * Lays out the sound conversion page: source and destination path edits filled by file dialogs, a
 * level slider with its caption, and a Convert button. StartConversion passes a request to
 * SoundConversion, whose thread posts a ConversionResultEvent back to the page. customEvent hands
 * that event to ConversionFinished, which re-enables Convert, shows the messages and emits
 * ConversionEnded. m_askedDestination holds a save-dialog choice whose replacement the dialog
 * already confirmed, so the page does not ask a second time.
 */
#include "ui/pages/ToolsSheet.h"

#include "ui/ThreadHandOff.h"

#include "console/ConsoleCore.h"
#include "ui/FileChooser.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/HowToTips.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zelmora {
namespace {

const std::vector<ControlText>& ToolsSheetTexts()
{
    // Captions per control object name, in English and Chinese, applied by SetLanguageTexts.
    static const std::vector<ControlText> texts{
        {"spSkinShadowLabel3", {"Source File:", "來源音檔:"}},
        {"spSkinShadowLabel4", {"Save As:", "目的檔:"}},
        {"spSkinShadowLabel5", {"Change DB:", "增減DB值:"}},
        {"spSkinXFormButton1", {"Convert", "轉檔"}},
    };
    return texts;
}

} // namespace

ToolsSheet::ToolsSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_conversion(host.Core().GetProgramFolder()),
      m_source(Named(new QLineEdit, "spSkinEdit22")),
      m_destination(Named(new QLineEdit, "spSkinEdit23")),
      m_level(Named(new QSlider(Qt::Horizontal), "spSkinTrackBar5")),
      m_levelText(Named(new QLabel, "spSkinShadowLabel6")),
      m_convert(Named(new QPushButton, "spSkinXFormButton1"))
{
    m_source->installEventFilter(this);
    m_destination->installEventFilter(this);
    m_source->setMinimumWidth(420);
    // The slider spans SoundConversion's level limits and starts at 0.
    m_level->setRange(SoundConversion::kMinimumLevel, SoundConversion::kMaximumLevel);
    m_level->setValue(0);

    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(m_level, 1);
    levelRow->addWidget(m_levelText);
    auto* form = new QFormLayout;
    form->addRow(Named(new QLabel, "spSkinShadowLabel3"), m_source);
    form->addRow(Named(new QLabel, "spSkinShadowLabel4"), m_destination);
    form->addRow(Named(new QLabel, "spSkinShadowLabel5"), levelRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_convert);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow);
    layout->addStretch();

    connect(m_level, &QSlider::valueChanged, this, &ToolsSheet::ShowLevel);
    connect(m_convert, &QPushButton::clicked, this, &ToolsSheet::StartConversion);
    // Called once so the caption is filled before the first slider move.
    ShowLevel();
}

ToolsSheet::~ToolsSheet()
{
    // Stopping here, before the members are destroyed, keeps the conversion's thread from posting
    // to a page that is going away.
    m_conversion.Stop();
}

void ToolsSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, ToolsSheetTexts(), language);
    // Set after the captions are applied, so the tip follows the current language.
    m_convert->setToolTip(m_convert->text());
    m_source->setToolTip(HowToTips::kPickSoundFile.In(language));
    m_destination->setToolTip(HowToTips::kPickSaveFile.In(language));
}

bool ToolsSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Only double clicks are handled; every other event goes to the base class.
    if (event->type() != QEvent::MouseButtonDblClick)
        return ConsolePage::eventFilter(watched, event);
    if (watched == m_source) {
        const QString file =
            FileChooser::OpenFile(this, QString(), "wave files (*.wav);;MP3 files (*.mp3)");
        if (!file.isEmpty())
            m_source->setText(file);
        return true;
    }
    if (watched == m_destination) {
        // The save dialog opens on a name proposed from the current source path.
        const std::string proposal = SoundConversion::ProposedDestination(m_source->text().toStdString());
        const QString file = FileChooser::SaveFile(this, "Save file", QString::fromStdString(proposal),
                                                   "Wave files (*.wav)");
        if (!file.isEmpty()) {
            // The dialog asked before replacing the file it returned; not about one with ".wav" added.
            const bool asked = !QFileInfo(file).suffix().isEmpty();
            m_destination->setText(asked ? file : file + ".wav");
            m_askedDestination = asked ? file : QString();
        }
        return true;
    }
    return ConsolePage::eventFilter(watched, event);
}

namespace {

// A conversion's result on its way from the conversion's thread to the page's.
class ConversionResultEvent : public QEvent {
public:
    // A private event type above QEvent::User, compared in customEvent to recognise this result.
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3);

    explicit ConversionResultEvent(PageMessages messages) : QEvent(kType), m_messages(std::move(messages))
    {
        // Paired with MarkTakenOver, which customEvent calls before reading the messages.
        MarkHandedOver(this);
    }
    const PageMessages& Messages() const { return m_messages; }

private:
    const PageMessages m_messages;
};

} // namespace

// The result comes back as an event posted to this page; the destructor
// joins the conversion before the page goes, so the event never outlives it.
void ToolsSheet::StartConversion()
{
    // The request takes both paths and the level exactly as they stand when Convert is pressed.
    const SoundConversion::Request request{m_source->text().toStdString(), m_destination->text().toStdString(),
                                           m_level->value()};
    // Asks only when the destination differs from the one the save dialog confirmed. An empty
    // question means there is nothing to ask, and Cancel stops here.
    if (m_destination->text() != m_askedDestination) {
        const std::string question = m_conversion.ReplaceQuestion(request, Host().Language());
        if (!question.empty() && !Host().AskOkCancel(QString::fromStdString(question)))
            return;
    }
    // Start returns messages when it refuses the request. The callback runs on the conversion's
    // thread, so it only posts the result, and Qt takes ownership of the posted event.
    const PageMessages refused = m_conversion.Start(request, Host().Language(), [this](PageMessages messages) {
        QCoreApplication::postEvent(this, new ConversionResultEvent(std::move(messages)));
    });
    // Convert stays disabled only if a conversion actually started.
    m_convert->setEnabled(!m_conversion.Running());
    ShowPageMessages(Host(), refused);
}

void ToolsSheet::customEvent(QEvent* event)
{
    MarkTakenOver(event); // before the event's first field is read
    // Events of any other type go to the base class.
    if (event->type() != ConversionResultEvent::kType)
        return ConsolePage::customEvent(event);
    ConversionFinished(static_cast<ConversionResultEvent*>(event)->Messages());
}

void ToolsSheet::ConversionFinished(const PageMessages& messages)
{
    // Tells the conversion its result has been taken before Convert can be pressed again.
    m_conversion.Finished();
    m_convert->setEnabled(true);
    ShowPageMessages(Host(), messages);
    // Emitted only after the messages have been shown.
    emit ConversionEnded();
}

void ToolsSheet::ShowLevel()
{
    // The same level text appears in the label and the slider's tooltip.
    const QString text = QString::fromStdString(SoundConversion::LevelText(m_level->value()));
    m_levelText->setText(text);
    m_level->setToolTip(text);
}

} // namespace zelmora
