#pragma once

#include "platform/AudioBackend.h"

namespace zelmora {

// The sound system on ALSA. Streams go through ALSA's plug layer, which
// converts to whatever the hardware takes. The device list comes from ALSA's
// device-name hints; "default" is the device chosen by the ALSA configuration
// (ALSA_CONFIG_PATH selects another configuration, as the tests do).
class AlsaAudioBackend final : public AudioBackend {
public:
    // The one instance the wave devices use unless they are handed another.
    static AlsaAudioBackend& Instance();

    std::vector<AudioDeviceInfo> CaptureDevices() override;
    std::unique_ptr<AudioCaptureStream> OpenCapture(int deviceIndex, int& error) override;
    std::unique_ptr<AudioPlaybackStream> OpenPlayback(int& error) override;
};

} // namespace zelmora
