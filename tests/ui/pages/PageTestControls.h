#pragma once

#include "ui/pages/ConsolePage.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace zelmora::test {

// A page's control by its objectName; a missing one fails the test.
template <typename Control>
Control* FindControl(QWidget& page, const char* name)
{
    auto* control = page.findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The page at the size in both languages, then back to English.
inline void SaveScreenshotsInBothLanguages(FakePageHost& host, ConsolePage& page, const QString& name, int width,
                                           int height)
{
    page.resize(width, height);
    for (int language : {0, 1}) {
        host.SetLanguage(language);
        page.SetLanguageTexts(language);
        SavePageScreenshot(page, name, language);
    }
    host.SetLanguage(0);
    page.SetLanguageTexts(0);
}

} // namespace zelmora::test
