#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch {
namespace {

namespace fs = std::filesystem;
using testing::copyLegacyTables;
using testing::parentmatchProgram;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgram;
using testing::ScratchDirectory;

const std::string prompt = "Input the radius value (0, 2, 4, 6,8 ...): ";
const std::string done = "\nDONE\n";
const std::string conversionMessage =
    "There was a problem reading the input file. Check it is a plain text file and there are "
    "number instead of text inside.";
const char* const reportNames[] = {"Parent.out", "Fam.out", "Famgenotypes.out"};

const fs::path smallData = fs::path(PARENTMATCH_TEST_DATA) / "small";
const fs::path shrimpData = fs::path(PARENTMATCH_EXAMPLES) / "penaeus_monodon";

ProgramResult run(const ScratchDirectory& directory, const std::string& input = "2\n",
                  bool unprivileged = false) {
    ProgramRun request;
    request.workingDirectory = directory.path();
    request.input = input;
    request.unprivileged = unprivileged;
    return runProgram(parentmatchProgram(), request);
}

std::vector<std::string> withTables(std::vector<std::string> names) {
    names.push_back("parents.PAR");
    names.push_back("sons.PRO");
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProgramTest, SmallDataSetGivesTheCheckedReports) {
    ScratchDirectory directory;
    copyLegacyTables(directory, smallData);
    const ProgramResult result = run(directory);
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(withTables({"Fam.out", "Famgenotypes.out", "Parent.out"}), directory.entries());
    for (const char* name : reportNames) {
        EXPECT_EQ(readFile(smallData / name), directory.read(name)) << name;
    }
}

TEST(ProgramTest, CrLfTablesGiveTheSameReports) {
    ScratchDirectory directory;
    for (const char* table : {"parents.PAR", "sons.PRO"}) {
        std::string crlf;
        for (const char c : readFile(smallData / table)) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        directory.write(table, crlf);
    }
    const ProgramResult result = run(directory);
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ(0, result.status);
    for (const char* name : reportNames) {
        EXPECT_EQ(readFile(smallData / name), directory.read(name)) << name;
    }
}

// The families of Fam.out as (son, mother, father).
std::vector<std::vector<int>> familiesOf(const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    for (int i = 0; i < 4; ++i) std::getline(lines, line);
    std::vector<std::vector<int>> families;
    int son = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const auto gap = line.find("\t\t");
        const auto secondGap = line.find("\t\t", gap + 2);
        std::string label = line.substr(0, gap);
        if (!label.empty() && label.back() == '*') label.pop_back();
        if (!label.empty()) son = std::stoi(label);
        families.push_back({son, std::stoi(line.substr(gap + 2, secondGap - gap - 2)),
                            std::stoi(line.substr(secondGap + 2))});
    }
    return families;
}

TEST(ProgramTest, ShrimpExampleFindsTheKnownParents) {
    ScratchDirectory directory;
    copyLegacyTables(directory, shrimpData);
    const ProgramResult result = run(directory);
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(withTables({"Fam.out", "Famgenotypes.out", "Parent.out"}), directory.entries());
    EXPECT_EQ(0u, directory.read("Parent.out").find("Radius = 2\n\nSONS\t\t"));

    const std::string table = directory.read("Fam.out");
    EXPECT_EQ(0u, table.find("58 sons with assigned family (R =2):\n"));
    std::istringstream truth(readFile(shrimpData / "truth.tsv"));
    std::string line;
    std::getline(truth, line);
    std::vector<std::vector<int>> known;
    while (std::getline(truth, line)) {
        std::istringstream fields(line);
        int son = 0, original = 0, mother = 0, father = 0;
        fields >> son >> original >> mother >> father;
        known.push_back({son, mother, father});
    }
    // At radius 2 every family found is the true one; one son has none.
    const auto families = familiesOf(table);
    ASSERT_EQ(58u, families.size());
    for (const auto& family : families) {
        EXPECT_EQ(known[static_cast<std::size_t>(family[0] - 1)], family);
    }
    EXPECT_NE(std::string::npos, directory.read("Famgenotypes.out").find("\nOFFSPRING 59  \t"));
}

