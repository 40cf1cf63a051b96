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
    int status = -1;  // -1 when the program did not exit
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

struct ProgramRun {
    std::filesystem::path workingDirectory;
    std::vector<std::string> arguments;
    std::string input;
    // Runs the program as an unprivileged user (needs root and setpriv).
    bool unprivileged = false;
    // The largest file the program may write, in bytes (0: no limit of its own).
    unsigned long long fileSizeLimit = 0;
};

// Runs the program with standard input from `run.input`, capturing its
// standard output, standard error and exit status. Nothing else is written to
// the working directory. The environment variable PARENTMATCH_RUN_WRAPPER, when
// set, is a command put in front of the program (for example valgrind).
ProgramResult runProgram(const std::filesystem::path& program, const ProgramRun& run);

// The program started in the background, its standard input a pipe that the
// caller writes, standard output and error captured. Ended with SIGKILL when
// it is still running as the object goes.
class StartedProgram {
  public:
    // `run.input` is written to the pipe at once; `addressSpaceLimit` (bytes,
    // 0 for none) is set in the child before the program starts, and the
    // `ignored` signals are ignored there, as under nohup.
    StartedProgram(const std::filesystem::path& program, const ProgramRun& run,
                   unsigned long long addressSpaceLimit = 0, std::vector<int> ignored = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // False once the program has stopped reading (it closed the pipe or ended).
    bool writeInput(const std::string& text);
    void closeInput();
    void signal(int number) const;
    // What the program wrote to standard output so far.
    std::string outputSoFar() const;
    ProgramResult wait();

  private:
    ScratchDirectory capture_;
    int pid_ = -1;
    int input_ = -1;
};

// The built parentmatch executable.
std::filesystem::path parentmatchProgram();

std::string readFile(const std::filesystem::path& path);

// Copies parents.PAR and sons.PRO from the directory `from` into `directory`.
void copyLegacyTables(const ScratchDirectory& directory, const std::filesystem::path& from);

}  // namespace parentmatch::testing
