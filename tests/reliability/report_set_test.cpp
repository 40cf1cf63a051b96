// Runs the program where links, obstacles, a full disk, signals, a second run,
// a memory limit or endless input stand in the way of its reports, end to end,
// and checks that the reports are one whole set from one run or the old set
// untouched, that no input is written, and that no temporary is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ScratchDirectory;

const std::string prompt = "Input the radius value (0, 2, 4, 6,8 ...): ";
const std::string done = prompt + "\nDONE\n";
const std::string rule(65, '-');
const std::vector<std::string> reportNames = {"Parent.out", "Fam.out", "Famgenotypes.out"};

// One mother, one father, one son: one family at any radius of 0 or more.
const std::string smallParents = "100 104 1001\n104 108 2001\n";
const std::string smallSons = "100 108\n";

std::map<std::string, std::string> oneFamily(const std::string& radius,
                                             const std::string& matchWord) {
    return {{"Parent.out", "Radius = " + radius + "\n\nSONS\t\tMOTHERS\t\t\t\tFATHERS\t\n" + rule +
                               "\n\n1\t\t1001(" + matchWord + ")\t\t2001(" + matchWord + ")\n" +
                               rule + "\n"},
            {"Fam.out", "1 sons with assigned family (R =" + radius +
                            "):\n\nSON\t\tMOTHER\tFATHER\n" + rule + "\n1\t\t1001\t\t2001\n"},
            {"Famgenotypes.out", "\nOFFSPRING 1   \t100 108 \n" + std::string(27, '_') +
                                     "\nMother 1001\t\t100 104 \nFather 2001\t\t104 108 \n\n"}};
}

// 300 mothers and 300 fathers who all match all 40 sons: some 400 MB of reports.
std::string largeParents() {
    std::string text;
    for (int id = 1001; id <= 1300; ++id)
        text += "100 104 100 104 100 104 " + std::to_string(id) + "\n";
    for (int id = 2001; id <= 2300; ++id)
        text += "100 104 100 104 100 104 " + std::to_string(id) + "\n";
    return text;
}

std::string largeSons() {
    std::string text;
    for (int son = 0; son < 40; ++son) text += "100 104 100 104 100 104\n";
    return text;
}

enum class Tables { Small, Large };

// How the program is run.
enum class Run {
    Plain,                 // radius from standard input
    OnFullDisk,            // in a small file system of its own
    Signal,                // the signal is sent once the first temporary exists
    WhileAnotherRunWaits,  // a first run holds the directory, waiting for its radius
    MemoryLimited,         // under a small address-space limit
    FileSizeLimited,       // under a file-size limit smaller than each report
    EndlessRadius,         // digits without end on standard input
};

// What the reports are after the run.
enum class Reports { NewSet, OldSet };

struct ReportSetCase {
    const char* name;
    Tables tables;
    // Puts whatever stands in the way into the directory (and `elsewhere`).
    std::function<void(const fs::path& directory, const fs::path& elsewhere)> arrange;
    Run run;
    int signal;
    int status;
    std::string out;
    std::string errPart;  // a part of standard error
    Reports reports;
};

void PrintTo(const ReportSetCase& c, std::ostream* out) { *out << c.name; }

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
}

void oldReports(const fs::path& directory) {
    for (const std::string& name : reportNames) writeFile(directory / name, "old " + name + "\n");
}

void link(const std::string& name, const std::string& target, const fs::path& directory) {
    fs::create_symlink(target, directory / name);
}

std::string cannotWrite(const std::vector<std::string>& names) {
    std::string out = prompt;
    for (const std::string& name : names) out += "can not write " + name + " output file\n";
    return out;
}

const auto nothing = [](const fs::path&, const fs::path&) {};