struct FatalCase {
    const char* name;
    const char* parents;  // nullptr: no such file
    const char* sons;     // nullptr: no such file; "/": a directory
    std::string out;
    std::string errPart;
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class ProgramRefuses : public ::testing::TestWithParam<FatalCase> {};

TEST_P(ProgramRefuses, BeforeAnyReportIsOpened) {
    const FatalCase& c = GetParam();
    ScratchDirectory directory;
    std::vector<std::string> present = {"Fam.out"};
    if (c.parents != nullptr) {
        directory.write("parents.PAR", c.parents);
        present.push_back("parents.PAR");
    }
    if (c.sons != nullptr) {
        if (std::string(c.sons) == "/") {
            fs::create_directory(directory.path() / "sons.PRO");
        } else {
            directory.write("sons.PRO", c.sons);
        }
        present.push_back("sons.PRO");
    }
    // A report left by an earlier run is neither emptied nor replaced.
    directory.write("Fam.out", "old report\n");
    std::sort(present.begin(), present.end());

    const ProgramResult result = run(directory);
    EXPECT_EQ(prompt + c.out, result.out);
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find(c.errPart)) << result.err;
    EXPECT_EQ(present, directory.entries());
    EXPECT_EQ("old report\n", directory.read("Fam.out"));
}

