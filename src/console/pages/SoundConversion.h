#pragma once

#include "console/pages/PageMessage.h"
#include "console/pages/ProgramFiles.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace zelmora {

// The sound-file conversion tool's work: one chosen file to an 8 kHz mono
// 16-bit wave file normalised to a level in dB, by sox through the one
// runner. The run goes on a thread of its own, so the window stays usable;
// one run at a time. The destination is written under a temporary name and
// renamed over the chosen one only when sox succeeded, so a failed run
// leaves an existing destination as it was.
class SoundConversion {
public:
    static constexpr int kMinimumLevel = -60;
    static constexpr int kMaximumLevel = 60;
    static constexpr std::chrono::minutes kTimeOut{5};

    struct Request {
        std::string Source;
        std::string Destination;
        int Level = 0; // dB
    };
    // Called once on the conversion's thread with the texts to show.
    using Done = std::function<void(PageMessages)>;

    // `programFolder` holds the files a conversion may not write (ProgramFiles).
    explicit SoundConversion(std::string programFolder, std::string soxProgram = "sox",
                             std::chrono::milliseconds timeOut = kTimeOut);
    // Stops a running conversion (sox is killed) and joins its thread.
    ~SoundConversion();
    SoundConversion(const SoundConversion&) = delete;
    SoundConversion& operator=(const SoundConversion&) = delete;

    // The level's text: "0 DB", "-3 DB".
    static std::string LevelText(int level);
    // The save dialog's proposal: the source's folder and its name without
    // the last four characters, followed by ".wav".
    static std::string ProposedDestination(const std::string& source);

    // Checks the request and starts the conversion. The refusal's texts when
    // it does not start (a conversion already runs, no destination, the
    // destination is the source or one of the program's own files, does not
    // end in ".wav", or exists and is no wave file); then `done` is not called.
    PageMessages Start(const Request& request, int language, Done done);
    // The question to ask before a request that Start would take replaces an
    // existing wave file ("" when it replaces nothing). The save dialog asks
    // of the file it returns; a name typed into the field has not been asked about.
    std::string ReplaceQuestion(const Request& request, int language) const;
    // Whether a started conversion has not been taken back by Finished.
    bool Running() const { return m_running; }
    // The conversion's `done` has run: its thread is joined and a next run may start.
    void Finished();
    // Kills a running sox and joins the thread; its `done` still runs, with the failure.
    void Stop();

private:
    PageMessages Check(const Request& request, int language) const;
    PageMessages Convert(const Request& request, int language, std::stop_token stop) const;

    const ProgramFiles m_programFiles;
    const std::string m_soxProgram;
    const std::chrono::milliseconds m_timeOut;
    bool m_running = false; // the starting thread's own state
    std::jthread m_worker;
};

} // namespace zelmora
