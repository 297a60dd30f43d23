/*
 * Writes one formatted entry to the event log, falling back to a single debugger-output line when
 * the log refuses it or formatting throws.
 */
#include "media/SipSocketEventLog.h"

#include "platform/DateTimeText.h"
#include "runtime/TextHelpers.h"

#include <exception>

namespace zelmora {

void WriteSipSocketEventLog(EventLogType type, const char* writerName, const std::string& time,
                            const std::string& method, int line, const std::string& message, int category) noexcept
{
    try {
        const std::string entry = FunctionLineText(time, method, line, message);
        if (!WriteEventLog(type, category, entry))
            OutputDebugTrace(ReportTimeText(), writerName, __LINE__, "Could not report the event.");
    } catch (const std::exception& error) {
        // Its own try, since an exception leaving this noexcept function would call
        // std::terminate.
        try {
            OutputDebugTrace(ReportTimeText(), writerName, __LINE__, error.what());
        } catch (...) {
            // The last resort has failed too; there is nowhere left to say so.
        }
    }
}

} // namespace zelmora
