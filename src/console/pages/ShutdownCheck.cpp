/*
 * Decides by user group whether the main window may close, and supplies the refusal text in the
 * operator's language.
 */
#include "console/pages/ShutdownCheck.h"

#include "config/SettingsRecords.h"

namespace zelmora {

const PageText ShutdownCheck::kPleaseLogin{"Please Login before you shutdown the program.", "請先登入才能結束系統."};
const PageText ShutdownCheck::kOnlyAdministrators{"Only Administrators can shutdown the program.",
                                                      "只有管理員才能結束系統."};
const PageText ShutdownCheck::kConfirmation{"Unload Zelmora,Are you sure?", "軟體即將關閉，您確定嗎?"};

ShutdownCheck::Verdict ShutdownCheck::Check(int userGroup)
{
    // "Nobody logged in" is tested first; any group other than administrators is then refused.
    if (userGroup == kNobodyLoggedIn)
        return Verdict::NeedLogin;
    if (userGroup != kAdministratorsGroup)
        return Verdict::NotAdministrator;
    return Verdict::AskConfirmation;
}

std::string ShutdownCheck::RefusalText(Verdict verdict, int language)
{
    switch (verdict) {
    case Verdict::NeedLogin:
        return kPleaseLogin.In(language);
    case Verdict::NotAdministrator:
        return kOnlyAdministrators.In(language);
    case Verdict::AskConfirmation:
        // A close to be confirmed has no refusal text; the question itself is kConfirmation.
        break;
    }
    return {};
}

} // namespace zelmora
