#include "ui/pages/PlanDateTimeEdit.h"

#include "schedule/PlanDateTimeText.h"

#include <QValidator>

#include <algorithm>

namespace zelmora {
namespace {

constexpr char kBlank = '_';

// Judges the masked text, blanks included. A key is refused only for what is
// typed up to the cursor: the digits after it are the old ones the operator
// is typing over, and a whole value still wrong when typing stops is left for
// the Save checks to refuse.
class PlanDateTimeValidator : public QValidator {
public:
    PlanDateTimeValidator(PlanDateTimeEdit::Kind kind, QObject* parent) : QValidator(parent), m_kind(kind) {}

    State validate(QString& input, int& position) const override
    {
        const std::string text = input.toStdString();
        const bool date = m_kind == PlanDateTimeEdit::Kind::Date;
        if (date ? IsPlanDate(text) : IsPlanTime(text))
            return Acceptable;
        const std::string typed = TypedSoFar(text, static_cast<size_t>(std::max(position, 0)), kBlank);
        return (date ? CanBecomePlanDate(typed, kBlank) : CanBecomePlanTime(typed, kBlank)) ? Intermediate : Invalid;
    }

private:
    const PlanDateTimeEdit::Kind m_kind;
};

} // namespace

PlanDateTimeEdit::PlanDateTimeEdit(Kind kind, const char* objectName)
{
    setObjectName(objectName);
    setInputMask(kind == Kind::Date ? "9999/99/99;_" : "99:99:99;_");
    setValidator(new PlanDateTimeValidator(kind, this));
}

std::string PlanDateTimeEdit::Value() const
{
    const QString typed = text();
    for (const QChar character : typed) {
        if (character.isDigit())
            return typed.toStdString();
    }
    return {};
}

} // namespace zelmora
