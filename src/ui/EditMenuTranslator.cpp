#include "ui/EditMenuTranslator.h"

#include <cstring>

namespace zelmora {

namespace {

struct EditText {
    const char* Source; // Qt's own text, with its accelerator mark
    const char* Chinese;
};

constexpr EditText kEditTexts[] = {
    {"&Undo", "復原"},  {"Cu&t", "剪下"},   {"&Copy", "複製"},
    {"&Paste", "貼上"}, {"Delete", "刪除"}, {"Select All", "全選"},
};

} // namespace

QString EditMenuTranslator::translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                      int /*n*/) const
{
    // The single-line fields and the multi-line ones build their menus under these two contexts.
    if (std::strcmp(context, "QLineEdit") != 0 && std::strcmp(context, "QWidgetTextControl") != 0)
        return {};
    for (const EditText& text : kEditTexts) {
        if (std::strcmp(sourceText, text.Source) == 0)
            return QString::fromUtf8(text.Chinese);
    }
    return {};
}

} // namespace zelmora
