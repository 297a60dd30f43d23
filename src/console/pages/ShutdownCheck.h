#pragma once

#include "console/pages/PageText.h"

#include <string>

namespace zelmora {

// The close check of the main window: only a logged-in administrator may end
// the program, and only after confirming. The menu's exit and the window's
// own close both go through it; a termination signal does not. A confirmed
// close stops the schedule poller and writes the shutdown row at once
// (ConsoleCore::WriteShutdownLog), and the window then stops everything else
// in the order a termination signal does.
class ShutdownCheck {
public:
    enum class Verdict {
        NeedLogin,        // nobody logged in: refused, the login page is shown
        NotAdministrator, // refused
        AskConfirmation,  // an administrator: ask, and stop on OK
    };

    static const PageText kPleaseLogin;
    static const PageText kOnlyAdministrators;
    static const PageText kConfirmation;

    // By the logged-in operator's user group (-1 nobody, 0 administrators).
    static Verdict Check(int userGroup);
    // The refusal's message; "" for AskConfirmation.
    static std::string RefusalText(Verdict verdict, int language);
};

} // namespace zelmora
