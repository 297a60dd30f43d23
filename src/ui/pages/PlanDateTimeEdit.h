#pragma once

#include <QLineEdit>

#include <string>

namespace zelmora {

// A schedule's date ("yyyy/mm/dd") or time ("hh:nn:ss") field. An input mask
// gives it its form, and every key that would make what is typed up to it
// something that can never become a date or a time is refused (no 25:61).
// Digits after the key are not judged, so a whole value typed over the
// proposed one is taken as typed; Save's checks refuse what is still no date
// or time when typing stops (04:02:20 with only a 2 typed over its 0).
class PlanDateTimeEdit : public QLineEdit {
public:
    enum class Kind { Date, Time };

    PlanDateTimeEdit(Kind kind, const char* objectName);

    // The typed text, "" when no digit has been typed.
    std::string Value() const;
};

} // namespace zelmora
