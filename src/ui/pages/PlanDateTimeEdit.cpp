/*
 * Builds a masked date or time field and reads its text back, giving an empty value when nothing
 * was typed.
 */
#include "ui/pages/PlanDateTimeEdit.h"

namespace zelmora {

PlanDateTimeEdit::PlanDateTimeEdit(Kind kind, const char* objectName)
{
    setObjectName(objectName);
    setInputMask(kind == Kind::Date ? "9999/99/99;_" : "99:99:99;_");
}

std::string PlanDateTimeEdit::Value() const
{
    const QString typed = text();
    // A masked field that was never typed in still returns its separators, so only a digit shows
    // that something was entered.
    for (const QChar character : typed) {
        if (character.isDigit())
            return typed.toStdString();
    }
    return {};
}

} // namespace zelmora
