#pragma once

#include "sipstack/SipAddressHeader.h"

namespace zelmora {

// One To header line, which a session answers with its own tag:
// SetTag, then BuildValue. Failure texts: "Unavailable To Value.", "Unavailable To uri.".
class SipToHeader : public SipAddressHeader {
public:
    SipToHeader();

    const std::string& GetDisplayName() const { return DisplayName; }
    void SetTag(const std::string& tag) { SipAddressHeader::SetTag(tag); }

    // "To: " (or "t: " when received compact), the display name, the URI as
    // received, ";tag=" and the tag, then the other parameters; no CR LF.
    std::string BuildValue() const;
};

} // namespace zelmora
