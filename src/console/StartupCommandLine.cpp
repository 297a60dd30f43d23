/*
 * Splits the start-up arguments into the program to run and an ordered list of delays in whole
 * seconds.
 */
#include "console/StartupCommandLine.h"

#include <charconv>

namespace zelmora {

namespace {

bool NamesProgram(const std::string& argument)
{
    // For example, "run.sh" and "/opt/x" name a program, while "1500" does not.
    return argument.find_first_of(":./") != std::string::npos;
}

long long DelayToSeconds(const std::string& argument)
{
    long long milliseconds = 0;
    const char* end = argument.data() + argument.size();
    // The number must take up the whole argument, so "15s" stops short of the end and an empty
    // argument fails; both give 0.
    const auto [stop, error] = std::from_chars(argument.data(), end, milliseconds);
    if (error != std::errc() || stop != end || milliseconds < 0)
        return 0;
    // Truncates toward zero, so 1500 ms gives 1 second and 999 ms gives 0.
    return milliseconds / 1000;
}

} // namespace

StartupCommandLine StartupCommandLine::Parse(const std::vector<std::string>& arguments)
{
    StartupCommandLine commandLine;
    for (const std::string& argument : arguments) {
        if (NamesProgram(argument))
            commandLine.ExternalProgram = argument;
        else
            commandLine.DelaySeconds.push_back(DelayToSeconds(argument));
    }
    return commandLine;
}

} // namespace zelmora
