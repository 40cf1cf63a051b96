#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/run_driver.hpp"
#include "support/program_run.hpp"

namespace parentmatch::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string prompt(radiusPrompt);
const std::string done = "\nDONE\n";
const std::vector<std::string> tableNames = {"parents.PAR", "sons.PRO"};
const std::vector<std::string> reportNames = {"Parent.out", "Fam.out", "Famgenotypes.out"};
const std::vector<std::string> tablesAndReports = {"Fam.out", "Famgenotypes.out", "Parent.out",
                                                   "parents.PAR", "sons.PRO"};
const fs::path exampleTables = fs::path(PARENTMATCH_EXAMPLES) / "penaeus_monodon";
// The reports of the shrimp example at radius 2, as the program wrote them
// before it had options.
const fs::path exampleReports = fs::path(PARENTMATCH_TEST_DATA) / "penaeus_monodon_radius2";

ProgramRun runIn(const fs::path& directory, Args arguments, std::string input = "") {
    ProgramRun programRun;
    programRun.workingDirectory = directory;
    programRun.arguments = std::move(arguments);
    programRun.input = std::move(input);
    return programRun;
}

ProgramResult run(const fs::path& directory, Args arguments, std::string input = "") {
    return runProgram(parentmatchProgram(),
                      runIn(directory, std::move(arguments), std::move(input)));
}

void copyExample(const fs::path& directory) {
    for (const std::string& name : tableNames)
        fs::copy_file(exampleTables / name, directory / name);
}

std::vector<std::string> entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expectExampleReports(const fs::path& directory) {
    for (const std::string& name : reportNames) {
        EXPECT_EQ(readFile(exampleReports / name), readFile(directory / name)) << name;
    }
}

void expectSameReports(const fs::path& expected, const fs::path& actual) {
    for (const std::string& name : reportNames) {
        EXPECT_EQ(readFile(expected / name), readFile(actual / name)) << name;
    }
}

// Sons drawn from random mother-father pairs, one allele from each, so that
// many families form; 640 sons make ten blocks for the threads to share.
void writeGeneratedTables(const ScratchDirectory& directory) {
    constexpr int loci = 8;
    constexpr int mothers = 30;
    constexpr int fathers = 30;
    constexpr int sons = 640;
    std::uint32_t state = 20261222;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % range);
    };
    std::vector<std::vector<int>> parents(mothers + fathers);
    std::string parentsText;
    for (int p = 0; p < mothers + fathers; ++p) {
        for (int a = 0; a < 2 * loci; ++a) {
            parents[p].push_back(100 + 2 * next(12));
            parentsText += std::to_string(parents[p].back()) + ' ';
        }
        parentsText += std::to_string(p < mothers ? p + 1 : 2000 + p - mothers) + '\n';
    }
    std::string sonsText;
    for (int s = 0; s < sons; ++s) {
        const std::vector<int>& mother = parents[next(mothers)];
        const std::vector<int>& father = parents[mothers + next(fathers)];
        for (int l = 0; l < loci; ++l) {
            sonsText += std::to_string(mother[2 * l + next(2)]) + ' ' +
                        std::to_string(father[2 * l + next(2)]) + (l + 1 < loci ? " " : "\n");
        }
    }
    directory.write("parents.PAR", parentsText);
    directory.write("sons.PRO", sonsText);
}

