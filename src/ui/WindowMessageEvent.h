#pragma once

#include "ui/ThreadHandOff.h"

#include <QEvent>

#include <string>

namespace zelmora {

// A window message (WindowMessages.h) on its way to the main window's
// thread, with the seat of the call session that posted it (kNoSeat for none).
class WindowMessageEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);

    WindowMessageEvent(int message, int seat) : QEvent(kType), m_message(message), m_seat(seat)
    {
        MarkHandedOver(this);
    }
    int Message() const { return m_message; }
    int Seat() const { return m_seat; }

private:
    const int m_message;
    const int m_seat;
};

// An information text for the status bar, taken with its time on the thread that wrote it.
class InformationEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 2);

    InformationEvent(std::string stampedText, std::string text)
        : QEvent(kType), m_stampedText(std::move(stampedText)), m_text(std::move(text))
    {
        MarkHandedOver(this);
    }
    const std::string& StampedText() const { return m_stampedText; }
    const std::string& Text() const { return m_text; }

private:
    const std::string m_stampedText;
    const std::string m_text;
};

} // namespace zelmora
