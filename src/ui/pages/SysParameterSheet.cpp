/*
 * Edits the console's system parameters on top of SysParameterModel, and uses
 * ConfigurationTransfer for configuration export and import. The address editor stays off until
 * Modify fills its combo with the model's addresses. Confirm hands the typed address and port to
 * the model and closes the editor only on success; Cancel restores the running values. The device
 * combos are refilled on each PageShow with signals blocked, and after that each change of device,
 * slider or default source is written straight into the model. Menu actions choose a folder and
 * run the matching transfer step.
 */
#include "ui/pages/SysParameterSheet.h"

#include "ui/FileChooser.h"
#include "ui/pages/EngineText.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/WindowSettingsBoxes.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zelmora {

namespace {

// Port shown until the first PageShow or Cancel loads the running one.
constexpr int kFormPort = 3092;
constexpr int kPortEditLimit = 99999; // wider than a port, so that the check can say what is wrong
// Top of the volume slider, whose steps run from 0 to 20.
constexpr int kHighestVolume = 20;

} // namespace

const std::vector<ControlText>& SysParameterSheet::Texts()
{
    static const std::vector<ControlText> texts = {
        {"spSkinLabel1", {"Local IP:", "本機IP:"}},
        {"spSkinLabel2", {"Local Port:", "本機Port:"}},
        {"spSkinButton1", {"Modify", "修改"}},
        {"spSkinButton2", {"Confirm", "確定"}},
        {"spSkinButton3", {"Cancel", "取消"}},
        {"spSkinGroupBox5", {"Input Volume Adjustment", "輸入音量調整"}},
        {"spSkinLabel41", {"Microphone Source:", "音效裝置選擇:"}},
        {"spSkinLabel50", {"Volume:", "音量:"}},
        {"spSkinGroupBox43", {"Default Microphone Adjustment", "麥克風主音源選擇"}},
        {"spSkinLabel80", {"Default Microphone Source:", "音效裝置選擇:"}},
    };
    return texts;
}

