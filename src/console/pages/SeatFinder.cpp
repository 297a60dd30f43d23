/*
 * Implements the seat monitor's finds. One parses a typed seat number; the other two scan seats 1
 * .. count for the first one whose customer info matches. The account and called finds store their
 * text before anything else, so it is offered again even after a cancel, an empty answer or a
 * miss.
 */
#include "console/pages/SeatFinder.h"

#include <charconv>

namespace zelmora {

SeatFinder::Result SeatFinder::BySeat(const std::string& answer) const
{
    if (answer.empty())
        return {};
    long long seat = 0;
    // from_chars accepts an optional leading '-' but no '+' or whitespace. " 5" fails with
    // invalid_argument, and "12abc" stops early, so both get the error text.
    const auto [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), seat);
    if (error == std::errc::invalid_argument || end != answer.data() + answer.size())
        return {0, "'" + answer + "' is not a valid integer value"};
    // A number too large for long long, 0, a negative, or anything above the session count finds
    // nothing and shows no message.
    if (error != std::errc() || seat < 1 || seat > m_sessionCount)
        return {};
    return {static_cast<int>(seat), ""};
}

SeatFinder::Result SeatFinder::ByAccount(const std::string& text, bool confirmed, const SeatSource& seats)
{
    m_lastAccountSearch = text;
    if (!confirmed || text.empty())
        return {};
    return FirstMatch(text, seats, [&](const CallSessionCustomerInfo& info) {
        return info.Caller.CustomerNO == text || info.Called.CustomerNO == text;
    });
}

SeatFinder::Result SeatFinder::ByCalled(const std::string& text, bool confirmed, const SeatSource& seats)
{
    m_lastCalledSearch = text;
    if (!confirmed || text.empty())
        return {};
    return FirstMatch(text, seats, [&](const CallSessionCustomerInfo& info) {
        return info.CalledNumber == text || info.CallerDisplayName == text;
    });
}

SeatFinder::Result SeatFinder::FirstMatch(const std::string& text, const SeatSource& seats,
                                          const std::function<bool(const CallSessionCustomerInfo&)>& matches) const
{
    // Seats are tried in ascending order and seats with no snapshot are skipped, so the lowest
    // matching seat wins.
    for (int seat = 1; seat <= m_sessionCount; ++seat) {
        const std::optional<SeatSnapshot> snapshot = seats(seat);
        if (snapshot && matches(snapshot->Shown.CustomerInfo))
            return {seat, ""};
    }
    return {0, text + " can not find."};
}

} // namespace zelmora
