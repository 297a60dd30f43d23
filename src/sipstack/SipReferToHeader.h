#pragma once

// The parts of a Refer-To header (RFC 3515): the referred-to URI and the
// Replaces header embedded in it. The call session keeps no Refer-To value, so
// nothing parses into this holder yet.

#include "sipstack/UniformResourceLocators.h"

#include <string>
#include <vector>

namespace zelmora {

struct SipReferToHeader {
    bool Compact = false; // the header came as "r:"
    UniformResourceLocators Uri;
    std::string Replaces; // call identifier of the embedded Replaces header
    std::string ToTag;
    std::string FromTag;
    std::vector<std::string> Params;
    std::string RawText;
};

} // namespace zelmora
