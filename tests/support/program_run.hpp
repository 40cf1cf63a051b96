#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace parentmatch::testing {

// A fresh, empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `content` byte for byte to a file of this directory.
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names of all entries, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct ProgramRun {
    std::filesystem::path workingDirectory;
    std::vector<std::string> arguments;
    std::string input;
    // Runs the program as an unprivileged user (needs root and setpriv).
    bool unprivileged = false;
};

// Runs the program with standard input from `run.input`, capturing its
// standard output, standard error and exit status. Nothing else is written to
// the working directory. The environment variable PARENTMATCH_RUN_WRAPPER, when
// set, is a command put in front of the program (for example valgrind).
ProgramResult runProgram(const std::filesystem::path& program, const ProgramRun& run);

// The built parentmatch executable.
std::filesystem::path parentmatchProgram();

std::string readFile(const std::filesystem::path& path);

}  // namespace parentmatch::testing
