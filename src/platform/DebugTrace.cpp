#include "platform/DebugTrace.h"

#include "platform/SinkSlot.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelmora {
namespace {

SinkSlot<DebugOutputSink> g_sink;
std::atomic<bool> g_hasSink{false};

} // namespace

bool IsDebugTraceRequested()
{
    // Read once: the channel is chosen at start, as a debugger would be attached.
    static const bool wanted = [] {
        const char* value = std::getenv("ZELMORA_DEBUG_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

bool IsDebugOutputEnabled()
{
    return g_hasSink.load(std::memory_order_acquire) || IsDebugTraceRequested();
}

void WriteDebugOutput(const std::string& text)
{
    if (!IsDebugOutputEnabled())
        return;
    if (const auto sink = g_sink.Current()) {
        (*sink)(text);
        return;
    }
    if (IsDebugTraceRequested()) {
        // The channel adds no line feed of its own; one per text keeps stderr readable.
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    g_hasSink.store(static_cast<bool>(sink), std::memory_order_release);
    return g_sink.Replace(std::move(sink));
}

} // namespace zelmora
