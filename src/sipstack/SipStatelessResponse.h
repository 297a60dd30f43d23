#pragma once

// A response that no transaction keeps (OPTIONS, no dialog, no seat): built
// from the request's own header lines, so that the sender matches it to its
// request. The Via lines come back in order, the topmost with the packet's
// source written in when it asked for it (rport); From, Call-ID and CSeq are
// copied; a To without a tag gets the given one.

#include <string>
#include <vector>

namespace zelmora {

// `requestLines` as SplitLines gives them, start line first; `extraLines`
// end in CR LF each and go before the empty Content-Length. A request without
// To or CSeq is answered "400 Bad Request" instead; one without Via gets
// nothing (an empty text), since its sender could not match an answer.
std::string MakeStatelessResponse(const std::vector<std::string>& requestLines, const std::string& statusLine,
                                  const std::string& sourceAddress, int sourcePort, const std::string& toTag,
                                  const std::string& extraLines = "");

} // namespace zelmora
