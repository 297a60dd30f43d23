// The program's entry: one copy at a time, the main window with the engine
// behind it, the message loop until the window closes or SIGINT/SIGTERM.
// The exit status is 0 for a run that started and ended as asked, 1 for a
// second copy, a failed start check (a SIP port that cannot be bound among
// them) or an exception, so a supervisor sees which starts did not serve.
#include "console/ConsoleCore.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstanceLock.h"
#include "ui/TMainForm.h"
#include "ui/TerminationSignals.h"
#include "ui/ZelmoraApplication.h"

#include <QLocale>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

constexpr const char* kStillRunning = "Application still running!!";

bool HasDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::strcmp(platform, "offscreen") == 0)
        return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

int Run(int argc, char** argv)
{
    const std::string folder = zelmora::GetProgramFolder();
    zelmora::SingleInstanceLock instance(folder + "ZELMORA.lock");
    if (instance.GetResult() == zelmora::SingleInstanceLock::Result::HeldByAnother) {
        std::printf("%s\n", kStillRunning);
        std::fflush(stdout);
        if (HasDisplay()) {
            QApplication application(argc, argv);
            QMessageBox::warning(nullptr, "Zelmora", kStillRunning);
        }
        return EXIT_FAILURE;
    }
    if (instance.GetResult() == zelmora::SingleInstanceLock::Result::Unavailable)
        std::fprintf(stderr, "zelmora: cannot lock %sZELMORA.lock; a second copy would not be refused.\n",
                     folder.c_str());

    zelmora::ZelmoraApplication application(argc, argv);
    zelmora::TerminationSignals terminationSignals;
    std::printf("Zelmora %s\n  configuration database: %sConfig.a\n  settings file: %shistory.ini\n  logs: %s%s/\n",
                ZELMORA_VERSION, folder.c_str(), folder.c_str(), folder.c_str(), zelmora::ConsoleCore::kLogFolderName);
    std::fflush(stdout);

    zelmora::StartupEnvironment environment;
    environment.Version = ZELMORA_VERSION;
    environment.SystemLanguageChinese = zelmora::TMainForm::SystemLanguageChinese(QLocale::system());
    environment.StopRequested = zelmora::TerminationSignals::Requested;
    for (int i = 1; i < argc; ++i)
        environment.Arguments.emplace_back(argv[i]);

    zelmora::TMainForm mainForm(folder);
    const bool goOn = mainForm.FormCreate(environment);
    const auto status = [&mainForm] { return mainForm.StartCheckFailed() ? EXIT_FAILURE : EXIT_SUCCESS; };
    // Without a display nobody sees the window of a failed start: the error went to standard error.
    if (!goOn || zelmora::TerminationSignals::Requested() ||
        (mainForm.StartCheckFailed() && zelmora::ZelmoraApplication::IsHeadless()))
        return status();
    mainForm.show();
    if (!zelmora::TerminationSignals::Requested())
        application.exec();
    std::printf("Zelmora stopped.\n");
    // Stage two runs inside the loop: a SIP socket that could not be bound fails the start there.
    return status();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zelmora %s\n", ZELMORA_VERSION);
        return 0;
    }
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        zelmora::ZelmoraApplication::ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        zelmora::ZelmoraApplication::ShowException(QString());
    }
    return EXIT_FAILURE;
}
