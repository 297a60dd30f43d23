#pragma once

namespace zelmora {

// Without a desktop (offscreen, a bare X session) Qt names no icon theme and
// searches only its resources: the pages' pictures then come from the
// installed Adwaita theme, which the start command installs.
void UseInstalledIconTheme();

} // namespace zelmora
