#include "ui/BuiltInTextsTranslator.h"

#include <cstring>

namespace zelmora {

namespace {

struct BuiltInText {
    const char* Source; // Qt's own text, with its accelerator mark
    const char* Chinese;
};

constexpr BuiltInText kEditTexts[] = {
    {"&Undo", "復原"},  {"Cu&t", "剪下"},   {"&Copy", "複製"},
    {"&Paste", "貼上"}, {"Delete", "刪除"}, {"Select All", "全選"},
};

constexpr BuiltInText kButtonTexts[] = {
    {"OK", "確定"},
    {"Cancel", "取消"},
    {"&Yes", "是"},
    {"&No", "否"},
};

template <size_t Count>
QString ChineseOf(const BuiltInText (&texts)[Count], const char* sourceText)
{
    for (const BuiltInText& text : texts) {
        if (std::strcmp(sourceText, text.Source) == 0)
            return QString::fromUtf8(text.Chinese);
    }
    return {};
}

} // namespace

QString BuiltInTextsTranslator::translate(const char* context, const char* sourceText,
                                          const char* /*disambiguation*/, int /*n*/) const
{
    // The single-line fields and the multi-line ones build their menus under these two contexts.
    if (std::strcmp(context, "QLineEdit") == 0 || std::strcmp(context, "QWidgetTextControl") == 0)
        return ChineseOf(kEditTexts, sourceText);
    // The message boxes take their buttons' words from the platform theme.
    if (std::strcmp(context, "QPlatformTheme") == 0)
        return ChineseOf(kButtonTexts, sourceText);
    return {};
}

} // namespace zelmora
