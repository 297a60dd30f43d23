#include "ui/ZelmoraApplication.h"

#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace zelmora {

ZelmoraApplication::ZelmoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // A platform's native file chooser runs inside this process and reads the
    // files it lists, the database's own among them (FileChooser).
    setAttribute(Qt::AA_DontUseNativeDialogs);
}

bool ZelmoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

void ZelmoraApplication::ShowException(const QString& message)
{
    std::fprintf(stderr, "zelmora: exception: %s\n", message.toUtf8().constData());
    if (QApplication::instance() != nullptr && !IsHeadless())
        QMessageBox::critical(nullptr, "Zelmora", message, QMessageBox::Ok);
}

bool ZelmoraApplication::IsHeadless()
{
    return QGuiApplication::platformName() == "offscreen";
}

} // namespace zelmora
