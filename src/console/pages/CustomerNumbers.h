#pragma once

#include "console/pages/PageMessage.h"
#include "console/pages/PageText.h"

#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// Stations (DeviceLists) and ATA accounts (AtaList) share one space of
// account numbers, texts of decimal digits that are also SIP user names.

// What Add proposes when no account number can be derived.
inline constexpr const char* kFirstCustomerNo = "20001";

// The digit string one above `digits` ("20005" gives "20006", "999" gives
// "1000"); leading zeros are dropped. Works on the text, so it never
// overflows. `digits` must be a non-empty digit string.
std::string IncrementDigitText(const std::string& digits);

// The highest of the digit strings among `numbers` plus one; numbers compare
// by their value (length without leading zeros, then text), never by text
// alone ("20001" is above "9"). Numbers with other characters do not count.
// Empty when none is a digit string.
std::string NextCustomerNo(const std::vector<std::string>& numbers);

// The number Add proposes: NextCustomerNo over both tables, or "20001" when
// there is none. A failed open proposes "20001" silently; a failed read adds
// its text to `messages` and proposes "20001".
std::string GetNextCustomerNo(ConfigDatabase& database, PageMessages& messages);

// True when GroupInfo has a group of this number. A database failure counts as false.
bool GroupIDExists(ConfigDatabase& database, const std::string& groupID);

// Save in add mode refuses a number that a station or an ATA account has.
inline constexpr PageText kCustomerNoInUse{"The Login ID is already used by a station or an ATA account.",
                                           "登入帳號已被廣播點或ATA帳號使用"};

// True when a station or an ATA account has exactly this number.
// Throws DatabaseError.
bool CustomerNoInUse(ConfigDatabase& database, const std::string& customerNO);

} // namespace zelmora
