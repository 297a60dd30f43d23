#pragma once

#include "ui/pages/MicrophoneSheet.h"

namespace zelmora {

// The station microphone page.
class DirectBroadcastDeviceSheet : public MicrophoneSheet {
public:
    DirectBroadcastDeviceSheet(PageHost& host, QWidget* parent);
};

} // namespace zelmora
