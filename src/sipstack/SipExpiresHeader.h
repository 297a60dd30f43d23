#pragma once

// The seconds of one Expires header line (delta-seconds only), -1 while the
// message carried none.

#include <cstdint>
#include <string>

namespace zelmora {

class SipExpiresHeader {
public:
    // Reads a line with or without its "Expires:" name (any case). Blanks and
    // tabs anywhere in the number are dropped. A text that is no 32-bit whole
    // number raises the integer conversion error and keeps the value.
    void Parse(const std::string& line);
    // -1 when absent; 0 and negative numbers are taken as they stand.
    int32_t GetValue() const { return Value; }
    // The value in decimal; "" when it is -1.
    std::string GetText() const;
    void Clear() { Value = -1; }

private:
    int32_t Value = -1;
};

} // namespace zelmora
