#pragma once

namespace zelmora {

// What the console core needs of the window: a message posted from any
// thread and handled later on the window thread.
class WindowSink {
public:
    virtual ~WindowSink() = default;
    virtual void PostWindowMessage(int message) = 0;
};

} // namespace zelmora
