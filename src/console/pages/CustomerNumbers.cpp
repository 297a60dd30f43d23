/*
 * Derives the next account number from the digit strings in the station and ATA tables, and checks
 * whether a number is already taken as a group or an account. Numbers stay text throughout: they
 * are compared by length after stripping leading zeros, then by characters, and incremented digit
 * by digit. As a result no length of number can overflow.
 */
#include "console/pages/CustomerNumbers.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "runtime/TextHelpers.h"

namespace zelmora {
namespace {

bool IsAccountNumber(const std::string& text)
{
    // Empty text is refused here whatever IsDigitString says about it.
    return !text.empty() && IsDigitString(text);
}

std::string WithoutLeadingZeros(const std::string& digits)
{
    const size_t first = digits.find_first_not_of('0');
    // An all-zero text such as "000" becomes "0", so it still compares as the smallest value.
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Both without leading zeros.
bool NumberBelow(const std::string& left, const std::string& right)
{
    // For example, "9" is below "20001" because length 1 is less than 5. Equal lengths compare by
    // text, which for digit strings matches numeric order.
    if (left.size() != right.size())
        return left.size() < right.size();
    return left < right;
}

} // namespace

std::string IncrementDigitText(const std::string& digits)
{
    std::string result = WithoutLeadingZeros(digits);
    // The carry moves from the right: "199" becomes "200". An all-nines text becomes all zeros and
    // falls through to the prefixed "1", so "99" becomes "100".
    for (auto place = result.rbegin(); place != result.rend(); ++place) {
        if (*place != '9') {
            ++*place;
            return result;
        }
        *place = '0';
    }
    return "1" + result;
}

std::string NextCustomerNo(const std::vector<std::string>& numbers)
{
    std::string highest;
    for (const std::string& number : numbers) {
        if (!IsAccountNumber(number))
            continue;
        const std::string value = WithoutLeadingZeros(number);
        // Numbers of equal value, such as "0020" and "20", keep the first one found. Only the
        // stripped form is stored.
        if (highest.empty() || NumberBelow(highest, value))
            highest = value;
    }
    return highest.empty() ? std::string() : IncrementDigitText(highest);
}

std::string GetNextCustomerNo(ConfigDatabase& database, PageMessages& messages)
{
    std::vector<std::string> numbers;
    try {
        auto connection = database.Open();
        try {
            // UNION drops a number that appears in both tables, and leaves the rows in no fixed
            // order.
            const DatabaseRows rows =
                connection.Query("SELECT CustomerNO FROM DeviceLists UNION SELECT CustomerNO FROM AtaList");
            for (const DatabaseRow& row : rows)
                numbers.push_back(row.Text(0));
        } catch (const DatabaseError& error) {
            messages.push_back({PageMessage::Kind::Result, error.what()});
        }
    } catch (const DatabaseError&) {
        // No file to read: nothing to propose but the first number.
    }
    const std::string next = NextCustomerNo(numbers);
    return next.empty() ? kFirstCustomerNo : next;
}

bool GroupIDExists(ConfigDatabase& database, const std::string& groupID)
{
    try {
        // Any matching row makes it true.
        return !database.Query("select GroupID FROM GroupInfo WHERE GroupID=?", {groupID}).empty();
    } catch (const DatabaseError&) {
        return false;
    }
}

bool CustomerNoInUse(ConfigDatabase& database, const std::string& customerNO)
{
    // A DatabaseError passes to the caller, unlike GroupIDExists.
    return !database
                .Query("SELECT CustomerNO FROM DeviceLists WHERE CustomerNO=? "
                       "UNION SELECT CustomerNO FROM AtaList WHERE CustomerNO=?",
                       {customerNO, customerNO})
                .empty();
}

} // namespace zelmora
