/*
 * Converts a sound file into a 16-bit mono 8 kHz wave file with sox, on a worker thread, after
 * checking the destination. Start checks the request, then runs Convert on a jthread and passes
 * its messages to the done callback. The running flag is cleared only by Finished or Stop, which
 * join the worker, so one of them must run before another Start is accepted. Convert writes to a
 * ".part" file and renames it onto the destination only after sox succeeds.
 */
#include "console/pages/SoundConversion.h"

#include "console/pages/PageText.h"
#include "platform/RiffWaveFile.h"
#include "platform/SoxRunner.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace zelmora {
namespace {

constexpr PageText kFinished{"Finish.", "轉檔結束"};
constexpr PageText kConversionFailed{"The conversion failed: ", "轉檔失敗: "};
constexpr PageText kRunning{"A conversion is already running.", "轉檔進行中。"};
constexpr PageText kNoDestination{"Choose the file to save as.", "請選擇目的檔。"};
constexpr PageText kDestinationIsSource{"The destination may not be the source file.", "目的檔不可與來源音檔相同。"};
constexpr PageText kDestinationNotWave{"The destination must be a wave file ending in .wav.",
                                       "目的檔必須是副檔名為 .wav 的音檔。"};
constexpr PageText kDestinationOtherKind{"The destination exists and is no wave file; it is left as it is.",
                                         "目的檔已存在且不是 wave 音檔，不可覆寫。"};

constexpr PageText kReplaceQuestion{" already exists. Do you want to replace it?", " 已存在，要覆寫嗎？"};

bool EndsInWav(const std::string& path)
{
    static const std::string kExtension = ".wav";
    const std::string name = fs::path(path).filename().string();
    // ORing with 0x20 lowercases the found letters, so "A.WAV" matches. The size test rejects a
    // name that is just ".wav".
    return name.size() > kExtension.size()
           && std::equal(kExtension.rbegin(), kExtension.rend(), name.rbegin(),
                         [](char wanted, char found) { return wanted == (found | 0x20); });
}

// One form for two names of one file: links and "..", resolved as far as the file exists.
fs::path SameFileForm(const std::string& path)
{
    std::error_code error;
    // Makes the path absolute, then resolves links and ".." as far as the path exists. On an error
    // it falls back to the lexically normal form of the given text.
    const fs::path form = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path(path).lexically_normal() : form;
}

} // namespace

SoundConversion::SoundConversion(std::string programFolder, std::string soxProgram, std::chrono::milliseconds timeOut)
    : m_programFiles(std::move(programFolder)), m_soxProgram(std::move(soxProgram)), m_timeOut(timeOut)
{
}

SoundConversion::~SoundConversion() = default; // the jthread asks to stop, then joins

std::string SoundConversion::LevelText(int level)
{
    // Level 3 gives "3 DB".
    return std::to_string(level) + " DB";
}

std::string SoundConversion::ProposedDestination(const std::string& source)
{
    const fs::path path(source);
    const std::string name = path.filename().string();
    // Drops the last four characters of the name and adds ".wav": "a.mp3" becomes "a.wav". A name
    // of four characters or fewer gives just ".wav".
    const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    return (path.parent_path() / (stem + ".wav")).string();
}

PageMessages SoundConversion::Start(const Request& request, int language, Done done)
{
    // m_running stays true after the worker ends until Finished or Stop clears it.
    if (m_running)
        return {{PageMessage::Kind::Check, kRunning.In(language)}};
    PageMessages refused = Check(request, language);
    if (!refused.empty())
        return refused;
    m_running = true;
    // The request, language and callback are captured by value, so the caller's Request need not
    // outlive the call. The jthread passes its stop token to Convert.
    m_worker = std::jthread([this, request, language, done = std::move(done)](std::stop_token stop) {
        done(Convert(request, language, stop));
    });
    return {};
}

void SoundConversion::Stop()
{
    // The stop request reaches sox through the token given to SoxRunner; Finished then waits for
    // the worker to end.
    m_worker.request_stop();
    Finished();
}

void SoundConversion::Finished()
{
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
}

PageMessages SoundConversion::Check(const Request& request, int language) const
{
    if (request.Destination.empty())
        return {{PageMessage::Kind::Check, kNoDestination.In(language)}};
    // Comparing normalised forms catches two spellings of one file, such as "./a.wav" and "a.wav".
    const fs::path destination = SameFileForm(request.Destination);
    if (!request.Source.empty() && destination == SameFileForm(request.Source))
        return {{PageMessage::Kind::Check, kDestinationIsSource.In(language)}};
    if (m_programFiles.Owns(request.Destination))
        return {{PageMessage::Kind::Check, ProgramFiles::kOwnedFile.In(language)}};
    if (!EndsInWav(request.Destination))
        return {{PageMessage::Kind::Check, kDestinationNotWave.In(language)}};
    // The save dialog asked before an existing file is replaced; a typed name was not asked about.
    std::error_code error;
    // symlink_status makes a link count as existing even when its target is missing. An existing
    // file with a wave header may be replaced; any other existing file is refused.
    if (fs::exists(fs::symlink_status(request.Destination, error)) && !RiffWaveFile::HasWaveHeader(request.Destination))
        return {{PageMessage::Kind::Check, kDestinationOtherKind.In(language)}};
    return {};
}

std::string SoundConversion::ReplaceQuestion(const Request& request, int language) const
{
    std::error_code error;
    // Asks only when every check passes and the destination exists; a refused request gets no
    // question, and Start reports the refusal.
    if (!Check(request, language).empty() || !fs::exists(fs::symlink_status(request.Destination, error)))
        return {};
    return request.Destination + kReplaceQuestion.In(language);
}

PageMessages SoundConversion::Convert(const Request& request, int language, std::stop_token stop) const
{
    SoxRunner sox(m_soxProgram, m_timeOut);
    sox.SetStopToken(std::move(stop));
    const std::string destination = SoxRunner::AbsolutePath(request.Destination);
    // The part file sits beside the destination, for example "/x/a.wav.part", so the final rename
    // stays in one folder.
    const std::string part = destination + ".part";
    // sox follows a link left under that name; without it sox makes a file of its own.
    std::error_code leftover;
    // A missing part file is not an error; the error code is ignored.
    fs::remove(part, leftover);
    // "-t wav" because the temporary name does not say the format.
    const SoxRunner::Result result =
        sox.Run({"--norm=" + std::to_string(request.Level)}, {request.Source}, {"-t", "wav", "-b", "16"}, part,
                {"channels", "1", "rate", "8k", "dither"});
    if (!result.Succeeded)
        return {{PageMessage::Kind::Result, kConversionFailed.In(language) + result.Error}};
    std::error_code error;
    // The rename replaces an existing destination. On failure the part file is removed and the
    // message names the destination and the system error.
    fs::rename(part, destination, error);
    if (error) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return {{PageMessage::Kind::Result, kConversionFailed.In(language) + destination + ": " + error.message()}};
    }
    return {{PageMessage::Kind::Result, kFinished.In(language)}};
}

} // namespace zelmora