const ReportSetCase cases[] = {
    // A link, a device or a FIFO at a report name is replaced, never written through.
    {"SymbolicLinkToInputAtParentReport", Tables::Small,
     [](const fs::path& d, const fs::path&) { link("Parent.out", "parents.PAR", d); }, Run::Plain,
     0, 0, done, "", Reports::NewSet},
    {"SymbolicLinkToInputAtFamilyTable", Tables::Small,
     [](const fs::path& d, const fs::path&) { link("Fam.out", "sons.PRO", d); }, Run::Plain, 0, 0,
     done, "", Reports::NewSet},
    {"HardLinkToInputAtFamilyGenotypes", Tables::Small,
     [](const fs::path& d, const fs::path&) {
         fs::create_hard_link(d / "parents.PAR", d / "Famgenotypes.out");
     },
     Run::Plain, 0, 0, done, "", Reports::NewSet},
    {"HardLinkToInputAtParentReport", Tables::Small,
     [](const fs::path& d, const fs::path&) {
         fs::create_hard_link(d / "sons.PRO", d / "Parent.out");
     },
     Run::Plain, 0, 0, done, "", Reports::NewSet},
    {"SymbolicLinkToReportAtFamilyGenotypes", Tables::Small,
     [](const fs::path& d, const fs::path&) {
         oldReports(d);
         fs::remove(d / "Famgenotypes.out");
         link("Famgenotypes.out", "Fam.out", d);
     },
     Run::Plain, 0, 0, done, "", Reports::NewSet},
    {"SymbolicLinkOutOfTheDirectory", Tables::Small,
     [](const fs::path& d, const fs::path& elsewhere) {
         writeFile(elsewhere / "yours.txt", "a file of yours\n");
         link("Fam.out", (elsewhere / "yours.txt").string(), d);
     },
     Run::Plain, 0, 0, done, "", Reports::NewSet},
    {"DanglingLinkAtFamilyTable", Tables::Small,
     [](const fs::path& d, const fs::path& elsewhere) {
         link("Fam.out", (elsewhere / "never-made.txt").string(), d);
     },
     Run::Plain, 0, 0, done, "", Reports::NewSet},
    {"DeviceAtParentReport", Tables::Small,
     [](const fs::path& d, const fs::path&) { link("Parent.out", "/dev/full", d); }, Run::Plain, 0,
     0, done, "", Reports::NewSet},
    {"FifoAtParentReport", Tables::Small,
     [](const fs::path& d, const fs::path&) { ::mkfifo((d / "Parent.out").c_str(), 0644); },
     Run::Plain, 0, 0, done, "", Reports::NewSet},

    // Whatever fails, the old set stays whole.
    {"DirectoryInTheWay", Tables::Small,
     [](const fs::path& d, const fs::path&) {
         oldReports(d);
         fs::remove(d / "Fam.out");
         fs::create_directory(d / "Fam.out");
     },
     Run::Plain, 0, 1, cannotWrite({"Fam.out"}), "Fam.out: Is a directory", Reports::OldSet},
    {"FullDisk", Tables::Large, [](const fs::path& d, const fs::path&) { oldReports(d); },
     Run::OnFullDisk, 0, 1, cannotWrite(reportNames), "No space left on device", Reports::OldSet},
    {"Interrupt", Tables::Large, [](const fs::path& d, const fs::path&) { oldReports(d); },
     Run::Signal, SIGINT, 128 + SIGINT, prompt, "", Reports::OldSet},
    {"Terminate", Tables::Large, [](const fs::path& d, const fs::path&) { oldReports(d); },
     Run::Signal, SIGTERM, 128 + SIGTERM, prompt, "", Reports::OldSet},
    {"HangUp", Tables::Large, [](const fs::path& d, const fs::path&) { oldReports(d); },
     Run::Signal, SIGHUP, 128 + SIGHUP, prompt, "", Reports::OldSet},
    {"OutOfMemory", Tables::Large, [](const fs::path& d, const fs::path&) { oldReports(d); },
     Run::MemoryLimited, 0, 1, prompt, "parentmatch: out of memory\n", Reports::OldSet},
    // A limit the run exceeds is a failed write, not a signal that ends it.
    {"FileSizeLimit", Tables::Large, [](const fs::path& d, const fs::path&) { oldReports(d); },
     Run::FileSizeLimited, 0, 1, cannotWrite(reportNames), "File too large", Reports::OldSet},

    // The second of two runs at once reads and writes nothing; the first
    // leaves its whole set.
    {"TwoRunsAtOnce", Tables::Small, [](const fs::path& d, const fs::path&) { oldReports(d); },
     Run::WhileAnotherRunWaits, 0, 1, "", "another run is writing reports in", Reports::NewSet},
    // The radius is read from the first 4 KiB: 4096 nines, clamped.
    {"EndlessRadius", Tables::Small, nothing, Run::EndlessRadius, 0, 0, done, "", Reports::NewSet},
};

