#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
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

const fs::path examples = PARENTMATCH_EXAMPLES;
const std::string shrimpLoci = "DTLP109,DTLP103,DTLP136,ZUXP4.82,DTLP110a,DTLP402a,DTLP313a";

ProgramResult run(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                  const std::string& input = {}) {
    ProgramRun request;
    request.workingDirectory = directory.path();
    request.arguments = arguments;
    request.input = input;
    return runProgram(parentmatchProgram(), request);
}

TEST(ConvertToNamed, WritesTheShippedNamedExamples) {
    for (const auto& [example, loci] :
         {std::pair<std::string, std::string>{"penaeus_monodon", shrimpLoci}, {"simulated", ""}}) {
        ScratchDirectory directory;
        fs::create_directory(directory.path() / "data");
        ScratchDirectory legacy;
        copyLegacyTables(legacy, examples / example);
        fs::copy(legacy.path(), directory.path() / "data");
        std::vector<std::string> arguments = {"-C", "data", "--convert-to-named", "."};
        if (!loci.empty()) arguments.push_back("--locus-names=" + loci);
        const ProgramResult result = run(directory, arguments);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("", result.out);
        EXPECT_EQ("parentmatch: wrote ./parents.csv and ./offspring.csv\n", result.err);
        const fs::path data = directory.path() / "data";
        EXPECT_EQ(readFile(examples / example / "parents.csv"), readFile(data / "parents.csv"));
        EXPECT_EQ(readFile(examples / example / "offspring.csv"), readFile(data / "offspring.csv"));
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(data))
            entries.push_back(entry.path().filename());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(
            (std::vector<std::string>{"offspring.csv", "parents.PAR", "parents.csv", "sons.PRO"}),
            entries);
    }
}

TEST(ConvertToNamed, NeverReplacesANamedFile) {
    ScratchDirectory directory;
    copyLegacyTables(directory, examples / "penaeus_monodon");
    directory.write("offspring.csv", "mine\n");
    const ProgramResult result = run(directory, {"--convert-to-named", "."});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("parentmatch: ./offspring.csv exists already; move it away, then convert again\n",
              result.err);
    EXPECT_EQ("mine\n", directory.read("offspring.csv"));
    EXPECT_FALSE(directory.exists("parents.csv"));
}

// Held by another run, the directory is left alone: two conversions at once
// would each replace what the other just wrote.
TEST(ConvertToNamed, EndsAtOnceWhenAnotherRunHoldsTheDirectory) {
    ScratchDirectory directory;
    copyLegacyTables(directory, examples / "penaeus_monodon");
    const int fd = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_LE(0, fd);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX));
    const ProgramResult result = run(directory, {"--convert-to-named", "."});
    ::close(fd);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("parentmatch: another run is writing in .; this run read and wrote nothing\n",
              result.err);
    EXPECT_FALSE(directory.exists("parents.csv") || directory.exists("offspring.csv"));
}

TEST(ConvertToNamed, NamesOffspringApartFromParentsNumberedLikeThem) {
    ScratchDirectory directory;
    directory.write("parents.PAR", "100 104 1\n104 108 2001\n");
    directory.write("sons.PRO", "100 108\n104 -99\n");
    const ProgramResult result = run(directory, {"--convert-to-named", "."});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("id,sex,L1_1,L1_2\n1,F,100,104\n2001,M,104,108\n", directory.read("parents.csv"));
    EXPECT_EQ("id,L1_1,L1_2\nS1,100,108\nS2,NA,NA\n", directory.read("offspring.csv"));
}

