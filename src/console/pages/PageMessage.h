#pragma once

#include <string>
#include <vector>

namespace zelmora {

// A text a page operation wants shown to the operator, in the order given.
// The page widget shows each one once the operation has returned, so no box
// is ever open while the database lock is held.
struct PageMessage {
    enum class Kind {
        Check,  // a failed input check: a plain message box
        Result, // a result or a database failure: an information box with OK
    };
    Kind kind;
    std::string text;
};

using PageMessages = std::vector<PageMessage>;

} // namespace zelmora
