#pragma once

#include <QLineEdit>

#include <string>

namespace zelmora {

// A schedule's date ("yyyy/mm/dd") or time ("hh:nn:ss") field. An input mask
// gives it its form, and every key that would make the text something that
// can never become a date or a time is refused (no 25:61), so only whole
// values or partly typed ones reach Save, whose checks refuse the latter.
class PlanDateTimeEdit : public QLineEdit {
public:
    enum class Kind { Date, Time };

    PlanDateTimeEdit(Kind kind, const char* objectName);

    // The typed text, "" when no digit has been typed.
    std::string Value() const;
};

} // namespace zelmora
