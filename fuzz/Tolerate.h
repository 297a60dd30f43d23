#pragma once

#include "sipstack/SipParseError.h"

// Runs one parser call. A parser may reject its input only with
// SipParseError; anything else escapes and is a finding.
template <typename Call>
void Tolerate(Call call)
{
    try {
        call();
    } catch (const zelmora::SipParseError&) {
    }
}
