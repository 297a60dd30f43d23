/*
 * Maps the PBX registration state to the label's colour and a text in English or Chinese; the
 * registered and failed states add the registration detail in brackets.
 */
#include "console/pages/PbxLabelText.h"

namespace zelmora {

std::optional<PbxLabelText> PbxLabelText::For(const PBX_INFO& pbx, int language)
{
    PbxLabelText label;
    std::string english;
    std::string chinese;
    switch (pbx.RegisterState) {
    case PBX_UNREGISTERED:
        label.FontColour = Colour::Black;
        english = "Unregister";
        chinese = "未註冊";
        break;
    case PBX_REGISTERING:
        label.FontColour = Colour::Olive;
        english = "Register to PBX...";
        chinese = "註冊中...";
        break;
    case PBX_REGISTERED:
        label.FontColour = Colour::Green;
        // A RegisterText of "OK" gives "Registered(OK)"; an empty one gives "Registered()".
        english = "Registered(" + pbx.RegisterText + ")";
        chinese = "註冊成功(" + pbx.RegisterText + ")";
        break;
    case PBX_REGISTER_FAILED:
        label.FontColour = Colour::Red;
        english = "Registration Failed(" + pbx.RegisterText + ")";
        chinese = "註冊失敗(" + pbx.RegisterText + ")";
        break;
    default:
        return std::nullopt;
    }
    if (language == 0)
        label.Text = english;
    else if (language == 1)
        label.Text = chinese;
    return label;
}

} // namespace zelmora
