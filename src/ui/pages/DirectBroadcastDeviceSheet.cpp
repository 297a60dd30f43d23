/*
 * Makes a MicrophoneSheet of kind Stations; MicrophoneSheet holds all its behaviour.
 */
#include "ui/pages/DirectBroadcastDeviceSheet.h"

namespace zelmora {

DirectBroadcastDeviceSheet::DirectBroadcastDeviceSheet(PageHost& host, QWidget* parent) : MicrophoneSheet(host, parent, MicrophoneBroadcast::Kind::Stations) {}

} // namespace zelmora
