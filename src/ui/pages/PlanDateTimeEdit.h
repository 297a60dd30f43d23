#pragma once

#include <QLineEdit>

#include <string>

namespace zelmora {

// A schedule's date ("yyyy/mm/dd") or time ("hh:nn:ss") field. An input mask
// gives it its form: it takes only digits, each in the place it is typed,
// between fixed separators. It does not judge the value: refusing a key would
// leave the cursor where it was and put every later key one place early, so
// "25:00:00" typed over a time would become another, valid, time nobody typed.
// Save's checks refuse what is no date or time, and the text stays to mend.
class PlanDateTimeEdit : public QLineEdit {
public:
    enum class Kind { Date, Time };

    PlanDateTimeEdit(Kind kind, const char* objectName);

    // The typed text, "" when no digit has been typed.
    std::string Value() const;
};

} // namespace zelmora