TEST(DefaultRun, IsUnchangedByteForByte) {
    const ScratchDirectory directory;
    copyExample(directory.path());
    const ProgramResult result = run(directory.path(), {}, "2\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(tablesAndReports, directory.entries());
    expectExampleReports(directory.path());
}

struct OptionCase {
    const char* name;
    Args arguments;
    std::string input;
    std::string out;
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class OptionRun : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionRun, WritesTheSameReportsAsTheDefaultRun) {
    const OptionCase& c = GetParam();
    const ScratchDirectory directory;
    copyExample(directory.path());
    const ProgramResult result = run(directory.path(), c.arguments, c.input);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(c.out, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(tablesAndReports, directory.entries());
    expectExampleReports(directory.path());
}

// A radius option ignores standard input: the typed 9 would change the reports.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionRun,
    ::testing::Values(OptionCase{"RadiusShort", {"-r", "2"}, "", done},
                      OptionCase{"RadiusJoined", {"-r2"}, "9\n", done},
                      OptionCase{"RadiusLong", {"--radius", "2"}, "9\n", done},
                      OptionCase{"RadiusLongEquals", {"--radius=2"}, "9\n", done},
                      OptionCase{"LastRadiusCounts", {"-r", "9", "-r", "+2"}, "", done},
                      OptionCase{"OneThreadStillPrompts", {"-j", "1"}, "2\n", prompt + done},
                      OptionCase{"ThreadsLong", {"--threads=3"}, "2\n", prompt + done},
                      OptionCase{"NoProgress", {"--no-progress", "-r", "2"}, "", done},
                      OptionCase{"CurrentDirectory", {"-C", ".", "-r", "2"}, "", done},
                      OptionCase{"EndOfOptions", {"-j", "2", "--"}, "2\n", prompt + done}),
    [](const auto& info) { return std::string(info.param.name); });

class RadiusOption : public ::testing::TestWithParam<const char*> {};

TEST_P(RadiusOption, GivesTheReportsOfTheTypedRadius) {
    const ScratchDirectory typed;
    const ScratchDirectory given;
    writeGeneratedTables(typed);
    writeGeneratedTables(given);
    const ProgramResult typedResult = run(typed.path(), {}, std::string(GetParam()) + "\n");
    const ProgramResult givenResult = run(given.path(), {"--radius", GetParam()});
    EXPECT_EQ(prompt + done, typedResult.out);
    EXPECT_EQ(done, givenResult.out);
    EXPECT_EQ(0, givenResult.status);
    expectSameReports(typed.path(), given.path());
}

INSTANTIATE_TEST_SUITE_P(Radii, RadiusOption,
                         ::testing::Values("-3", "0", "4", "-2147483648", "2147483647"));

TEST(DirectoryOption, ReadsAndWritesInTheDirectoryReachedStepByStep) {
    const ScratchDirectory outer;
    const fs::path inner = outer.path() / "a" / "b";
    fs::create_directories(inner);
    copyExample(inner);
    const ProgramResult result = run(outer.path(), {"-C", "a", "--directory=b", "-r", "2"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(done, result.out);
    EXPECT_EQ(std::vector<std::string>{"a"}, outer.entries());
    EXPECT_EQ(tablesAndReports, entries(inner));
    expectExampleReports(inner);
}

TEST(DirectoryOption, MessagesNameTheBareFile) {
    const ScratchDirectory outer;
    fs::create_directory(outer.path() / "data");
    const ProgramResult missingParents = run(outer.path(), {"-C", "data", "-r", "2"});
    EXPECT_EQ(1, missingParents.status);
    EXPECT_EQ("can not find parents.PAR input file\n", missingParents.out);

    fs::copy_file(exampleTables / "parents.PAR", outer.path() / "data" / "parents.PAR");
    const ProgramResult missingSons = run(outer.path(), {"-C", "data"}, "2\n");
    EXPECT_EQ(1, missingSons.status);
    EXPECT_EQ(prompt + "can not find sons.PRO input file\n", missingSons.out);
    EXPECT_EQ(std::vector<std::string>{"parents.PAR"}, entries(outer.path() / "data"));
}

struct UnenterableCase {
    const char* name;
    std::string reason;
    bool locked;  // a directory without permissions, entered as an unprivileged user
};

void PrintTo(const UnenterableCase& c, std::ostream* out) { *out << c.name; }

class UnenterableDirectory : public ::testing::TestWithParam<UnenterableCase> {};

TEST_P(UnenterableDirectory, FailsWithStatusOneAndWritesNothing) {
    const UnenterableCase& c = GetParam();
    const ScratchDirectory directory;
    copyExample(directory.path());
    directory.write("file", "");
    fs::create_directory(directory.path() / "locked");
    fs::permissions(directory.path() / "locked", fs::perms::none);
    ProgramRun programRun = runIn(directory.path(), {"-C", c.name, "-r", "2"});
    if (c.locked && ::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root ignores permissions; no setpriv";
        programRun.unprivileged = true;
    }
    const ProgramResult result = runProgram(parentmatchProgram(), programRun);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(
        "parentmatch: cannot change to directory '" + std::string(c.name) + "': " + c.reason + "\n",
        result.err);
    EXPECT_EQ((std::vector<std::string>{"file", "locked", "parents.PAR", "sons.PRO"}),
              directory.entries());
}

INSTANTIATE_TEST_SUITE_P(Directories, UnenterableDirectory,
                         ::testing::Values(UnenterableCase{"missing", "No such file or directory",
                                                           false},
                                           UnenterableCase{"file", "Not a directory", false},
                                           UnenterableCase{"locked", "Permission denied", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    Args arguments;
    std::string err;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsWithStatusTwoAndOneLineOnStandardError) {
    const UsageCase& c = GetParam();
    const ScratchDirectory directory;
    copyExample(directory.path());
    const ProgramResult result = run(directory.path(), c.arguments, "2\n");
    EXPECT_EQ(2, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ(tableNames, directory.entries());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    ::testing::Values(
        UsageCase{"UnknownOption",
                  {"--verbose"},
                  "parentmatch: unknown option '--verbose'; try 'parentmatch --help'\n"},
        UsageCase{"MissingValue",
                  {"--progress", "-j"},
                  "parentmatch: option '-j' needs a value; try 'parentmatch --help'\n"},
        UsageCase{"BadValue",
                  {"-r", "2x"},
                  "parentmatch: invalid value '2x' for option '-r' (a whole number from "
                  "-2147483648 to 2147483647); try 'parentmatch --help'\n"},
        UsageCase{"NotAnOption",
                  {"-r", "2", "sons.PRO"},
                  "parentmatch: unexpected argument 'sons.PRO'; try 'parentmatch --help'\n"},
        // Written escaped: still one line, and nothing for the terminal to act on.
        UsageCase{"ControlCharactersInTheArgument",
                  {"--x\ny\x1b[2J\t"},
                  "parentmatch: unknown option '--x\\x0ay\\x1b[2J\\x09'; try 'parentmatch --help'\n"},
        UsageCase{"MissingDirectoryAfterBadOption",
                  {"-C", "missing", "-j", "0"},
                  "parentmatch: invalid value '0' for option '-j' (a whole number from 1 to "
                  "2147483647); try 'parentmatch --help'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InformationCase {
    const char* name;
    Args arguments;
    std::string out;
};

void PrintTo(const InformationCase& c, std::ostream* out) { *out << c.name; }

class InformationOption : public ::testing::TestWithParam<InformationCase> {};

TEST_P(InformationOption, PrintsOnStandardOutputAndRunsNothing) {
    const InformationCase& c = GetParam();
    const ScratchDirectory directory;
    copyExample(directory.path());
    const ProgramResult result = run(directory.path(), c.arguments, "2\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(c.out, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(tableNames, directory.entries());
}

INSTANTIATE_TEST_SUITE_P(
    Options, InformationOption,
    ::testing::Values(InformationCase{"HelpShort", {"-h"}, usageText()},
                      InformationCase{"HelpAfterSettings", {"-r", "2", "--help"}, usageText()},
                      InformationCase{
                          "VersionShort", {"-V"}, "parentmatch " PARENTMATCH_VERSION "\n"},
                      InformationCase{"VersionLong",
                                      {"-C", "missing", "--version"},
                                      "parentmatch " PARENTMATCH_VERSION "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadsOption, ReportsAreTheSameForEveryCount) {
    const ScratchDirectory single;
    writeGeneratedTables(single);
    ASSERT_EQ(done, run(single.path(), {"-j", "1", "-r", "2"}).out);
    // The reports hold many families, so a difference in order would show.
    const std::string families = single.read("Fam.out");
    ASSERT_GT(std::count(families.begin(), families.end(), '\n'), 100);
    for (const char* threads : {"2", "4", "64"}) {
        const ScratchDirectory parallel;
        writeGeneratedTables(parallel);
        EXPECT_EQ(done, run(parallel.path(), {"--threads", threads, "-r", "2"}).out);
        expectSameReports(single.path(), parallel.path());
    }
}

// What clears a drawn line of `width` characters.
std::string clearing(std::size_t width) {
    std::string text(width + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    return text;
}

// The end of standard error from its last carriage return but one.
std::string lastClearing(const std::string& err) {
    const std::size_t last = err.size() < 2 ? std::string::npos : err.rfind('\r', err.size() - 2);
    return last == std::string::npos ? "" : err.substr(last);
}

TEST(ProgressOption, WritesOnlyToStandardErrorAndClearsTheLine) {
    const ScratchDirectory quiet;
    const ScratchDirectory shown;
    writeGeneratedTables(quiet);
    writeGeneratedTables(shown);
    ASSERT_EQ(done, run(quiet.path(), {"-r", "2", "--no-progress"}).out);
    const ProgramResult result = run(shown.path(), {"--progress", "-r", "2", "-j", "4"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(done, result.out);
    EXPECT_EQ(0u, result.err.rfind("\rsearched 0 of 640 sons (0%)", 0)) << result.err;
    const std::string clear = lastClearing(result.err);
    ASSERT_GE(clear.size(), 2u) << result.err;
    EXPECT_EQ(clearing(clear.size() - 2), clear);
    EXPECT_EQ(tablesAndReports, shown.entries());
    expectSameReports(quiet.path(), shown.path());
}

TEST(ProgressOption, IsClearedBeforeAFatalErrorIsReported) {
    const ScratchDirectory directory;
    directory.write("parents.PAR", "150 152 1\n150 152 2001\n");
    directory.write("sons.PRO", "150 152\n150 152 154 156\n");
    const ProgramResult result = run(directory.path(), {"--progress", "-r", "2"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("WRONG NUMBER OF COLUMNS IN SONS FILE\n", result.out);
    const std::string line = "searched 0 of 2 sons (0%)";
    EXPECT_EQ(0u, result.err.rfind("\r" + line + clearing(line.size()), 0)) << result.err;
    EXPECT_EQ(tableNames, directory.entries());
}

std::string shellQuoted(const fs::path& path) {
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

TEST(Install, PutsTheProgramInBinAndTheManualInShareMan) {
    const ScratchDirectory prefix;
    const std::string command = shellQuoted(PARENTMATCH_CMAKE) + " --install " +
                                shellQuoted(PARENTMATCH_BUILD_DIR) + " --prefix " +
                                shellQuoted(prefix.path()) + " > /dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    const ScratchDirectory directory;
    const ProgramResult result =
        runProgram(prefix.path() / "bin" / "parentmatch", runIn(directory.path(), {"--version"}));
    EXPECT_EQ("parentmatch " PARENTMATCH_VERSION "\n", result.out);
    EXPECT_EQ(readFile(fs::path(PARENTMATCH_SOURCE_DIR) / "man" / "parentmatch.1"),
              readFile(prefix.path() / "share" / "man" / "man1" / "parentmatch.1"));
}

// Help and version that never reached the user fail as a run's closing word
// does: with status 1 and a line that says why.
TEST(InformationOption, ThatCannotBeWrittenIsAFailureThatSaysSo) {
    for (const char* option : {"--help", "--version"}) {
        const ScratchDirectory capture;
        std::string command = shellQuoted(parentmatchProgram());
        command += ' ';
        command += option;
        command += " > /dev/full 2> ";
        command += shellQuoted(capture.path() / "stderr");
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << option;
        EXPECT_EQ(1, WEXITSTATUS(raw)) << option;
        EXPECT_EQ("parentmatch: cannot write to standard output\n", capture.read("stderr"))
            << option;
    }
}

// Each option of the usage text heads an item of its own in the manual page
// (a tagged paragraph), not a line run into the paragraph before.
TEST(ManualPage, GivesEveryOptionOfTheUsageTextAnItem) {
    const std::string manual = readFile(fs::path(PARENTMATCH_SOURCE_DIR) / "man" / "parentmatch.1");
    std::vector<std::string> itemTags;
    for (std::size_t at = manual.find(".TP\n"); at != std::string::npos;
         at = manual.find(".TP\n", at + 1)) {
        const std::size_t tag = at + 4;
        itemTags.push_back(manual.substr(tag, manual.find('\n', tag) - tag));
    }
    const std::string usage = usageText();
    for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at)) {
        const std::size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        std::string escaped;
        for (const char c : usage.substr(at, end - at))
            escaped += c == '-' ? "\\-" : std::string(1, c);
        const bool tagged =
            std::any_of(itemTags.begin(), itemTags.end(), [&](const std::string& tag) {
                const std::size_t found = tag.find(escaped);
                return found != std::string::npos &&
                       (found + escaped.size() == tag.size() || tag[found + escaped.size()] == ' ');
            });
        EXPECT_TRUE(tagged) << usage.substr(at, end - at);
        at = end;
    }
}

}  // namespace
}  // namespace parentmatch::testing
