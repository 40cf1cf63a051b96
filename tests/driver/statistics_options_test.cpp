#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string done = "\nDONE\n";
const fs::path exampleTables = fs::path(PARENTMATCH_EXAMPLES) / "penaeus_monodon";
const fs::path exampleReports = fs::path(PARENTMATCH_TEST_DATA) / "penaeus_monodon_radius2";
const char* const reportNames[] = {"Parent.out", "Fam.out", "Famgenotypes.out"};

ProgramResult runWith(const ScratchDirectory& directory, Args arguments) {
    ProgramRun request;
    request.workingDirectory = directory.path();
    request.arguments = std::move(arguments);
    request.input = "2\n";
    return runProgram(parentmatchProgram(), request);
}

std::vector<std::string> withTablesAndReports(std::vector<std::string> names) {
    for (const char* name :
         {"parents.PAR", "sons.PRO", "Parent.out", "Fam.out", "Famgenotypes.out"}) {
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(StatisticsOptions, WriteTheirFilesBesideUnchangedReports) {
    const ScratchDirectory directory;
    copyLegacyTables(directory, exampleTables);
    const ProgramResult result =
        runWith(directory, {"-r", "2", "--markers", "markers.tsv", "--summary=summary.json",
                            "--report", "report.html"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(done, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(withTablesAndReports({"markers.tsv", "report.html", "summary.json"}),
              directory.entries());
    for (const char* name : reportNames) {
        EXPECT_EQ(readFile(exampleReports / name), directory.read(name)) << name;
    }
    const std::string markers = directory.read("markers.tsv");
    EXPECT_EQ(0u, markers.rfind("locus\ttyped\talleles\tHo\tHe\tPIC\tnull_freq\t", 0));
    EXPECT_EQ(9u, lineCount(markers));  // header, 7 loci, combined
    EXPECT_NE(std::string::npos, markers.find("\nL6\t23\t10\t"));
    EXPECT_NE(std::string::npos, directory.read("summary.json").find("\"assignment_power\": 0.99"));
    EXPECT_NE(std::string::npos, directory.read("report.html").find("</html>"));
}

TEST(StatisticsOptions, MarkersAloneAfterThePrompt) {
    const ScratchDirectory directory;
    copyLegacyTables(directory, exampleTables);
    const ProgramResult result = runWith(directory, {"--markers", "m.tsv"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("Input the radius value (0, 2, 4, 6,8 ...): " + done, result.out);
    EXPECT_EQ(withTablesAndReports({"m.tsv"}), directory.entries());
}

// The summary and the report show the run's decision, and the sweep when
// asked for; the marker table then has mismatch rates.
TEST(StatisticsOptions, SummaryAndReportShowTheDecisionAndTheSweep) {
    const ScratchDirectory directory;
    copyLegacyTables(directory, exampleTables);
    const ProgramResult result =
        runWith(directory, {"-r", "2", "--markers", "m.tsv", "--summary", "s.json", "--report",
                            "r.html", "--sweep", "1..3"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(done, result.out);
    const std::string summary = directory.read("s.json");
    EXPECT_NE(std::string::npos, summary.find("\"decision\": {")) << summary;
    EXPECT_NE(std::string::npos, summary.find("\"assigned\": 59")) << summary;
    for (const char* radius : {"{\"radius\": 1,", "{\"radius\": 2,", "{\"radius\": 3,"}) {
        EXPECT_NE(std::string::npos, summary.find(radius)) << radius;
    }
    EXPECT_EQ(std::string::npos, summary.find("{\"radius\": 4,"));
    const std::string report = directory.read("r.html");
    EXPECT_NE(std::string::npos, report.find("Radius sweep"));
    EXPECT_NE(std::string::npos, report.find("Best and second-best pair score"));
    // Son 15 mismatches his mother at L6 within 2 bp: 1 of the 49 trios typed there.
    EXPECT_NE(std::string::npos, directory.read("m.tsv").find("\t0.7943\t0.0204\n"));
}

struct RejectedNames {
    const char* name;
    Args arguments;
    std::string err;
};

void PrintTo(const RejectedNames& c, std::ostream* out) { *out << c.name; }

class StatisticsNames : public ::testing::TestWithParam<RejectedNames> {};

// Checked before the prompt, so nothing is read or written.
TEST_P(StatisticsNames, AreRejectedBeforeTheRun) {
    const RejectedNames& c = GetParam();
    const ScratchDirectory directory;
    copyLegacyTables(directory, exampleTables);
    const ProgramResult result = runWith(directory, c.arguments);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("parentmatch: " + c.err + "\n", result.err);
    EXPECT_EQ((std::vector<std::string>{"parents.PAR", "sons.PRO"}), directory.entries());
}

INSTANTIATE_TEST_SUITE_P(
    Names, StatisticsNames,
    ::testing::Values(
        RejectedNames{"OverAnInput",
                      {"--markers", "./sons.PRO"},
                      "--markers names an input file; choose another name"},
        RejectedNames{"OverAReport",
                      {"--report", "Fam.out"},
                      "--report names a file the run writes itself (Fam.out); choose another name"},
        RejectedNames{"TwiceTheSameFile",
                      {"--markers", "out", "--summary", "./out"},
                      "--summary and --markers name the same file"},
        RejectedNames{"TwiceTheSameFileInADirectoryThatIsMissing",
                      {"--markers", "none/out", "--summary", "none/out"},
                      "--summary and --markers name the same file"},
        RejectedNames{"OverThePedigree",
                      {"--pedigree", "p.tsv", "--summary", "p.tsv"},
                      "--summary and --pedigree name the same file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sweep shows only in the summary or the report: without them the command
// line itself is wrong, as for any option that needs another.
TEST(StatisticsOptions, SweepWithNothingToShowItIsAUsageError) {
    const Args without[] = {{"--sweep", "0..4"},
                            {"--sweep", "0..4", "--markers", "m.tsv"},
                            {"--sweep=0..4", "--pedigree", "p.tsv"}};
    for (const Args& arguments : without) {
        const ScratchDirectory directory;
        copyLegacyTables(directory, exampleTables);
        const ProgramResult result = runWith(directory, arguments);
        EXPECT_EQ(2, result.status) << arguments.back();
        EXPECT_EQ("", result.out);
        EXPECT_EQ(
            "parentmatch: option '--sweep' needs '--summary' or '--report' to show it; try "
            "'parentmatch --help'\n",
            result.err);
        EXPECT_EQ((std::vector<std::string>{"parents.PAR", "sons.PRO"}), directory.entries());
    }
}

TEST(StatisticsOptions, NamedInputFilesAreInputsToo) {
    const ScratchDirectory directory;
    for (const char* name : {"parents.csv", "offspring.csv"}) {
        directory.write(name, readFile(exampleTables / name));
    }
    const ProgramResult result =
        runWith(directory, {"--parents", "parents.csv", "--offspring", "offspring.csv", "-r", "2",
                            "--markers", "offspring.csv"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("parentmatch: --markers names an input file; choose another name\n", result.err);
    EXPECT_EQ(readFile(exampleTables / "offspring.csv"), directory.read("offspring.csv"));
}

// A file named by an option that is a device or a FIFO, or a link to one (as
// /dev/null and /dev/stdout are), is refused before the run: putting the set
// in place would replace it with a regular file.
TEST(StatisticsOptions, ADeviceOrFifoNamedAsAnOutputIsRefusedAndLeftAlone) {
    const ScratchDirectory directory;
    copyLegacyTables(directory, exampleTables);
    ASSERT_EQ(0, ::mkfifo((directory.path() / "fifo").c_str(), 0644));
    fs::create_symlink("fifo", directory.path() / "link");
    std::vector<std::pair<Args, std::string>> cases = {{{"--summary", "fifo"}, "--summary fifo"},
                                                       {{"--pedigree=link"}, "--pedigree link"}};
    // A device of its own in the scratch directory, where only root may make one.
    if (::mknod((directory.path() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        cases.push_back({{"--markers", "null"}, "--markers null"});
    }
    for (const auto& [arguments, named] : cases) {
        Args withRadius = arguments;
        withRadius.insert(withRadius.end(), {"-r", "2"});
        const ProgramResult result = runWith(directory, withRadius);
        EXPECT_EQ(1, result.status) << named;
        EXPECT_EQ("", result.out) << named;
        EXPECT_EQ("parentmatch: " + named +
                      " is not a regular file (a device, FIFO or socket); name a regular file\n",
                  result.err);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(directory.path() / "fifo")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(directory.path() / "link")));
    if (directory.exists("null")) {
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(directory.path() / "null")));
    }
    EXPECT_FALSE(directory.exists("Parent.out"));
}

// The files are one set with the reports: when one cannot be written, none
// is replaced and no temporary is left.
TEST(StatisticsOptions, AFileThatCannotBeWrittenLeavesNoneOfTheSet) {
    const ScratchDirectory directory;
    copyLegacyTables(directory, exampleTables);
    const ProgramResult result = runWith(
        directory, {"-r", "2", "--markers", "markers.tsv", "--report", "missing/report.html"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("can not write missing/report.html output file\n", result.out);
    EXPECT_EQ((std::vector<std::string>{"parents.PAR", "sons.PRO"}), directory.entries());
}

}  // namespace
}  // namespace parentmatch::testing
