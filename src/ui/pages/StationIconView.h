#pragma once

class QListWidget;

namespace zelmora {

// An icon view of stations or groups as the pages show them: 48 x 48
// pictures arranged from the left, captions read-only.
QListWidget* NewStationIconView(const char* objectName);

} // namespace zelmora
