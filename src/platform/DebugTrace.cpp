#include "platform/DebugTrace.h"

#include <cstdio>
#include <mutex>

namespace zelmora {
namespace {

std::mutex g_sinkLock;
DebugOutputSink g_sink;

} // namespace

void WriteDebugOutput(const std::string& text)
{
    std::lock_guard guard(g_sinkLock);
    if (g_sink) {
        g_sink(text);
        return;
    }
    // The channel adds no line feed of its own; one per text keeps stderr readable.
    std::fprintf(stderr, "%s\n", text.c_str());
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    std::lock_guard guard(g_sinkLock);
    DebugOutputSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace zelmora
