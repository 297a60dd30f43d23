#pragma once

#include "console/pages/LoginRole.h"

#include <QString>

namespace zelmora {

class ConsoleCore;
class ConsolePage;

// What a page may ask of the main window. TMainForm implements it; page tests
// use a fake. Window thread only.
class PageHost {
public:
    virtual ~PageHost() = default;

    virtual ConsoleCore& Core() = 0;
    // 0 English, 1 Traditional Chinese: read it when a text is built.
    virtual int Language() const = 0;
    virtual LoginRole Role() const = 0;
    // Runs the role pass over the menus, the tool bar and every page.
    virtual void SetRole(LoginRole role) = 0;
    // Makes the page the active one and runs its show hook; nothing when it already is.
    virtual void ShowPage(const QString& sheetName) = 0;
    // The objectName of the active page; "" before the first page is shown.
    virtual QString ActivePage() const = 0;
    virtual void ShowErrorBox(const QString& text) = 0;
    virtual void ShowInformationBox(const QString& text) = 0;
    // A warning box with Yes and No; true for Yes. Tests answer it.
    virtual bool AskYesNo(const QString& text) = 0;
    // A confirmation with the error icon, OK and Cancel, Cancel the default; true for OK. Tests answer it.
    virtual bool AskOkCancel(const QString& text) = 0;
    // A page by its sheet name, null for none; for the window frame only:
    // pages never call each other.
    virtual ConsolePage* Page(const QString& sheetName) = 0;
};

} // namespace zelmora
