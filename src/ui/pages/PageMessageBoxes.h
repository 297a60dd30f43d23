#pragma once

#include "console/pages/PageMessage.h"

namespace zelmora {

class PageHost;

// Shows a page operation's texts, one box each, in order. Operations return
// before their texts are shown, so no box is open while the database lock is held.
void ShowPageMessages(PageHost& host, const PageMessages& messages);

} // namespace zelmora