// A value read otherwise than written changes what the files say, so the
// conversion warns about it as a run does.
TEST(ConvertToNamed, WarnsAboutValuesReadOtherwiseThanWritten) {
    ScratchDirectory directory;
    directory.write("parents.PAR", "100 -5 1001\n104 106x 2001\n");
    directory.write("sons.PRO", "100 104\n");
    const ProgramResult result = run(directory, {"--convert-to-named", "."});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(
        "parentmatch: warning: ./parents.PAR:1: \"-5\" is negative: read as unusable (-100000), "
        "and so is the value after it\n"
        "parentmatch: warning: ./parents.PAR:2: \"106x\" read as 106\n"
        "parentmatch: warning: ./parents.PAR:1: the identifier is read as -100000, which is not "
        "positive\n"
        "parentmatch: wrote ./parents.csv and ./offspring.csv\n",
        result.err);
    EXPECT_EQ("id,sex,L1_1,L1_2\n-100000,F,NA,NA\n2001,M,104,106\n", directory.read("parents.csv"));
}

struct ConvertProblem {
    const char* name;
    std::string parents;
    std::string sons;
    std::vector<std::string> arguments;
    std::string err;
};

void PrintTo(const ConvertProblem& c, std::ostream* out) { *out << c.name; }

class ConvertRefuses : public ::testing::TestWithParam<ConvertProblem> {};

