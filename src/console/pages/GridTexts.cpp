/*
 * Turns a stored boolean into the grid's Yes/No text in the chosen language, and recognises the
 * Yes text of either language.
 */
#include "console/pages/GridTexts.h"

namespace zelmora {
namespace {

constexpr PageText kYes{"Yes", "啟用"};
constexpr PageText kNo{"No", "不啟用"};

} // namespace

std::string YesNoText(bool value, int language)
{
    return (value ? kYes : kNo).In(language);
}

bool IsYesText(const std::string& text)
{
    return text == kYes.English || text == kYes.Chinese;
}

} // namespace zelmora
