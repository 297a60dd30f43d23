/*
 * Keeps the page's browse/edit state in m_editing and passes its reads and writes to the core.
 * Confirm checks an address and port, stores them in the SysParameter table and only then sets the
 * running address, while the microphone source and volume go both to the core and to the settings
 * file.
 */
#include "console/pages/SysParameterModel.h"

#include "config/DatabaseError.h"
#include "console/ConsoleCore.h"

#include <algorithm>

namespace zelmora {

const PageText SysParameterModel::kEnterLocalIP{"Please enter Local IP.", "本地IP未輸入"};
const PageText SysParameterModel::kNotHostAddress{"Local IP is not an address of this computer.",
                                                      "本機IP不是這台電腦的位址"};
const PageText SysParameterModel::kPortOutOfRange{"Local Port must be 1 to 65535.", "本機Port必須是1到65535"};

namespace {
constexpr int kHighestPort = 65535;
}

SysParameterModel::SysParameterModel(ConsoleCore& core) : m_core(core)
{
}

std::vector<std::string> SysParameterModel::ShowPage()
{
    // The devices are listed before Cancel returns the page to browse.
    std::vector<std::string> devices = m_core.EnumCaptureDevices();
    Cancel();
    return devices;
}

std::string SysParameterModel::RunningLocalIP() const
{
    return m_core.GetMiscInfo().GetLocalIP();
}

int SysParameterModel::RunningLocalPort() const
{
    return m_core.GetMiscInfo().GetLocalPort();
}

std::vector<std::string> SysParameterModel::Modify()
{
    m_editing = true;
    // Start-up's list of the interfaces' addresses: a host-name look-up
    // gives the loopback address on many systems.
    return m_core.GetHostAddresses();
}

void SysParameterModel::Cancel()
{
    m_editing = false;
}

std::string SysParameterModel::Check(const std::string& localIP, int localPort, int language) const
{
    // Checks run in order and the first failure is returned: empty address, then an exact text
    // match against the host's addresses, then the port range, where 0 and 65536 both fail.
    if (localIP.empty())
        return kEnterLocalIP.In(language);
    const std::vector<std::string>& own = m_core.GetHostAddresses();
    if (std::find(own.begin(), own.end(), localIP) == own.end())
        return kNotHostAddress.In(language);
    if (localPort < 1 || localPort > kHighestPort)
        return kPortOutOfRange.In(language);
    return {};
}

SysParameterModel::ConfirmResult SysParameterModel::Confirm(const std::string& localIP, int localPort, int language)
{
    ConfirmResult result;
    result.ErrorText = Check(localIP, localPort, language);
    if (!result.ErrorText.empty())
        return result;
    // Editing ends once the checks pass, even when the database write then fails.
    m_editing = false;
    try {
        auto connection = m_core.GetConfigDatabase().Open();
        // The table is treated as one row: inserted when empty, otherwise every row is updated.
        if (connection.Query("select * from SysParameter").empty())
            connection.Execute("insert into SysParameter( LocalIP,LocalPort ) values (?,?)", {localIP, localPort});
        else
            connection.Execute("UPDATE SysParameter SET LocalIP=?,LocalPort=?", {localIP, localPort});
    } catch (const DatabaseError& error) {
        result.InformationText = error.what();
        return result;
    }
    // Only the address reaches the running settings; the port stays as stored.
    m_core.GetMiscInfo().SetLocalIP(localIP);
    return result;
}

std::string SysParameterModel::DefaultMicrophoneSource() const
{
    return m_core.GetDefaultMicrophoneSource();
}

bool SysParameterModel::SetDefaultMicrophoneSource(const std::string& device)
{
    // The core takes the source even when writing the settings file fails; only that write decides
    // the result.
    m_core.SetDefaultMicrophoneSource(device);
    return m_core.GetSettingsFile().WriteDefaultMicrophoneSource(device);
}

int SysParameterModel::VolumeOf(const std::string& device) const
{
    return device.empty() ? kUnchangedVolume : m_core.GetMicrophoneVolume(device);
}

std::string SysParameterModel::VolumeLabel(int position, int language)
{
    // Language 1 gives the Chinese label, any other value the English one.
    return (language == 1 ? "音量(" : "Volume(") + std::to_string(position) + "):";
}

std::string SysParameterModel::VolumeLabelWithoutDevice(int language)
{
    return language == 1 ? "音量:" : "Volume:";
}

bool SysParameterModel::SetVolume(const std::string& device, int position)
{
    if (device.empty())
        return true;
    // The file is written first and the core's volume is set regardless, so the result reports the
    // file alone.
    const bool written = m_core.GetSettingsFile().WriteMicrophoneVolume(device, position);
    m_core.SetMicrophoneVolume(device, position);
    return written;
}

} // namespace zelmora
