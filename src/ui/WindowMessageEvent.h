#pragma once

#include <QEvent>

#include <string>

namespace zelmora {

// A window message (WindowMessages.h) on its way to the main window's thread.
class WindowMessageEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);

    explicit WindowMessageEvent(int message) : QEvent(kType), m_message(message) {}
    int Message() const { return m_message; }

private:
    const int m_message;
};

// An information text for the status bar, taken with its time on the thread that wrote it.
class InformationEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 2);

    InformationEvent(std::string stampedText, std::string text)
        : QEvent(kType), m_stampedText(std::move(stampedText)), m_text(std::move(text))
    {
    }
    const std::string& StampedText() const { return m_stampedText; }
    const std::string& Text() const { return m_text; }

private:
    const std::string m_stampedText;
    const std::string m_text;
};

} // namespace zelmora
