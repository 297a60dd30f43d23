#include "ui/pages/PlanDateTimeEdit.h"

#include "schedule/PlanDateTimeText.h"

#include <QValidator>

namespace zelmora {
namespace {

constexpr char kBlank = '_';

// Judges the masked text as it stands, blanks included.
class PlanDateTimeValidator : public QValidator {
public:
    PlanDateTimeValidator(PlanDateTimeEdit::Kind kind, QObject* parent) : QValidator(parent), m_kind(kind) {}

    State validate(QString& input, int& /*position*/) const override
    {
        const std::string text = input.toStdString();
        const bool date = m_kind == PlanDateTimeEdit::Kind::Date;
        if (date ? IsPlanDate(text) : IsPlanTime(text))
            return Acceptable;
        return (date ? CanBecomePlanDate(text, kBlank) : CanBecomePlanTime(text, kBlank)) ? Intermediate : Invalid;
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