SysParameterSheet::SysParameterSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent), m_model(host.Core()), m_transfer(host.Core()),
      m_windowSettings(new WindowSettingsBoxes(this))
{
    // Must run before ShowEditor and the layout, because both use the widgets it creates.
    BuildAddressEditor();
    auto* devices = new QHBoxLayout;
    devices->addWidget(BuildDefaultSource(), 1);
    devices->addWidget(BuildInputVolume(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_addressEditor);
    layout->addLayout(devices);
    layout->addWidget(m_windowSettings);
    layout->addStretch();
    // Starts read-only, with only Modify enabled.
    ShowEditor(false);
    // Captions are set at once from the host's current language.
    SetLanguageTexts(host.Language());
}

void SysParameterSheet::BuildAddressEditor()
{
    m_addressEditor = Named(new QGroupBox(this), "AddressGroupBox");
    auto* layout = new QGridLayout(m_addressEditor);
    layout->addWidget(Named(new QLabel(m_addressEditor), "spSkinLabel1"), 0, 0);
    spSkinComboBox1 = Named(new QComboBox(m_addressEditor), "spSkinComboBox1");
    // Editable, so that an address missing from the list can be typed.
    spSkinComboBox1->setEditable(true);
    spSkinComboBox1->setMinimumWidth(180);
    layout->addWidget(spSkinComboBox1, 0, 1);
    layout->addWidget(Named(new QLabel(m_addressEditor), "spSkinLabel2"), 0, 2);
    spSkinNumericEdit1 = Named(new QSpinBox(m_addressEditor), "spSkinNumericEdit1");
    spSkinNumericEdit1->setRange(0, kPortEditLimit);
    spSkinNumericEdit1->setValue(kFormPort);
    spSkinNumericEdit1->setMinimumWidth(90);
    layout->addWidget(spSkinNumericEdit1, 0, 3);
    spSkinButton1 = Named(new QPushButton(m_addressEditor), "spSkinButton1");
    spSkinButton2 = Named(new QPushButton(m_addressEditor), "spSkinButton2");
    spSkinButton3 = Named(new QPushButton(m_addressEditor), "spSkinButton3");
    // The buttons go into columns 4, 5 and 6; column then ends at 7, which takes the spare width.
    int column = 4;
    for (QPushButton* button : {spSkinButton1, spSkinButton2, spSkinButton3})
        layout->addWidget(button, 0, column++);
    layout->setColumnStretch(column, 1);
    connect(spSkinButton1, &QPushButton::clicked, this, &SysParameterSheet::Modify);
    connect(spSkinButton2, &QPushButton::clicked, this, &SysParameterSheet::Confirm);
    connect(spSkinButton3, &QPushButton::clicked, this, &SysParameterSheet::Cancel);
}

QWidget* SysParameterSheet::BuildDefaultSource()
{
    auto* group = Named(new QGroupBox(this), "spSkinGroupBox43");
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(Named(new QLabel(group), "spSkinLabel80"));
    spSkinComboBox21 = Named(new QComboBox(group), "spSkinComboBox21");
    // Editable: every keystroke fires currentTextChanged and so reaches the model at once.
    spSkinComboBox21->setEditable(true);
    layout->addWidget(spSkinComboBox21);
    layout->addStretch();
    connect(spSkinComboBox21, &QComboBox::currentTextChanged, this, &SysParameterSheet::DefaultSourceChanged);
    return group;
}

QWidget* SysParameterSheet::BuildInputVolume()
{
    auto* group = Named(new QGroupBox(this), "spSkinGroupBox5");
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(Named(new QLabel(group), "spSkinLabel41"));
    spSkinComboBox4 = Named(new QComboBox(group), "spSkinComboBox4");
    layout->addWidget(spSkinComboBox4);
    spSkinLabel50 = Named(new QLabel(group), "spSkinLabel50");
    layout->addWidget(spSkinLabel50);
    RzTrackBar1 = Named(new QSlider(Qt::Horizontal, group), "RzTrackBar1");
    RzTrackBar1->setRange(0, kHighestVolume);
    // The model's kUnchangedVolume is the starting position, before any device is chosen.
    RzTrackBar1->setValue(SysParameterModel::kUnchangedVolume);
    RzTrackBar1->setTickPosition(QSlider::TicksBelow);
    RzTrackBar1->setTickInterval(1);
    RzTrackBar1->setPageStep(1);
    layout->addWidget(RzTrackBar1);
    // The text argument is dropped; VolumeDeviceChanged reads the combo itself.
    connect(spSkinComboBox4, &QComboBox::currentTextChanged, this, &SysParameterSheet::VolumeDeviceChanged);
    connect(RzTrackBar1, &QSlider::valueChanged, this, &SysParameterSheet::VolumeMoved);
    return group;
}

void SysParameterSheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, Texts(), language);
    m_windowSettings->SetLanguageTexts(language);
    // A chosen device keeps its volume in the label.
    if (!spSkinComboBox4->currentText().isEmpty())
        ShowVolumeLabel();
}

void SysParameterSheet::PageShow()
{
    const std::vector<std::string> devices = m_model.ShowPage();
    {
        // Blocked so that clearing and refilling do not write an empty or interim default source
        // into the model, nor run the device handler once per item.
        const QSignalBlocker blockVolume(spSkinComboBox4);
        const QSignalBlocker blockSource(spSkinComboBox21);
        spSkinComboBox4->clear();
        spSkinComboBox21->clear();
        for (const std::string& device : devices) {
            spSkinComboBox4->addItem(Text(device));
            spSkinComboBox21->addItem(Text(device));
        }
        // A default source missing from the list is still shown as text in the editable combo.
        spSkinComboBox21->setCurrentText(Text(m_model.DefaultMicrophoneSource()));
    }
    // Run once by hand because the blocked signals did not run it; this loads the first device's
    // volume.
    VolumeDeviceChanged();
    // Reloads the running address and port and closes the editor.
    Cancel();
}

void SysParameterSheet::ShowEditor(bool editing)
{
    spSkinButton1->setEnabled(!editing);
    for (QWidget* control : std::initializer_list<QWidget*>{spSkinButton2, spSkinButton3, spSkinComboBox1, spSkinNumericEdit1})
        control->setEnabled(editing);
}

