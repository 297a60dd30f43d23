#pragma once

#include "console/pages/PageText.h"

#include <string>
#include <vector>

namespace zelmora {

class ConsoleCore;

// The rules of the system parameter page: the server's own SIP address and
// port (a browse/edit editor), the default microphone source and the input
// volume of each capture device.
//
// The address must be one of the host's own IPv4 addresses as start-up
// listed them (the next start would not take another one), and the port a
// UDP port. A confirmed address is used at once; the port is stored for the
// next start, since the SIP socket keeps the one it opened.
class SysParameterModel {
public:
    static const PageText kEnterLocalIP;
    static const PageText kNotHostAddress;
    static const PageText kPortOutOfRange;
    static constexpr int kUnchangedVolume = 10;

    explicit SysParameterModel(ConsoleCore& core);

    // The page's show: lists the capture devices anew (the sessions' device
    // numbers follow the new list) and returns to browse.
    std::vector<std::string> ShowPage();

    bool Editing() const { return m_editing; }
    std::string RunningLocalIP() const;
    int RunningLocalPort() const;
    // Modify: the editor opens with the host's addresses to choose from.
    std::vector<std::string> Modify();
    // Cancel: back to browse; the editor shows the running values again.
    void Cancel();

    struct ConfirmResult {
        std::string ErrorText;       // a check failed: error box, the editor stays open
        std::string InformationText; // the database failed: information box
    };
    // Checks, then stores the address and the port. The running address
    // changes only after the write succeeded.
    ConfirmResult Confirm(const std::string& localIP, int localPort, int language);

    std::string DefaultMicrophoneSource() const;
    // Stored as typed, also a name that no device has. False when the settings file was not written.
    bool SetDefaultMicrophoneSource(const std::string& device);

    // The track bar's position for a chosen device (10 for none).
    int VolumeOf(const std::string& device) const;
    // "Volume(n):" once a device is chosen; "Volume:" before.
    static std::string VolumeLabel(int position, int language);
    static std::string VolumeLabelWithoutDevice(int language);
    // Stores the position for the device in the settings file and in the
    // table the capture reads; nothing without a device. False when the
    // settings file was not written.
    bool SetVolume(const std::string& device, int position);

private:
    // "" when the address and port may be stored, else the error text.
    std::string Check(const std::string& localIP, int localPort, int language) const;

    ConsoleCore& m_core;
    bool m_editing = false;
};

} // namespace zelmora
