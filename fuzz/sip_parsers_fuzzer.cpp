// Feeds arbitrary bytes to every SIP line and value parser: whole, and line by
// line as the sessions hand them over. A parser may reject the input only with
// SipParseError; anything else (a crash, a read past a buffer, another
// exception) is a finding.
#include "Tolerate.h"

#include "sipstack/SipFromHeader.h"
#include "sipstack/SipRemotePartyIdValue.h"
#include "sipstack/SipToHeader.h"
#include "sipstack/Sipapi.h"
#include "sipstack/UniformResourceLocators.h"

#include "platform/DebugTrace.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelmora;

namespace {

void ParseLine(const std::string& line)
{
    Tolerate([&] { IsSipRequestLine(line); });
    Tolerate([&] { GetSipRequestMethod(line); });
    Tolerate([&] { GetSipResponseCode(line); });
    Tolerate([&] {
        Sip_Start_URL start;
        DecodeSipH_StartLine(line, start);
    });
    Tolerate([&] {
        Sip_URL url;
        DecodeSipURL(line, url);
        EncodeSipURL(url);
    });
    Tolerate([&] {
        Sip_Contact_URL contact;
        DecodeSipH_Contact(line, contact);
        EncodeSipH_Contact(contact);
    });
    Tolerate([&] {
        Sip_CSeq cseq;
        DecodeSipH_CSeq(line, cseq);
    });
    Tolerate([&] {
        Sip_Proxy_Authenticate challenge;
        DecodeSipH_ProxyAuthenticate(line, challenge);
        DecodeSipH_WWWAuthenticate(line, challenge);
    });
    Tolerate([&] { UniformResourceLocators().Parse(line); });
    Tolerate([&] {
        SipFromHeader from;
        from.Parse(line);
        from.GetValue();
    });
    Tolerate([&] {
        SipToHeader to;
        to.Parse(line);
        to.SetTag("fuzz");
        to.GetValue();
        to.BuildValue();
    });
    Tolerate([&] { SipRemotePartyIdValue().Parse(line); });
    RemoveBlanks(line);
    IsAllDigits(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;

    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseLine(text);
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        ParseLine(text.substr(at, end - at));
        at = end + 2;
    }
    return 0;
}
