#pragma once

#include "ui/pages/MicrophoneSheet.h"

namespace zelmora {

// The group microphone page.
class DirectBroadcastSheet : public MicrophoneSheet {
public:
    DirectBroadcastSheet(PageHost& host, QWidget* parent);
};

} // namespace zelmora
