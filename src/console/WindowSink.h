#pragma once

#include <string>

namespace zelmora {

// What the console core needs of the window: messages and status texts
// posted from any thread and handled later on the window thread. Neither
// call waits for the window.
class WindowSink {
public:
    virtual ~WindowSink() = default;
    virtual void PostWindowMessage(int message) = 0;
    // A time-stamped information text for the status bar ("Seat Overload!").
    virtual void ShowInformation(const std::string& text) = 0;
};

} // namespace zelmora
