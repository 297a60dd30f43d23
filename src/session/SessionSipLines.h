#pragma once

// Line builders shared by the texts a session sends to its station legs and
// to its caller. Every function reads only the dialog it is given.

#include "sipstack/SipUaDialogState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora::session_text {

inline constexpr const char* kCrLf = "\r\n";
// The methods the server answers, in its INVITEs, its answers to them and its answer to OPTIONS; a
// method not listed gets 501.
inline constexpr const char* kAllowLine = "Allow: INVITE, OPTIONS, ACK, BYE, CANCEL, INFO, UPDATE";

inline std::string Line(const std::string& text)
{
    return text + kCrLf;
}

// Lines kept one to an entry (a body, a route set) as the text they came in.
inline std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += Line(line);
    return text;
}

inline std::string CallIdLine(const SipUaDialogState& dialog)
{
    return Line("Call-ID: " + dialog.GetCallID());
}

inline std::string CSeqLine(int32_t number, const char* method)
{
    return Line("CSeq: " + std::to_string(number) + " " + method);
}

// Any "lr" in the first route makes it a loose router.
inline bool FirstRouteIsLoose(const SipUaDialogState& dialog)
{
    return dialog.GetRoute(0).find("lr") != std::string::npos;
}

// Requests inside the dialog (ACK for a 200, BYE): a strict first router
// becomes the Request-URI and the peer's target goes last in the route lines.
inline std::string DialogUri(const SipUaDialogState& dialog)
{
    if (dialog.GetRouteCount() == 0 || FirstRouteIsLoose(dialog))
        return dialog.GetRemoteTarget();
    return dialog.GetRoute(0);
}

inline std::string RouteLines(const SipUaDialogState& dialog)
{
    const int count = dialog.GetRouteCount();
    if (count == 0)
        return "";
    const bool loose = FirstRouteIsLoose(dialog);
    std::string lines;
    for (int index = loose ? 0 : 1; index < count; ++index)
        lines += Line("Route: <" + dialog.GetRoute(index) + ">");
    if (!loose)
        lines += Line("Route: <" + dialog.GetRemoteTarget() + ">");
    return lines;
}

} // namespace zelmora::session_text
