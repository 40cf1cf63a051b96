/*
 * Runs a program from a test and collects its exit status, signal and both output streams, with
 * scratch directories to hold the files. runProgram builds a shell command and blocks until it
 * ends. StartedProgram forks and executes the program itself, so a test can write input, send
 * signals and read output while it runs, then call wait for the result. Both send the output to
 * files in a scratch directory of their own and read them back through readFile, which throws if a
 * file cannot be opened.
 */
#include "support/program_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace parentmatch::testing {

namespace fs = std::filesystem;

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Creating the directory is what claims the name. If it already exists, create_directory returns
// false without an error and another number is tried; a real error throws, so the loop cannot spin
// on an unwritable place.
fs::path uniqueTemporaryPath(const std::string& prefix) {
    static std::mt19937_64 generator{std::random_device{}()};
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() /
            (prefix + std::to_string(::getpid()) + "-" + std::to_string(generator() % 1000000000));
        std::error_code error;
        if (fs::create_directory(candidate, error)) return candidate;
        if (error) throw std::runtime_error("cannot create " + candidate.string());
    }
}

void writeBytes(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closed before the check, because a failed write may only show when the buffer is flushed.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void copyLegacyTables(const ScratchDirectory& directory, const std::filesystem::path& from) {
    for (const char* name : {"parents.PAR", "sons.PRO"})
        directory.write(name, readFile(from / name));
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    // An empty file sets the fail bit on `content`, but str() still returns an empty string, so
    // empty output is no error.
    content << file.rdbuf();
    return content.str();
}

ScratchDirectory::ScratchDirectory() : path_(uniqueTemporaryPath("parentmatch-test-")) {}

ScratchDirectory::~ScratchDirectory() {
    // The overload with an error code keeps remove_all from throwing out of the destructor; a
    // failed clean-up is ignored.
    std::error_code error;
    fs::remove_all(path_, error);
}

void ScratchDirectory::write(const std::string& name, const std::string& content) const {
    writeBytes(path_ / name, content);
}

std::string ScratchDirectory::read(const std::string& name) const { return readFile(path_ / name); }

bool ScratchDirectory::exists(const std::string& name) const {
    // Looks at the entry itself and does not follow links, so a dangling symbolic link counts as
    // existing.
    return fs::exists(fs::symlink_status(path_ / name));
}

std::vector<std::string> ScratchDirectory::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

ProgramResult runProgram(const fs::path& program, const ProgramRun& run) {
    // The captured streams live outside the working directory, so they never
    // show among the files the program leaves.
    const ScratchDirectory capture;
    writeBytes(capture.path() / "stdin", run.input);
    // Joined with &&, so the program does not start in the wrong directory. The redirections
    // belong to the last command only: if cd or ulimit fails, no stdout file is made and readFile
    // throws below.
    std::string command = "cd " + shellQuoted(run.workingDirectory.string()) + " && ";
    if (run.fileSizeLimit != 0) {
        // In blocks of 512 bytes, as the shell counts them.
        command += "ulimit -f " + std::to_string((run.fileSizeLimit + 511) / 512) + " && ";
    }
    fs::path runnable = program;
    if (run.unprivileged) {
        // The build tree may lie where the unprivileged user cannot go (a clone
        // under /root), so that user runs a copy from the capture directory.
        fs::permissions(capture.path(), fs::perms::all);
        runnable = capture.path() / program.filename();
        fs::copy_file(program, runnable);
        fs::permissions(runnable, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
        command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    // A checker such as valgrind can be put in front of the program.
    if (const char* wrapper = std::getenv("PARENTMATCH_RUN_WRAPPER"); wrapper && *wrapper) {
        // Left unquoted so the shell splits it into a command and its options. It stands after
        // setpriv and so runs as the unprivileged user too.
        command += wrapper;
        command += ' ';
    }
    command += shellQuoted(runnable.string());
    for (const std::string& argument : run.arguments) {
        command += ' ';
        command += shellQuoted(argument);
    }
    const auto redirect = [&command, &capture](const char* operation, const char* name) {
        command += operation;
        command += shellQuoted((capture.path() / name).string());
    };
    redirect(" < ", "stdin");
    redirect(" > ", "stdout");
    redirect(" 2> ", "stderr");
    const int raw = std::system(command.c_str());
    ProgramResult result;
    // This is the shell's status. A shell that waits for the program reports death by signal n as
    // 128 + n, so SIGKILL gives status 137 and signal 0.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    result.out = readFile(capture.path() / "stdout");
    result.err = readFile(capture.path() / "stderr");
    return result;
}

StartedProgram::StartedProgram(const fs::path& program, const ProgramRun& run,
                               unsigned long long addressSpaceLimit, std::vector<int> ignored) {
    // A write to a pipe whose reader has gone must fail, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    // With close-on-exec the program does not keep a copy of the write end, which would stop it
    // from ever seeing the end of its input. The copy that dup2 puts on descriptor 0 stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    // Everything the child needs is prepared before the fork.
    const std::string directory = run.workingDirectory.string();
    // Created before the fork so that outputSoFar can read them even before the child has opened
    // them.
    capture_.write("stdout", "");
    capture_.write("stderr", "");
    const std::string out = (capture_.path() / "stdout").string();
    const std::string err = (capture_.path() / "stderr").string();
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `words`, which must not change or move until execv.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        // Ignored signals and the signal mask both survive exec, so the child resets them and the
        // test process's own settings do not reach the program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Comes after the reset above, so a caller may list SIGPIPE here and have it stay ignored.
        for (const int signal : ignored) ::signal(signal, SIG_IGN);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A failed step ends the child with 127, which wait returns as the status. _exit skips the
        // exit handlers and stream buffers copied from the test process.
        if (outFd < 0 || errFd < 0 || ::dup2(pipeEnds[0], 0) < 0 || ::dup2(outFd, 1) < 0 ||
            ::dup2(errFd, 2) < 0 || ::chdir(directory.c_str()) != 0) {
            ::_exit(127);
        }
        if (addressSpaceLimit != 0) {
            const rlimit limit{addressSpaceLimit, addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        }
        // Exact bytes here, unlike the rounded blocks in runProgram. Going over the limit raises
        // SIGXFSZ, or makes the write fail if that signal is ignored.
        if (run.fileSizeLimit != 0) {
            const rlimit limit{run.fileSizeLimit, run.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    input_ = pipeEnds[1];
    // The pipe stays open afterwards, so a program that reads to the end of its input goes on
    // waiting until closeInput or wait.
    if (!run.input.empty()) writeInput(run.input);
}

// wait sets pid_ to -1, so only a program not yet waited for is killed, then reaped so that no
// zombie is left.
StartedProgram::~StartedProgram() {
    closeInput();
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// write may take only part of the text, so the loop goes on from `done`. False means the write
// failed, for example because the program has gone.
bool StartedProgram::writeInput(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(input_, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

void StartedProgram::closeInput() {
    if (input_ >= 0) ::close(input_);
    // Makes a second call harmless: wait and the destructor both close, and the descriptor number
    // may belong to another file by then.
    input_ = -1;
}

void StartedProgram::signal(int number) const { ::kill(pid_, number); }

// Text the program still holds in its own buffers is not included.
std::string StartedProgram::outputSoFar() const { return readFile(capture_.path() / "stdout"); }

ProgramResult StartedProgram::wait() {
    // Must come before waitpid, or a program reading to the end of its input would never finish.
    closeInput();
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    ProgramResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // No shell stands between, so a program ended by SIGKILL gives signal 9 and status -1.
    result.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    result.out = readFile(capture_.path() / "stdout");
    result.err = readFile(capture_.path() / "stderr");
    return result;
}

fs::path parentmatchProgram() { return PARENTMATCH_EXE; }

}  // namespace parentmatch::testing
