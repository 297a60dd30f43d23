#pragma once

#include "ui/WindowMessageEvent.h"

#include <QCoreApplication>
#include <QObject>

#include <vector>

namespace zelmora::test {

// Stands in for the main window: keeps the window messages posted to it.
class MessageRecorder : public QObject {
public:
    std::vector<int> Messages()
    {
        QCoreApplication::sendPostedEvents(this);
        return m_messages;
    }

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == WindowMessageEvent::kType)
            m_messages.push_back(static_cast<WindowMessageEvent*>(event)->Message());
    }

private:
    std::vector<int> m_messages;
};

} // namespace zelmora::test
