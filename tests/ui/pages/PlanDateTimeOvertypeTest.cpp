#include "ui/pages/PlanDateTimeEdit.h"

#include "schedule/PlanDateTimeText.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

// Keys as the keyboard gives them, separators included.
void TypeKeys(QLineEdit& edit, const QString& keys)
{
    for (const QChar key : keys) {
        const int code = key == ':' ? Qt::Key_Colon : key == '/' ? Qt::Key_Slash : Qt::Key_0 + key.digitValue();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(&edit, &press);
    }
}

// An impossible date or time typed whole over the proposal may be refused,
// but the field must never end up holding another, valid, value: Save would
// store it and the schedule would play at a time nobody typed.
TEST(PlanDateTimeOvertype, AnImpossibleWholeValueNeverBecomesAnotherValidOne)
{
    struct Case {
        PlanDateTimeEdit::Kind kind;
        QString proposed;
        QString typed;
    };
    const Case cases[] = {
        {PlanDateTimeEdit::Kind::Time, "07:04:57", "25:00:00"},
        {PlanDateTimeEdit::Kind::Time, "07:59:00", "24:00:00"},
        {PlanDateTimeEdit::Kind::Time, "07:04:57", "250000"},
        {PlanDateTimeEdit::Kind::Date, "2026/12/15", "2027/13/01"},
        {PlanDateTimeEdit::Kind::Date, "2026/12/10", "2027/04/31"},
    };
    for (const Case& c : cases) {
        PlanDateTimeEdit edit(c.kind, "field");
        edit.setText(c.proposed);
        edit.setCursorPosition(0);
        TypeKeys(edit, c.typed);
        const std::string shown = edit.text().toStdString();
        const bool valid = c.kind == PlanDateTimeEdit::Kind::Time ? IsPlanTime(shown) : IsPlanDate(shown);
        EXPECT_FALSE(valid) << c.typed.toStdString() << " typed over " << c.proposed.toStdString()
                            << " left the valid value " << shown;
    }
}

} // namespace
} // namespace zelmora