TEST_P(ConvertRefuses, WithTheLineAndWritesNothing) {
    const ConvertProblem& c = GetParam();
    ScratchDirectory directory;
    directory.write("parents.PAR", c.parents);
    directory.write("sons.PRO", c.sons);
    std::vector<std::string> arguments = {"--convert-to-named", "."};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = run(directory, arguments);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ((std::vector<std::string>{"parents.PAR", "sons.PRO"}), directory.entries());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ConvertRefuses,
    ::testing::Values(
        ConvertProblem{"DuplicateIdentifier",
                       "1 2 1001\n3 4 1001\n",
                       "1 2\n",
                       {},
                       "parentmatch: ./parents.PAR:2: identifier 1001 is also on line 1; give "
                       "every parent its own identifier before converting\n"},
        ConvertProblem{
            "ShortParentsRow",
            "1 2 1001\n3 2001\n",
            "1 2\n",
            {},
            "parentmatch: ./parents.PAR:2: 2 values, expected 3 (two allele sizes per locus, as "
            "in the sons table, then the identifier)\n"},
        ConvertProblem{"OddSonsRow",
                       "1 2 3 1001\n",
                       "1 2 3\n",
                       {},
                       "parentmatch: ./sons.PRO:1: 3 values, expected an even number (two per "
                       "locus)\n"},
        ConvertProblem{"TooFewLocusNames",
                       "1 2 1001\n",
                       "1 2\n",
                       {"--locus-names", "A,B"},
                       "parentmatch: --locus-names gives 2 names, the tables hold 1 loci\n"},
        ConvertProblem{"ParentSizeNamedInputRefuses",
                       "1 2 1001\n3 150000 2001\n",
                       "1 2\n",
                       {},
                       "parentmatch: ./parents.PAR:2: value 2: 150000 is larger than 100000 bp, "
                       "which named input does not take as a size; correct it, or write -99 if "
                       "it is not known\n"},
        ConvertProblem{"SonSizeNamedInputRefuses",
                       "1 2 1001\n",
                       "# sizes\n\n100001 2\n",
                       {},
                       "parentmatch: ./sons.PRO:3: value 1: 100001 is larger than 100000 bp, "
                       "which named input does not take as a size; correct it, or write -99 if "
                       "it is not known\n"},
        ConvertProblem{"EmptyLocusName",
                       "1 2 3 4 1001\n",
                       "1 2 3 4\n",
                       {"--locus-names", "A,"},
                       "parentmatch: --locus-names: name 2 is empty; give every locus a name\n"},
        ConvertProblem{"LocusNameTwice",
                       "1 2 3 4 1001\n",
                       "1 2 3 4\n",
                       {"--locus-names", "A,A"},
                       "parentmatch: --locus-names: \"A\" is given twice; give every locus its "
                       "own name\n"},
        ConvertProblem{"LocusNameWithLineBreak",
                       "1 2 3 4 1001\n",
                       "1 2 3 4\n",
                       {"--locus-names", "A\nB,C"},
                       "parentmatch: --locus-names: name 1 holds a line break, tab or other "
                       "control character; remove it\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NamedProblem {
    const char* name;
    std::string parents;
    std::string offspring;
    std::vector<std::string> arguments;
    std::string err;
};

void PrintTo(const NamedProblem& c, std::ostream* out) { *out << c.name; }

class NamedRunRefuses : public ::testing::TestWithParam<NamedProblem> {};

const std::string goodParents = "id,sex,A_1,A_2\nF1,F,150,152\nM1,M,150,154\n";
const std::string goodOffspring = "id,A_1,A_2\nO1,150,150\n";

TEST_P(NamedRunRefuses, ListingEveryProblemAndWritingNothing) {
    const NamedProblem& c = GetParam();
    ScratchDirectory directory;
    directory.write("p.csv", c.parents);
    directory.write("o.csv", c.offspring);
    std::vector<std::string> arguments = {"-r", "2", "--parents", "p.csv", "--offspring", "o.csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = run(directory, arguments);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ((std::vector<std::string>{"o.csv", "p.csv"}), directory.entries());
}

INSTANTIATE_TEST_SUITE_P(
    Files, NamedRunRefuses,
    ::testing::Values(
        NamedProblem{"BothFilesListed",
                     "id,sex,A_1,A_2\nF1,G,150,152\n",
                     "id,A_1,A_2\nO1,150bp,150\nO1,1,2,3\n",
                     {},
                     "parentmatch: p.csv:2: column \"sex\": \"G\": sex must be F, M or U (also "
                     "female, male, unknown, dam, sire)\n"
                     "parentmatch: o.csv:2: column \"A_1\": \"150bp\": sizes are base pairs such "
                     "as 152; this cell holds text (write missing alleles as NA or leave the "
                     "cell empty)\n"
                     "parentmatch: o.csv:3: column 4: the row has 4 cells, the header 3; check "
                     "for a missing or extra delimiter, and quote cells that hold one\n"},
        NamedProblem{"AcrossFiles",
                     goodParents,
                     "id,B_1,B_2\nF1,150,150\n",
                     {},
                     "parentmatch: o.csv:1: locus \"A\" of p.csv (columns 3 and 4) is missing "
                     "here; type both files at the same loci, named alike (case matters)\n"
                     "parentmatch: p.csv:1: locus \"B\" of o.csv (columns 2 and 3) is missing "
                     "here; type both files at the same loci, named alike (case matters)\n"
                     "parentmatch: o.csv:2: column 1: identifier \"F1\" is also a parent "
                     "(p.csv:2); give every animal its own identifier\n"},
        NamedProblem{"RowNumbersOfRWriteCsv",
                     "\"\",\"id\",\"sex\",\"A_1\",\"A_2\"\n\"1\",\"F1\",\"F\",150,152\n"
                     "\"2\",\"M1\",\"M\",150,154\n",
                     "\"\",\"id\",\"A_1\",\"A_2\"\n\"1\",\"O1\",150,NA\n",
                     {},
                     "parentmatch: p.csv:1: column 1: the first column has no name and holds "
                     "the row numbers 1, 2, ...; the first column must hold the identifiers: "
                     "write the file without row names (in R write.csv(x, row.names = FALSE), "
                     "in pandas to_csv(index=False)) or delete the column\n"
                     "parentmatch: o.csv:1: column 1: the first column has no name and holds "
                     "the row numbers 1, 2, ...; the first column must hold the identifiers: "
                     "write the file without row names (in R write.csv(x, row.names = FALSE), "
                     "in pandas to_csv(index=False)) or delete the column\n"},
        NamedProblem{"MissingCodesReplaced",
                     goodParents,
                     "id,A_1,A_2\nO1,NA,150\n",
                     {"--missing", "-1"},
                     "parentmatch: o.csv:2: column \"A_1\": \"NA\": sizes are base pairs such as "
                     "152; this cell holds text (write missing alleles as -1, the code of "
                     "--missing)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same animals as a spreadsheet saves them: the reports and decisions are
// those of the plain files.
TEST(NamedRun, ReadsSpreadsheetExportsAsThePlainFiles) {
    const std::string plainParents =
        "id,sex,A_1,A_2,B_1,B_2\nF1,F,150,152,201,205\n"
        "M1,M,150,154,199,205\nM2,M,152,156,199,199\n";
    const std::string plainOffspring = "id,A_1,A_2,B_1,B_2\nO1,150,150,205,205\nO2,152,154,NA,NA\n";
    // Excel: sep= line, CR LF, formatted empty columns and rows, a no-break
    // space after a size; Excel's tab-delimited text with quoted cells.
    const std::string excelParents =
        "sep=,\r\nid,sex,A_1,A_2,B_1,B_2,,\r\nF1,F,150,152,201,205\xa0,,\r\n"
        "M1,M,\"150\",154,199,205,,\r\nM2,M,152.0,156,199,199,,\r\n,,,,,,,\r\n,,,,,,,\r\n";
    const std::string excelOffspring =
        "\"id\"\t\"A_1\"\tA_2\tB_1\tB_2\r\nO1\t150\t150\t205\t205\r\n\"O2\"\t152\t154\t\t";
    const std::vector<std::string> arguments = {"-r",          "2",     "--parents",  "p.csv",
                                                "--offspring", "o.csv", "--pedigree", "ped.tsv"};
    ScratchDirectory plain;
    plain.write("p.csv", plainParents);
    plain.write("o.csv", plainOffspring);
    const ProgramResult expected = run(plain, arguments);
    ASSERT_EQ(0, expected.status) << expected.err;
    ScratchDirectory exported;
    exported.write("p.csv", excelParents);
    exported.write("o.csv", excelOffspring);
    const ProgramResult found = run(exported, arguments);
    ASSERT_EQ(0, found.status) << found.err;
    EXPECT_EQ(expected.out, found.out);
    for (const std::string name : {"Parent.out", "Fam.out", "Famgenotypes.out", "ped.tsv"})
        EXPECT_EQ(plain.read(name), exported.read(name)) << name;
}

TEST(NamedRun, UnreadableFileIsNamed) {
    ScratchDirectory directory;
    directory.write("p.csv", goodParents);
    const ProgramResult result =
        run(directory, {"-r", "2", "--parents", "p.csv", "--offspring", "none.csv"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("parentmatch: cannot read none.csv: No such file or directory\n", result.err);
    EXPECT_EQ(std::vector<std::string>{"p.csv"}, directory.entries());
}

// The reports are written where the run stands, under fixed names: a named
// input under one of them is refused before anything is written, never replaced.
TEST(NamedRun, NeverReplacesAnInputNamedLikeAReport) {
    for (const std::string report : {"Parent.out", "Fam.out", "Famgenotypes.out"}) {
        ScratchDirectory directory;
        directory.write(report, goodParents);
        directory.write("o.csv", goodOffspring);
        const ProgramResult result =
            run(directory, {"-r", "2", "--offspring", "o.csv", "--parents", "./" + report});
        EXPECT_EQ(1, result.status) << report;
        EXPECT_EQ("", result.out) << report;
        EXPECT_EQ("parentmatch: --parents ./" + report + " is the report " + report +
                      ", which the run writes over; keep the input in a file of its own\n",
                  result.err);
        EXPECT_EQ(goodParents, directory.read(report)) << report;
        EXPECT_EQ((std::vector<std::string>{report, "o.csv"}), directory.entries()) << report;
    }
}

}  // namespace
}  // namespace parentmatch
