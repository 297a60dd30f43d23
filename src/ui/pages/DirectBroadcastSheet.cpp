/*
 * Makes a MicrophoneSheet of kind Groups; MicrophoneSheet holds all behaviour.
 */
#include "ui/pages/DirectBroadcastSheet.h"

namespace zelmora {

DirectBroadcastSheet::DirectBroadcastSheet(PageHost& host, QWidget* parent) : MicrophoneSheet(host, parent, MicrophoneBroadcast::Kind::Groups) {}

} // namespace zelmora