// What stands in a directory: regular files by content, links by target.
struct Snapshot {
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> links;
    std::vector<std::string> others;  // directories, FIFOs
};

Snapshot snapshot(const fs::path& directory) {
    Snapshot shot;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            shot.links[name] = fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            shot.files[name] = testing::readFile(entry.path());
        } else {
            shot.others.push_back(name);
        }
    }
    return shot;
}

bool isReport(const std::string& name) {
    return std::find(reportNames.begin(), reportNames.end(), name) != reportNames.end();
}

std::vector<std::string> names(const Snapshot& shot) {
    std::vector<std::string> all;
    for (const auto& [name, content] : shot.files) all.push_back(name);
    for (const auto& [name, target] : shot.links) all.push_back(name);
    all.insert(all.end(), shot.others.begin(), shot.others.end());
    std::sort(all.begin(), all.end());
    return all;
}

bool anyTemporary(const fs::path& directory) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().filename().string().starts_with(".parentmatch-")) return true;
    }
    return false;
}

// Mounts a file system of 256 KiB at `at`; false where the test may not.
bool mountSmallDisk(const fs::path& at) {
    fs::create_directory(at);
    return ::geteuid() == 0 &&
           ::mount("parentmatch-test", at.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
}

ProgramResult startAndSignal(const testing::ProgramRun& request, int signal,
                             std::vector<int> ignored = {}) {
    testing::StartedProgram program(testing::parentmatchProgram(), request, 0, std::move(ignored));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!anyTemporary(request.workingDirectory) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    program.signal(signal);
    return program.wait();
}

class ReportSet : public ::testing::TestWithParam<ReportSetCase> {};

TEST_P(ReportSet, LeavesOneWholeSetAndNoTemporary) {
    const ReportSetCase& c = GetParam();
#ifdef PARENTMATCH_SANITIZED
    if (c.run == Run::MemoryLimited) GTEST_SKIP() << "the sanitizers need more address space";
#endif
    const ScratchDirectory scratch;
    const ScratchDirectory elsewhere;
    fs::path directory = scratch.path();
    struct Unmount {
        fs::path at;
        ~Unmount() {
            if (!at.empty()) ::umount(at.c_str());
        }
    } unmount;
    if (c.run == Run::OnFullDisk) {
        directory = scratch.path() / "disk";
        if (!mountSmallDisk(directory)) GTEST_SKIP() << "cannot mount a small file system here";
        unmount.at = directory;
    }
    const std::string parents = c.tables == Tables::Small ? smallParents : largeParents();
    const std::string sons = c.tables == Tables::Small ? smallSons : largeSons();
    writeFile(directory / "parents.PAR", parents);
    writeFile(directory / "sons.PRO", sons);
    c.arrange(directory, elsewhere.path());
    const Snapshot before = snapshot(directory);
    const Snapshot outsideBefore = snapshot(elsewhere.path());

    testing::ProgramRun request;
    request.workingDirectory = directory;
    request.input = c.tables == Tables::Small ? "0\n" : "8\n";
    ProgramResult result;
    ProgramResult firstRun;
    std::size_t radiusBytesWritten = 0;
    switch (c.run) {
        case Run::Plain:
        case Run::OnFullDisk:
            result = testing::runProgram(testing::parentmatchProgram(), request);
            break;
        case Run::Signal:
            result = startAndSignal(request, c.signal);
            break;
        case Run::FileSizeLimited: {
            request.fileSizeLimit = 64 << 10;
            testing::StartedProgram program(testing::parentmatchProgram(), request);
            result = program.wait();
            break;
        }
        case Run::MemoryLimited: {
            // Four threads whatever the cores: on one the run fits the limit.
            request.arguments = {"--threads", "4"};
            testing::StartedProgram program(testing::parentmatchProgram(), request,
                                            std::uint64_t{36} << 20);
            result = program.wait();
            break;
        }
        case Run::WhileAnotherRunWaits: {
            testing::ProgramRun waiting = request;
            waiting.input.clear();
            testing::StartedProgram first(testing::parentmatchProgram(), waiting);
            // The prompt shows once the first run holds the directory.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (first.outputSoFar() != prompt && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            result = testing::runProgram(testing::parentmatchProgram(), request);
            first.writeInput("0\n");
            firstRun = first.wait();
            break;
        }
        case Run::EndlessRadius: {
            request.input.clear();
            testing::StartedProgram program(testing::parentmatchProgram(), request);
            const std::string nines(1 << 16, '9');
            // Bounded, so that a program that reads on for ever still ends the test.
            while (radiusBytesWritten < (std::size_t{64} << 20) && program.writeInput(nines)) {
                radiusBytesWritten += nines.size();
            }
            result = program.wait();
            break;
        }
    }

    EXPECT_EQ(c.status, result.status) << result.err;
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(c.out, result.out);
    if (c.errPart.empty()) {
        EXPECT_EQ("", result.err);
    } else {
        EXPECT_NE(std::string::npos, result.err.find(c.errPart)) << result.err;
    }
    if (c.run == Run::WhileAnotherRunWaits) {
        EXPECT_EQ(0, firstRun.status) << firstRun.err;
        EXPECT_EQ(prompt + "\nDONE\n", firstRun.out);
    }
    if (c.run == Run::EndlessRadius) {
        EXPECT_LT(radiusBytesWritten, std::size_t{64} << 20) << "the radius was read on and on";
    }

    const Snapshot after = snapshot(directory);
    std::vector<std::string> expectedNames = names(before);
    if (c.reports == Reports::NewSet) {
        for (const std::string& name : reportNames) expectedNames.push_back(name);
        std::sort(expectedNames.begin(), expectedNames.end());
        expectedNames.erase(std::unique(expectedNames.begin(), expectedNames.end()),
                            expectedNames.end());
        const auto expected = c.run == Run::EndlessRadius ? oneFamily("2147483647", "I-TOTAL MATCH")
                                                          : oneFamily("0", "S-TOTAL MATCH");
        for (const auto& [name, content] : expected) {
            ASSERT_EQ(1u, after.files.count(name)) << name << " is no regular file";
            EXPECT_EQ(content, after.files.at(name)) << name;
        }
    }
    EXPECT_EQ(expectedNames, names(after)) << "the files left";
    // Everything else, inputs and old reports included, is as it was.
    for (const auto& [name, content] : before.files) {
        if (c.reports == Reports::NewSet && isReport(name)) continue;
        ASSERT_EQ(1u, after.files.count(name)) << name;
        EXPECT_TRUE(content == after.files.at(name)) << name << " was written";
    }
    for (const auto& [name, target] : before.links) {
        if (c.reports == Reports::NewSet && isReport(name)) continue;
        EXPECT_EQ(target, after.links.at(name)) << name;
    }
    const Snapshot outsideAfter = snapshot(elsewhere.path());
    EXPECT_EQ(outsideBefore.files, outsideAfter.files) << "a file outside was written";
    EXPECT_EQ(names(outsideBefore), names(outsideAfter)) << "a file outside was made";
}

INSTANTIATE_TEST_SUITE_P(Situations, ReportSet, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Under nohup (the hang-up ignored from the start) a hang-up changes nothing:
// the run ends as one that got none.
TEST(IgnoredSignal, LeavesTheRunToFinish) {
    const ScratchDirectory plain;
    const ScratchDirectory hungUp;
    for (const ScratchDirectory* d : {&plain, &hungUp}) {
        writeFile(d->path() / "parents.PAR", largeParents());
        writeFile(d->path() / "sons.PRO", largeSons());
    }
    testing::ProgramRun request;
    request.input = "8\n";
    request.workingDirectory = plain.path();
    ASSERT_EQ(0, testing::runProgram(testing::parentmatchProgram(), request).status);
    request.workingDirectory = hungUp.path();
    const ProgramResult result = startAndSignal(request, SIGHUP, {SIGHUP});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(prompt + "\nDONE\n", result.out);
    EXPECT_EQ(plain.entries(), hungUp.entries());
    for (const std::string& name : reportNames) {
        EXPECT_TRUE(plain.read(name) == hungUp.read(name)) << name;
    }
}

// The lock leaves nothing behind and is the directory's own: a run that
// finds it held by anyone ends at once without reading.
TEST(DirectoryLock, HeldByAnotherProcessStopsTheRunBeforeItReads) {
    const ScratchDirectory scratch;
    writeFile(scratch.path() / "parents.PAR", smallParents);
    writeFile(scratch.path() / "sons.PRO", smallSons);
    const int fd = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_LE(0, fd);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX));
    testing::ProgramRun request;
    request.workingDirectory = scratch.path();
    request.input = "0\n";
    const ProgramResult result = testing::runProgram(testing::parentmatchProgram(), request);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("parentmatch: another run is writing reports in " + scratch.path().string() +
                  "; this run read and wrote nothing\n",
              result.err);
    EXPECT_EQ((std::vector<std::string>{"parents.PAR", "sons.PRO"}), scratch.entries());
    ::close(fd);
}

