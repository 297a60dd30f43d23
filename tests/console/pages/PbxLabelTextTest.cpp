/*
 * Checks PbxLabelText::For, which turns a PBX registration state and a language value into a font
 * colour and optional label text. Language 0 gives English, 1 gives Chinese, and any other value
 * gives the colour with no text. The registered and failed states append RegisterText in
 * parentheses.
 */
#include "console/pages/PbxLabelText.h"

#include <gtest/gtest.h>

using namespace zelmora;

TEST(PbxLabelTextTest, EachStateHasItsColourAndTextInBothLanguages)
{
    using Colour = PbxLabelText::Colour;
    struct Case {
        int state;
        Colour colour;
        std::string english;
        std::string chinese;
    };
    const Case cases[] = {
        {PBX_UNREGISTERED, Colour::Black, "Unregister", "未註冊"},
        {PBX_REGISTERING, Colour::Olive, "Register to PBX...", "註冊中..."},
        {PBX_REGISTERED, Colour::Green, "Registered(2026/12/14 09:00:00)", "註冊成功(2026/12/14 09:00:00)"},
        {PBX_REGISTER_FAILED, Colour::Red, "Registration Failed(2026/12/14 09:00:00)",
         "註冊失敗(2026/12/14 09:00:00)"},
    };
    PBX_INFO pbx;
    pbx.RegisterText = "2026/12/14 09:00:00";
    for (const Case& c : cases) {
        pbx.RegisterState = c.state;
        const auto english = PbxLabelText::For(pbx, 0);
        const auto chinese = PbxLabelText::For(pbx, 1);
        const auto other = PbxLabelText::For(pbx, 2);
        ASSERT_TRUE(english && chinese && other) << c.state;
        EXPECT_EQ(c.colour, english->FontColour);
        EXPECT_EQ(c.english, english->Text.value_or("-"));
        EXPECT_EQ(c.chinese, chinese->Text.value_or("-"));
        // Another language value sets the colour only.
        EXPECT_EQ(c.colour, other->FontColour);
        EXPECT_FALSE(other->Text.has_value());
    }
    // State 4 is none of the four known states, so For returns no result at all, not even a
    // colour.
    pbx.RegisterState = 4;
    EXPECT_FALSE(PbxLabelText::For(pbx, 0).has_value());
}