const char* const goodParents = "100 104 200 210 1001\n100 104 200 210 2001\n";
const char* const goodSons = "100 104 200 210\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, ProgramRefuses,
    ::testing::Values(
        FatalCase{"NoTablesAtAll", nullptr, nullptr, "can not find parents.PAR input file\n",
                  "parents.PAR"},
        FatalCase{"MissingParents", nullptr, goodSons, "can not find parents.PAR input file\n",
                  "parents.PAR"},
        FatalCase{"MissingSons", goodParents, nullptr, "can not find sons.PRO input file\n",
                  "sons.PRO"},
        FatalCase{"SonsIsADirectory", goodParents, "/", "can not find sons.PRO input file\n",
                  "sons.PRO"},
        FatalCase{"TextInParentsBeforeSonsAreOpened", "100 104 200 210 1001\n# x\nabc 1 2 3 4\n",
                  nullptr, conversionMessage,
                  "parents.PAR:3: value 1: \"abc\" is not an allele size"},
        FatalCase{"ZeroInSons", goodParents, "\n100 104 200 210\n100 0 # why\n", conversionMessage,
                  "sons.PRO:3: value 2: \"0\""},
        FatalCase{"EmptyParents", "# nobody\n", goodSons, "EMPTY PARENTS FILE\n", ""},
        FatalCase{"EmptySons", goodParents, "\n\n", "EMPTY SONS FILE\n", ""},
        FatalCase{"OddSonsRow", goodParents, "100 104 200\n",
                  "WRONG NUMBER OF COLUMNS IN SONS FILE\n", "sons.PRO:1"},
        FatalCase{"ShortSonsRow", goodParents, "100 104 200 210\n\n100 104 200\n",
                  "WRONG NUMBER OF COLUMNS IN SONS FILE\n",
                  "sons.PRO:3: 3 values, expected 4 (two allele sizes per locus, as on line 1)"},
        FatalCase{"LongParentsRow", "100 104 200 210 1001\n100 104 200 210 5 2001\n", goodSons,
                  "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n",
                  "parents.PAR:2: 6 values, expected 5 (two allele sizes per locus, as in the "
                  "sons table, then the identifier)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramTest, RadiusIsReadLeniently) {
    const struct {
        const char* input;
        const char* radius;
    } cases[] = {{"", "0"},
                 {"word\n", "0"},
                 {"4abc\n", "4"},
                 {" \n\t\n 7 9\n", "7"},
                 {"+5\n", "5"},
                 {"-3\n", "-3"},
                 {"99999999999\n", "2147483647"},
                 {"-99999999999\n", "-2147483648"}};
    for (const auto& c : cases) {
        ScratchDirectory directory;
        copyLegacyTables(directory, smallData);
        const ProgramResult result = run(directory, c.input);
        EXPECT_EQ(prompt + done, result.out) << c.input;
        EXPECT_EQ(0, result.status) << c.input;
        const std::string expected = std::string("Radius = ") + c.radius + "\n";
        EXPECT_EQ(expected, directory.read("Parent.out").substr(0, expected.size())) << c.input;
        // Nobody is found at a negative radius: the genotype file is created empty.
        if (c.radius[0] == '-') {
            EXPECT_EQ("", directory.read("Famgenotypes.out")) << c.input;
        }
    }
}

TEST(ProgramTest, NegativeRadiusFindsNobody) {
    ScratchDirectory directory;
    copyLegacyTables(directory, smallData);
    const ProgramResult result = run(directory, "-3\n");
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ(0, result.status);
    const std::string separator(65, '-');
    EXPECT_EQ("Radius = -3\n\nSONS\t\tMOTHERS\t\t\t\tFATHERS\t\n" + separator + "\n",
              directory.read("Parent.out"));
    EXPECT_EQ("0 No sons with assigned family!\n\nSON\t\tMOTHER\tFATHER\n" + separator + "\n",
              directory.read("Fam.out"));
    EXPECT_EQ("", directory.read("Famgenotypes.out"));
}

TEST(ProgramTest, AReportThatCannotBeWrittenKeepsTheWholeOldSet) {
    for (const char* blocked : reportNames) {
        ScratchDirectory directory;
        copyLegacyTables(directory, smallData);
        for (const char* name : reportNames) {
            if (std::string(name) != blocked) directory.write(name, "old\n");
        }
        fs::create_directory(directory.path() / blocked);
        const ProgramResult result = run(directory);
        EXPECT_EQ(prompt + "can not write " + blocked + " output file\n", result.out) << blocked;
        EXPECT_EQ(1, result.status) << blocked;
        EXPECT_NE(std::string::npos, result.err.find("Is a directory")) << result.err;
        for (const char* name : reportNames) {
            if (std::string(name) != blocked) {
                EXPECT_EQ("old\n", directory.read(name)) << blocked;
            }
        }
        EXPECT_TRUE(fs::is_directory(directory.path() / blocked)) << blocked;
        EXPECT_EQ(withTables({"Fam.out", "Famgenotypes.out", "Parent.out"}), directory.entries());
    }
}

TEST(ProgramTest, EveryFailedReportIsNamedInOrder) {
    ScratchDirectory directory;
    copyLegacyTables(directory, smallData);
    for (const char* name : {"Famgenotypes.out", "Parent.out"}) {
        fs::create_directory(directory.path() / name);
    }
    const ProgramResult result = run(directory);
    EXPECT_EQ(prompt + "can not write Parent.out output file\n" +
                  "can not write Famgenotypes.out output file\n",
              result.out);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(withTables({"Famgenotypes.out", "Parent.out"}), directory.entries());
}

// The warnings go to standard error only: the reports and standard output are
// those of the same tables written plainly.
TEST(ProgramTest, LenientReadingIsWarnedAboutOnStandardErrorOnly) {
    std::string lenient;
    std::string plain;
    for (int i = 0; i < 11; ++i) {
        lenient += "100 104.5 " + std::to_string(1001 + i) + "\n";
        plain += "100 104 " + std::to_string(1001 + i) + "\n";
    }
    // The same in both: a negative value, an identifier that is not positive, one listed twice.
    const std::string both = "100 104 -3\n100 104 1001\n-5 108 2001\n";
    lenient += both;
    plain += both;
    ScratchDirectory warned;
    warned.write("parents.PAR", lenient);
    warned.write("sons.PRO", "100 104\n");
    ScratchDirectory quiet;
    quiet.write("parents.PAR", plain);
    quiet.write("sons.PRO", "100 104\n");

    const ProgramResult result = run(warned);
    const ProgramResult expected = run(quiet);
    EXPECT_EQ(expected.out, result.out);
    EXPECT_EQ(expected.status, result.status);
    const std::string common =
        "parentmatch: warning: parents.PAR:12: \"-3\" is negative: read as unusable (-100000)\n"
        "parentmatch: warning: parents.PAR:14: \"-5\" is negative: read as unusable (-100000), "
        "and so is the value after it\n"
        "parentmatch: warning: parents.PAR:12: the identifier is read as -100000, which is not "
        "positive\n"
        "parentmatch: warning: parents.PAR:13: identifier 1001 is listed twice, first on line 1\n";
    EXPECT_EQ(common, expected.err);
    std::string err;
    for (int line = 1; line <= 10; ++line) {
        err += "parentmatch: warning: parents.PAR:" + std::to_string(line) +
               ": \"104.5\" read as 104\n";
    }
    err +=
        common + "parentmatch: warning: 11 values with trailing text in all, the first 10 shown\n";
    EXPECT_EQ(err, result.err);
    for (const char* name : reportNames) EXPECT_EQ(quiet.read(name), warned.read(name)) << name;
}

TEST(ProgramTest, StandardOutputThatCannotBeWrittenIsAFailure) {
    ScratchDirectory directory;
    copyLegacyTables(directory, smallData);
    const ScratchDirectory capture;
    const std::string command = "cd '" + directory.path().string() + "' && echo 2 | '" +
                                parentmatchProgram().string() + "' > /dev/full 2> '" +
                                (capture.path() / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(1, WEXITSTATUS(raw));
    EXPECT_EQ("parentmatch: cannot write to standard output\n", capture.read("stderr"));
    for (const char* name : reportNames) {
        EXPECT_EQ(readFile(smallData / name), directory.read(name)) << name;
    }
}

TEST(ProgramTest, LongerOldReportsAreReplacedWhole) {
    ScratchDirectory directory;
    copyLegacyTables(directory, smallData);
    for (const char* name : reportNames) directory.write(name, std::string(100000, 'x') + "\n");
    const ProgramResult result = run(directory);
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ(0, result.status);
    for (const char* name : reportNames) {
        EXPECT_EQ(readFile(smallData / name), directory.read(name)) << name;
    }
}

// Root ignores file permissions, so these run the program as an unprivileged user.
class UnprivilegedProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
        if (::access("/usr/bin/setpriv", X_OK) != 0 && ::access("/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "needs setpriv to run the program as another user";
        }
        fs::permissions(directory_.path(), fs::perms::all);
        copyLegacyTables(directory_, smallData);
    }

    void makeReadOnly(const std::string& name) {
        fs::permissions(directory_.path() / name,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    ScratchDirectory directory_;
};

TEST_F(UnprivilegedProgramTest, ReadOnlyTablesAreRead) {
    makeReadOnly("parents.PAR");
    makeReadOnly("sons.PRO");
    const ProgramResult result = run(directory_, "2\n", true);
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ(0, result.status);
    for (const char* name : reportNames) {
        EXPECT_EQ(readFile(smallData / name), directory_.read(name)) << name;
    }
}

TEST_F(UnprivilegedProgramTest, UnreadableTableCannotBeFound) {
    fs::permissions(directory_.path() / "sons.PRO", fs::perms::owner_write);
    const ProgramResult result = run(directory_, "2\n", true);
    EXPECT_EQ(prompt + "can not find sons.PRO input file\n", result.out);
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("sons.PRO")) << result.err;
    EXPECT_EQ(withTables({}), directory_.entries());
}

// Renaming needs no write access to the file it replaces, as for sed -i.
TEST_F(UnprivilegedProgramTest, ReadOnlyReportIsReplaced) {
    directory_.write("Parent.out", "old\n");
    makeReadOnly("Parent.out");
    const ProgramResult result = run(directory_, "2\n", true);
    EXPECT_EQ(prompt + done, result.out);
    EXPECT_EQ(0, result.status);
    for (const char* name : reportNames) {
        EXPECT_EQ(readFile(smallData / name), directory_.read(name)) << name;
    }
}

TEST_F(UnprivilegedProgramTest, ReadOnlyDirectoryKeepsTheOldSet) {
    for (const char* name : reportNames) directory_.write(name, "old\n");
    fs::permissions(directory_.path(), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    const ProgramResult result = run(directory_, "2\n", true);
    EXPECT_EQ(prompt + "can not write Parent.out output file\n" +
                  "can not write Fam.out output file\n" +
                  "can not write Famgenotypes.out output file\n",
              result.out);
    EXPECT_EQ(1, result.status);
    for (const char* name : reportNames) EXPECT_EQ("old\n", directory_.read(name)) << name;
    EXPECT_EQ(withTables({"Fam.out", "Famgenotypes.out", "Parent.out"}), directory_.entries());
}

}  // namespace
}  // namespace parentmatch
