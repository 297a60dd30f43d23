#pragma once

#include "console/pages/SeatSnapshot.h"

#include <functional>
#include <optional>
#include <string>

namespace zelmora {

// The seat monitor's three finds, with the texts last entered in the two
// search boxes (offered again the next time, also after a cancel or a miss).
class SeatFinder {
public:
    // The seat found (1 .. count; 0: none) and, when the operator is to be
    // told something, the text to show.
    struct Result {
        int Seat = 0;
        std::string Message;
    };
    using SeatSource = std::function<std::optional<SeatSnapshot>(int seat)>;

    explicit SeatFinder(int sessionCount) : m_sessionCount(sessionCount) {}

    // Find By Seat: a whole number 1 .. count is that seat; an empty answer or
    // another number finds nothing; a text that is no whole number gets the
    // conversion error's text.
    Result BySeat(const std::string& answer) const;
    // Find By Account: the first seat whose caller or called account is the
    // text (exactly). `confirmed` false: the box was cancelled.
    Result ByAccount(const std::string& text, bool confirmed, const SeatSource& seats);
    // Find By Called: the first seat whose called number or caller display name is the text.
    Result ByCalled(const std::string& text, bool confirmed, const SeatSource& seats);

    const std::string& LastAccountSearch() const { return m_lastAccountSearch; }
    const std::string& LastCalledSearch() const { return m_lastCalledSearch; }

private:
    Result FirstMatch(const std::string& text, const SeatSource& seats,
                      const std::function<bool(const CallSessionCustomerInfo&)>& matches) const;

    int m_sessionCount;
    std::string m_lastAccountSearch;
    std::string m_lastCalledSearch;
};

} // namespace zelmora