void SysParameterSheet::Modify()
{
    ShowEditor(true);
    const std::vector<std::string> addresses = m_model.Modify();
    const QString typed = spSkinComboBox1->currentText();
    spSkinComboBox1->clear();
    for (const std::string& address : addresses)
        spSkinComboBox1->addItem(Text(address));
    // The text typed earlier is put back over the refilled list; if there was none, the first
    // address is taken.
    spSkinComboBox1->setCurrentText(typed);
    if (!addresses.empty() && typed.isEmpty())
        spSkinComboBox1->setCurrentIndex(0);
}

void SysParameterSheet::Confirm()
{
    // The address is trimmed first; checking both values and wording any error in the language are
    // left to the model.
    const SysParameterModel::ConfirmResult result =
        m_model.Confirm(spSkinComboBox1->currentText().trimmed().toStdString(), spSkinNumericEdit1->value(),
                        Host().Language());
    if (!result.ErrorText.empty()) {
        // On an error the editor stays open with the values as typed.
        Host().ShowErrorBox(Text(result.ErrorText));
        return;
    }
    ShowEditor(false);
    if (!result.InformationText.empty())
        Host().ShowInformationBox(Text(result.InformationText));
}

void SysParameterSheet::Cancel()
{
    m_model.Cancel();
    spSkinComboBox1->setCurrentText(Text(m_model.RunningLocalIP()));
    spSkinNumericEdit1->setValue(m_model.RunningLocalPort());
    ShowEditor(false);
}

void SysParameterSheet::DefaultSourceChanged(const QString& text)
{
    m_model.SetDefaultMicrophoneSource(text.toStdString());
}

void SysParameterSheet::VolumeDeviceChanged()
{
    // Setting the slider to a different value fires VolumeMoved, which stores that same value for
    // the device.
    RzTrackBar1->setValue(m_model.VolumeOf(spSkinComboBox4->currentText().toStdString()));
    ShowVolumeLabel();
}

void SysParameterSheet::VolumeMoved(int position)
{
    const std::string device = spSkinComboBox4->currentText().toStdString();
    // With no device chosen, the slider moves without storing anything.
    if (device.empty())
        return;
    m_model.SetVolume(device, position);
    ShowVolumeLabel();
}

void SysParameterSheet::ShowVolumeLabel()
{
    spSkinLabel50->setText(Text(SysParameterModel::VolumeLabel(RzTrackBar1->value(), Host().Language())));
}

void SysParameterSheet::ActionTriggered(const QString& actionName)
{
    // Names of the system menu actions this page handles; any other name is ignored.
    if (actionName == "N40")
        ExportConfiguration();
    else if (actionName == "N41")
        ImportConfiguration();
}

QString SysParameterSheet::ChooseFolder(const QString& title, const QString& startFolder)
{
    return FileChooser::Folder(this, title, startFolder);
}

void SysParameterSheet::ExportConfiguration()
{
    // Export and import differ only in the folder title and the member function that runs.
    Transfer(ConfigurationTransfer::kExportFolderTitle, &ConfigurationTransfer::Export);
}

void SysParameterSheet::ImportConfiguration()
{
    Transfer(ConfigurationTransfer::kImportFolderTitle, &ConfigurationTransfer::Import);
}

void SysParameterSheet::Transfer(const PageText& folderTitle, TransferStep step)
{
    const int language = Host().Language();
    // The operator's home folder, not the working folder: that is the
    // program's own, which can hold no export.
    const QString folder = ChooseFolder(Text(folderTitle.In(language)), QDir::homePath());
    // An empty string means the dialog was cancelled, so nothing runs.
    if (folder.isEmpty())
        return;
    // Calls the chosen ConfigurationTransfer member on m_transfer with the folder path and the
    // language.
    const ConfigurationTransfer::Result result = (m_transfer.*step)(folder.toStdString(), language);
    // Success and failure are both reported with the text the step returned.
    if (result.Succeeded)
        Host().ShowInformationBox(Text(result.Text));
    else
        Host().ShowErrorBox(Text(result.Text));
}

} // namespace zelmora
