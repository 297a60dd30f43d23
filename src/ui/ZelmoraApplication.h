#pragma once

#include <QApplication>

namespace zelmora {

// The application object: an exception that escapes an event handler is
// shown to the operator and the message loop goes on.
class ZelmoraApplication : public QApplication {
    Q_OBJECT

public:
    ZelmoraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The exception message box (also written to standard error, for a window nobody sees).
    static void ShowException(const QString& message);
    // True when the window is drawn where nobody sees it (Qt's offscreen
    // platform): a modal box would wait for a click that never comes.
    static bool IsHeadless();
};

} // namespace zelmora
