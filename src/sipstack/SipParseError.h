#pragma once

#include <stdexcept>

namespace zelmora {

// Raised by the SIP parsers for text they cannot read: a number that is not a
// whole number, or a header value of the wrong shape. The message is one of the
// fixed English texts that the message decoders report as they stand.
class SipParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zelmora
