#pragma once

#include "console/ConsoleCore.h"
#include "support/TempFolder.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/PageHost.h"

#include <QString>

#include <deque>
#include <map>
#include <vector>

namespace zelmora::test {

// The main window as a page sees it, for page tests: a console core over a
// fresh folder (make "Config.a" there with MakeNewConfigFile when needed),
// message boxes written down, confirmations answered from a list.
class FakePageHost : public PageHost {
public:
    FakePageHost() : m_core(m_folder.Path() + "/", nullptr) {}

    ConsoleCore& Core() override { return m_core; }
    int Language() const override { return m_core.GetLanguage(); }
    LoginRole Role() const override { return m_role; }
    void SetRole(LoginRole role) override
    {
        m_role = role;
        roleChanges.push_back(role);
        for (auto& [name, page] : m_pages)
            page->RoleChanged(role);
    }
    // Records the page and runs its show hook, as the window does; nothing when it is already shown.
    void ShowPage(const QString& sheetName) override
    {
        shownPages.push_back(sheetName);
        if (sheetName == m_activePage)
            return;
        m_activePage = sheetName;
        if (ConsolePage* page = Page(sheetName))
            page->PageShow();
    }
    QString ActivePage() const override { return m_activePage; }
    void ShowErrorBox(const QString& text) override { errorBoxes.push_back(text); }
    void ShowInformationBox(const QString& text) override { informationBoxes.push_back(text); }
    // Both kinds of question take answers from `answers` in order; Yes (OK) once they are used up.
    bool AskOkCancel(const QString& text) override { return AskYesNo(text); }
    bool AskYesNo(const QString& text) override
    {
        questions.push_back(text);
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    ConsolePage* Page(const QString& sheetName) override
    {
        const auto found = m_pages.find(sheetName);
        return found != m_pages.end() ? found->second : nullptr;
    }

    // Makes the page known under its objectName, as the page table does.
    void AddPage(ConsolePage& page, const QString& sheetName)
    {
        page.setObjectName(sheetName);
        m_pages[sheetName] = &page;
    }
    void SetLanguage(int language) { m_core.SetLanguage(language); }
    // The folder that holds "Config.a" and "history.ini".
    const TempFolder& Folder() const { return m_folder; }

    std::vector<QString> shownPages;
    std::vector<LoginRole> roleChanges;
    std::vector<QString> errorBoxes;
    std::vector<QString> informationBoxes;
    std::vector<QString> questions;
    std::deque<bool> answers;

private:
    TempFolder m_folder;
    ConsoleCore m_core;
    LoginRole m_role = LoginRole::Nobody;
    QString m_activePage;
    std::map<QString, ConsolePage*> m_pages;
};

} // namespace zelmora::test
