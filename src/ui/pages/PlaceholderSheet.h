#pragma once

#include "ui/pages/ConsolePage.h"

namespace zelmora {

// A page that is not built yet: an empty sheet under its final name, so that
// the menus, the role pass and the language pass already reach it.
class PlaceholderSheet : public ConsolePage {
public:
    using ConsolePage::ConsolePage;
};

} // namespace zelmora
