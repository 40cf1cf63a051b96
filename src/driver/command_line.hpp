#pragma once

#include <string>
#include <vector>

#include "driver/run_driver.hpp"

namespace parentmatch {

// What the arguments ask for.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Reject };

    Action action = Action::Run;
    RunSettings settings;
    // Entered one after the other before the run, each relative to the one before.
    std::vector<std::string> directories;
    // For Reject: what is wrong, in a few words, such as "unknown option '-x'".
    std::string problem;
};

// Reads the arguments (the program name excluded) from left to right. Help and
// version are acted on where they stand, so options after them are not checked.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();

// Acts on the arguments: shows the help or the version, or enters the
// directories and runs. Returns the exit status: 2 on a usage error, 1 when a
// directory cannot be entered, otherwise the run's status. The run's large
// structures are left in `leftovers`.
int runCommandLine(const std::vector<std::string>& arguments, Console console, bool errorIsTerminal,
                   PendingFiles& pending, RunLeftovers& leftovers);

}  // namespace parentmatch
