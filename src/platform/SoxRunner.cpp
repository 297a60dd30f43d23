/*
 * Builds sox argument vectors and hands them to RunProgram. Both Run overloads check the global
 * options and inputs before adding them; Synthesize puts "-n" in place of the inputs. Both paths
 * end in Write, which appends the absolute output and the effects, runs sox with the stored
 * time-out and stop token, and removes the output on failure.
 */
#include "platform/SoxRunner.h"

#include "platform/ProgramRun.h"

#include <filesystem>

namespace zelmora {

SoxRunner::SoxRunner(std::string program, std::chrono::milliseconds timeout)
    : m_program(std::move(program)), m_timeout(timeout)
{
}

std::string SoxRunner::AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // An empty string stands for failure, and every caller refuses it. lexically_normal folds "."
    // and ".." textually, without looking at the disk.
    return error ? std::string() : absolute.lexically_normal().string();
}

SoxRunner::Result SoxRunner::Run(const std::vector<std::string>& inputs, const std::vector<std::string>& outputOptions,
                                 const std::string& output, const std::vector<std::string>& effects) const
{
    return Run({}, inputs, outputOptions, output, effects);
}

SoxRunner::Result SoxRunner::Run(const std::vector<std::string>& globalOptions, const std::vector<std::string>& inputs,
                                 const std::vector<std::string>& outputOptions, const std::string& output,
                                 const std::vector<std::string>& effects) const
{
    // With the current folder /tmp, Run({"--norm=-1"}, {"a.wav"}, {"-r", "8000"}, "b.wav",
    // {"rate"}) gives: sox --no-glob --norm=-1 /tmp/a.wav -r 8000 /tmp/b.wav rate.
    std::vector<std::string> arguments{m_program, "--no-glob"};
    for (const std::string& option : globalOptions) {
        // Refuses "--" by itself and anything that does not start with "--".
        if (option.size() <= 2 || option.compare(0, 2, "--") != 0)
            return {false, "not a global option: " + option};
        arguments.push_back(option);
    }
    for (const std::string& input : inputs) {
        const std::string path = AbsolutePath(input);
        std::error_code error;
        if (path.empty() || !std::filesystem::is_regular_file(path, error))
            return {false, "not a sound file: " + input};
        arguments.push_back(path);
    }
    if (inputs.empty())
        return {false, "no input"};
    // Output options are passed on unchecked.
    arguments.insert(arguments.end(), outputOptions.begin(), outputOptions.end());
    return Write(std::move(arguments), output, effects);
}

SoxRunner::Result SoxRunner::Synthesize(const std::vector<std::string>& outputOptions, const std::string& output,
                                        const std::vector<std::string>& effects) const
{
    std::vector<std::string> arguments{m_program, "--no-glob", "-n"};
    arguments.insert(arguments.end(), outputOptions.begin(), outputOptions.end());
    return Write(std::move(arguments), output, effects);
}

// Appends the output and the effects to the arguments, runs sox and removes
// a partly written output when it fails.
SoxRunner::Result SoxRunner::Write(std::vector<std::string> arguments, const std::string& output,
                                   const std::vector<std::string>& effects) const
{
    const std::string outputPath = AbsolutePath(output);
    if (outputPath.empty())
        return {false, "no output name: " + output};
    arguments.push_back(outputPath);
    arguments.insert(arguments.end(), effects.begin(), effects.end());

    const ProgramRunResult run = RunProgram("sox", arguments, m_timeout, m_stop);
    // On failure, any file at the output path is removed, including one that was there before the
    // run; errors from the removal are ignored.
    if (!run.Succeeded) {
        std::error_code ignored;
        std::filesystem::remove(outputPath, ignored);
    }
    return {run.Succeeded, run.Error};
}

} // namespace zelmora