// A report that cannot be put in place once others are: those are taken back,
// so the old set stands whole (or, where there was none, nothing new does).
TEST(FailedRename, TakesBackTheReportsAlreadyInPlace) {
#ifdef PARENTMATCH_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime must come first, before a preloaded library";
#endif
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        bool oldSet;
        std::vector<std::string> failed;  // the outputs said to have failed
    };
    const Case cases[] = {
        {"FamilyTable", "PARENTMATCH_FAIL_RENAME", "Fam.out", true, {"Fam.out"}},
        {"Pedigree", "PARENTMATCH_FAIL_RENAME", "ped.tsv", true, {"ped.tsv"}},
        {"FamilyTableWithoutOldSet", "PARENTMATCH_FAIL_RENAME", "Fam.out", false, {"Fam.out"}},
        {"DirectorySync",
         "PARENTMATCH_FAIL_DIRECTORY_SYNC",
         "1",
         true,
         {"Parent.out", "Fam.out", "Famgenotypes.out", "ped.tsv"}},
    };
    const std::vector<std::string> outputs = {"Parent.out", "Fam.out", "Famgenotypes.out",
                                              "ped.tsv"};
    for (const Case& c : cases) {
        const ScratchDirectory scratch;
        writeFile(scratch.path() / "parents.PAR", smallParents);
        writeFile(scratch.path() / "sons.PRO", smallSons);
        if (c.oldSet) {
            for (const std::string& name : outputs) writeFile(scratch.path() / name, "old " + name);
        }
        const std::vector<std::string> before = scratch.entries();
        testing::ProgramRun request;
        request.input = "0\n";
        request.workingDirectory = scratch.path();
        request.arguments = {"--pedigree", "ped.tsv"};
        ::setenv(c.variable, c.value, 1);
        ::setenv("LD_PRELOAD", PARENTMATCH_RENAME_FAILURE_SHIM, 1);
        const ProgramResult result = testing::runProgram(testing::parentmatchProgram(), request);
        ::unsetenv("LD_PRELOAD");
        ::unsetenv(c.variable);
        std::string out = prompt;
        std::string err;
        for (const std::string& name : c.failed) {
            out += "can not write " + name + " output file\n";
            err += "parentmatch: " + name + ": Input/output error\n";
        }
        EXPECT_EQ(1, result.status) << c.name;
        EXPECT_EQ(out, result.out) << c.name;
        EXPECT_EQ(err, result.err) << c.name;
        EXPECT_EQ(before, scratch.entries()) << c.name;
        if (c.oldSet) {
            for (const std::string& name : outputs) {
                EXPECT_EQ("old " + name, scratch.read(name)) << c.name << ": " << name;
            }
        }
    }
}

}  // namespace
}  // namespace parentmatch
