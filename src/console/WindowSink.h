#pragma once

#include <string>

namespace zelmora {

// What the console core needs of the window: work posted from any thread and
// carried out later on the window thread.
class WindowSink {
public:
    virtual ~WindowSink() = default;
    // `seat`: the posting call session's seat, kNoSeat for none.
    virtual void PostWindowMessage(int message, int seat) = 0;
    // A text for the status bar ("Seat Overload!").
    virtual void ShowInformation(const std::string& text) = 0;
    // The window's half of the cut-off: both microphone pages back to their idle look.
    virtual void ResetBroadcastPages() = 0;
};

} // namespace zelmora
