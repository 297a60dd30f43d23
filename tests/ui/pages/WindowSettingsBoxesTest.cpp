/*
 * Tests WindowSettingsBoxes on its own and inside a SysParameterSheet on a fake host. The language
 * boxes must act as one exclusive group that may be left empty, and must signal only operator
 * clicks. The page must start with every toolbar box checked and the log box unchecked.
 * SetLanguageTexts must switch the texts, with a screenshot saved per language.
 */
#include "ui/pages/WindowSettingsBoxes.h"

#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/SysParameterSheet.h"

#include <QCheckBox>
#include <QGroupBox>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::FakePageHost;
using test::SavePageScreenshot;

// Checked states of language boxes 0, 1 and 2, in index order, so one comparison covers the whole
// group.
std::vector<bool> LanguageBoxStates(const WindowSettingsBoxes& boxes)
{
    return {boxes.LanguageBox(0)->isChecked(), boxes.LanguageBox(1)->isChecked(), boxes.LanguageBox(2)->isChecked()};
}

// The three language boxes form one group: checking one clears the others,
// clicking the checked one clears it and leaves none checked.
TEST(WindowSettingsBoxes, LanguageBoxesAreOneGroupThatMayBeEmpty)
{
    WindowSettingsBoxes boxes(nullptr);
    std::vector<std::pair<int, bool>> clicks;
    QObject::connect(&boxes, &WindowSettingsBoxes::LanguageBoxClicked,
                     [&clicks](int choice, bool checked) { clicks.emplace_back(choice, checked); });
    EXPECT_EQ(LanguageBoxStates(boxes), (std::vector<bool>{true, false, false}));

    // Box 2 starts unchecked while box 0 is checked; checking box 2 must clear box 0.
    boxes.LanguageBox(WindowSettingsBoxes::kEnglish)->click();
    EXPECT_EQ(LanguageBoxStates(boxes), (std::vector<bool>{false, false, true}));
    boxes.LanguageBox(WindowSettingsBoxes::kEnglish)->click();
    EXPECT_EQ(LanguageBoxStates(boxes), (std::vector<bool>{false, false, false}));
    // Each click signals the box index and its new state, so the two clicks give 2 checked, then 2
    // unchecked.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));

    // State set from code signals nothing.
    boxes.CheckLanguageBox(WindowSettingsBoxes::kChinese);
    EXPECT_EQ(LanguageBoxStates(boxes), (std::vector<bool>{false, true, false}));
    // Still two entries, so CheckLanguageBox emitted no LanguageBoxClicked.
    EXPECT_EQ(clicks.size(), 2u);
}

TEST(WindowSettingsBoxes, FormStateAndTextsInBothLanguages)
{
    FakePageHost host;
    SysParameterSheet page(host, nullptr);
    auto* boxes = page.findChild<WindowSettingsBoxes*>();
    ASSERT_NE(boxes, nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(boxes->ToolbarBox(i)->isChecked()) << i;
    EXPECT_FALSE(boxes->LogBox()->isChecked());

    page.resize(700, 320);
    // The loop ends on language 1, and the text checks below rely on those texts still being set.
    for (int language : {0, 1}) {
        boxes->SetLanguageTexts(language);
        SavePageScreenshot(page, "window-settings-boxes", language);
    }
    EXPECT_EQ(boxes->findChild<QGroupBox*>("spSkinGroupBox45")->title(), QString::fromUtf8("顯示工具列"));
    EXPECT_EQ(boxes->LogBox()->text(), QString::fromUtf8("啟動系統紀錄"));
    EXPECT_EQ(boxes->ToolbarBox(8)->text(), QString::fromUtf8("切斷線上廣播"));
    // Back to language 0 for the English text checks.
    boxes->SetLanguageTexts(0);
    EXPECT_EQ(boxes->LanguageBox(WindowSettingsBoxes::kAutomatic)->text(), "System");
    EXPECT_EQ(boxes->ToolbarBox(3)->text(), "Fixed Date Schedule");
}

} // namespace
} // namespace zelmora
