// Feeds arbitrary bytes to the SDP decoder and to the Via, Expires,
// Authorization and Proxy-Authorization parsers: whole, and line by line as
// the sessions hand them over. A parser may reject the input only with
// SipParseError; anything else (a crash, a read past a buffer, another
// exception) is a finding.
#include "Tolerate.h"

#include "sipstack/SDPPacket.h"
#include "sipstack/SipAuthorizationHeader.h"
#include "sipstack/SipExpiresHeader.h"
#include "sipstack/SipProxyAuthorizationHeader.h"
#include "sipstack/SipViaValue.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelmora;

namespace {

void ParseLine(const std::string& line)
{
    Tolerate([&] {
        SipViaValue via;
        via.ParseValue(line);
        via.SetReceived("10.0.0.1");
        via.SetRport(5062);
        (void)via.BulidValue();
    });
    Tolerate([&] { (void)SipViaValue::RewriteTopVia(line, "10.0.0.1", 5062); });
    Tolerate([&] { SipExpiresHeader().Parse(line); });
    Tolerate([&] { SipAuthorizationHeader().Parse(line); });
    Tolerate([&] { SipProxyAuthorizationHeader().Parse(line); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tolerate([&] {
        SDPPacket packet;
        if (packet.Decode(text) == SDP_OK && packet.Encode() == SDP_OK)
            packet.Decode(packet.Text);
    });
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        ParseLine(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return 0;
}
