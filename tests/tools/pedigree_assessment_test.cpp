#include "assess/pedigree_assessment.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch::assessment {
namespace {

const std::string head =
    "2 sons with assigned family (R =2):\n\nSON\t\tMOTHER\tFATHER\n" + std::string(65, '-') + "\n";

// Throws the InputError of parsing `content`, or fails.
template <typename Parse>
InputError errorOf(Parse parse, const std::string& content) {
    try {
        parse(content);
    } catch (const InputError& error) {
        return error;
    }
    ADD_FAILURE() << "accepted:\n" << content;
    return InputError("", 0, "");
}

TEST(FamilyTableReader, ReadsGroupsMarksAndRadius) {
    const FamilyTable table = parseFamilyTable(
        head + "1\t\t1003\t\t2001\n*\t\t1007\t\t2001\n\n3*\t\t1010\t\t2009\n", "Fam.out");
    EXPECT_EQ(2, table.radius);
    const std::vector<SonFamilies> expected{
        {1, 5, true, {{1003, 2001}, {1007, 2001}}},
        {3, 8, true, {{1010, 2009}}},
    };
    EXPECT_EQ(expected, table.sons);
}

TEST(FamilyTableReader, ReadsOtherLayoutsOfTheSameTable) {
    // A first group other than son 1's, a negative radius and parent; CR LF
    // line ends; no line end after the last line.
    const std::vector<SonFamilies> expected{{2, 6, false, {{-5, 2001}, {1002, 2003}}}};
    const std::string lines[] = {"1 sons with assigned family (R =-4):",
                                 "",
                                 "SON\t\tMOTHER\tFATHER",
                                 std::string(65, '-'),
                                 "",
                                 "2\t\t-5\t\t2001",
                                 "\t\t1002\t\t2003"};
    for (const std::string lineEnd : {"\n", "\r\n", ""}) {
        std::string content;
        for (const std::string& line : lines) content += line + (lineEnd.empty() ? "\n" : lineEnd);
        if (lineEnd.empty()) content.pop_back();
        const FamilyTable table = parseFamilyTable(content, "Fam.out");
        EXPECT_EQ(-4, table.radius) << content;
        EXPECT_EQ(expected, table.sons) << content;
    }
    const FamilyTable none = parseFamilyTable(
        "0 No sons with assigned family!\n\nSON\t\tMOTHER\tFATHER\n" + std::string(65, '-') + "\n",
        "Fam.out");
    EXPECT_FALSE(none.radius.has_value());
    EXPECT_TRUE(none.sons.empty());
}

TEST(FamilyTableReader, KeepsAPairListedTwice) {
    // Two parents rows with the same identifier make the program write the pair twice.
    const FamilyTable table = parseFamilyTable(
        head + "1\t\t1003\t\t2001\n\t\t1003\t\t2001\n\n2\t\t1004\t\t2001\n", "Fam.out");
    const std::vector<SonFamilies> expected{{1, 5, false, {{1003, 2001}, {1003, 2001}}},
                                            {2, 8, false, {{1004, 2001}}}};
    EXPECT_EQ(expected, table.sons);
}

struct Rejected {
    const char* name;
    std::string content;
    std::uint64_t line;
    std::string problem;  // a part of the message
};

void PrintTo(const Rejected& c, std::ostream* out) { *out << c.name; }

std::string caseName(const ::testing::TestParamInfo<Rejected>& info) { return info.param.name; }

class FamilyTableRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(FamilyTableRejects, NamesFileLineAndProblem) {
    const Rejected& c = GetParam();
    const InputError error =
        errorOf([](const std::string& text) { parseFamilyTable(text, "run/Fam.out"); }, c.content);
    EXPECT_EQ("run/Fam.out", error.file());
    EXPECT_EQ(c.line, error.line());
    EXPECT_NE(std::string::npos, std::string(error.what()).find(c.problem)) << error.what();
    EXPECT_EQ(0u, std::string(error.what()).find("run/Fam.out:" + std::to_string(c.line) + ": "))
        << error.what();
}

const std::string dashes(65, '-');

INSTANTIATE_TEST_SUITE_P(
    Cases, FamilyTableRejects,
    ::testing::Values(
        Rejected{"EmptyFile", "", 1, "empty file"},
        Rejected{"ParentReport", "Radius = 2\n\nSONS\t\tMOTHERS\t\t\t\tFATHERS\t\n", 1,
                 "found \"Radius = 2\""},
        Rejected{"CountWithoutRadius", "2 sons with assigned family (R =):\n", 1, "expected"},
        Rejected{"NoEmptyLineAfterCount", "2 sons with assigned family (R =2):\nSON\n", 2,
                 "empty line"},
        Rejected{"WrongHeader", "0 No sons with assigned family!\n\nSON\tMOTHER\tFATHER\n", 3,
                 "header"},
        Rejected{"ShortSeparator",
                 "0 No sons with assigned family!\n\nSON\t\tMOTHER\tFATHER\n" +
                     std::string(64, '-') + "\n",
                 4, "separator"},
        Rejected{"EndsBeforeSeparator",
                 "0 No sons with assigned family!\n\nSON\t\tMOTHER\tFATHER\n", 4, "ends before"},
        Rejected{"CountDisagrees", head + "1\t\t1003\t\t2001\n", 1,
                 "count line gives 2 sons with a family, the table lists 1"},
        Rejected{"FamiliesUnderNoSonsLine",
                 "0 No sons with assigned family!\n\nSON\t\tMOTHER\tFATHER\n" + dashes +
                     "\n1\t\t1003\t\t2001\n",
                 1, "count line gives 0"},
        Rejected{"SingleTabs", head + "1\t1003\t2001\n", 5, "expected son<tab><tab>mother"},
        Rejected{"FourColumns", head + "1\t\t1003\t\t2001\t\t2002\n", 5, "expected son"},
        Rejected{"MotherNotNumber", head + "1\t\tx1003\t\t2001\n", 5, "mother \"x1003\""},
        Rejected{"FatherNotNumber", head + "1\t\t1003\t\t2001 \n", 5, "father \"2001 \""},
        Rejected{"SonNotNumber", head + "1a\t\t1003\t\t2001\n", 5, "son \"1a\""},
        Rejected{"SonZero", head + "\n0\t\t1003\t\t2001\n", 6, "son \"0\""},
        Rejected{"LaterLineOpensTable", head + "\t\t1003\t\t2001\n", 5, "without a son number"},
        Rejected{"GroupWithoutNumber", head + "1\t\t1003\t\t2001\n\n*\t\t1003\t\t2002\n", 7,
                 "without his number"},
        Rejected{"NoEmptyLineBeforeGroup", head + "1\t\t1003\t\t2001\n2\t\t1003\t\t2002\n", 6,
                 "son 2 is not preceded by an empty line"},
        Rejected{"EmptyLineBeforeSonOne", head + "\n1\t\t1003\t\t2001\n", 6,
                 "son 1 is preceded by an empty line"},
        Rejected{"SonTwice", head + "\n2\t\t1003\t\t2001\n\n2\t\t1004\t\t2001\n", 8,
                 "son 2 follows son 2"},
        Rejected{"SonsDescending", head + "\n3\t\t1003\t\t2001\n\n2\t\t1004\t\t2001\n", 8,
                 "son 2 follows son 3"},
        Rejected{"TwoEmptyLines", head + "1\t\t1003\t\t2001\n\n\n3\t\t1003\t\t2001\n", 7,
                 "two empty lines"},
        Rejected{"TrailingEmptyLine", head + "1\t\t1003\t\t2001\n\n3\t\t1003\t\t2001\n\n", 8,
                 "ends with an empty line"}),
    caseName);

TEST(TruthTableReader, FindsColumnsByName) {
    const std::vector<TrueParents> expected{{1, 1001, 2001}, {7, 0, 2003}, {3, 1002, 0}};
    for (const std::string& content :
         {std::string("son\tmother\tfather\n1\t1001\t2001\n7\t0\t2003\n3\t1002\t0\n"),
          std::string("father\tnote\tson\tmother\r\n2001\tx\t1\t1001\r\n2003\t\t7\t0\r\n"
                      "0\ty z\t3\t1002\r\n\r\n"),
          std::string("son\toriginal_id\tmother\tfather\n1\t1570\t1001\t2001\n\n7\t1\t0\t2003\n"
                      "3\t2\t1002\t0")}) {
        EXPECT_EQ(expected, parseTruthTable(content, "truth.tsv")) << content;
    }
}

class TruthTableRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(TruthTableRejects, NamesFileLineAndProblem) {
    const Rejected& c = GetParam();
    const InputError error =
        errorOf([](const std::string& text) { parseTruthTable(text, "truth.tsv"); }, c.content);
    EXPECT_EQ("truth.tsv", error.file());
    EXPECT_EQ(c.line, error.line());
    EXPECT_NE(std::string::npos, std::string(error.what()).find(c.problem)) << error.what();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TruthTableRejects,
    ::testing::Values(
        Rejected{"EmptyFile", "", 1, "empty file"},
        Rejected{"NoFatherColumn", "son\tmother\tsire\n1\t1001\t2001\n", 1, "no column \"father\""},
        Rejected{"SpaceSeparatedHeader", "son mother father\n", 1, "no column \"son\""},
        Rejected{"ColumnTwice", "son\tmother\tfather\tson\n", 1, "\"son\" twice"},
        Rejected{"HeaderOnly", "son\tmother\tfather\n", 1, "no sons"},
        Rejected{"MissingField", "son\tmother\tfather\n1\t1001\t2001\n2\t1001\n", 3,
                 "expected 3 tab-separated fields, found 2"},
        Rejected{"SonNotNumber", "son\tmother\tfather\nA1\t1001\t2001\n", 2, "son \"A1\""},
        Rejected{"ParentNotNumber", "son\tmother\tfather\n1\t?\t2001\n", 2, "mother \"?\""},
        Rejected{"SonZero", "son\tmother\tfather\n0\t1001\t2001\n", 2, "positive"},
        Rejected{"NegativeParent", "son\tmother\tfather\n1\t1001\t-1\n", 2, "outside"},
        Rejected{"SonTwice", "son\tmother\tfather\n1\t1001\t2001\n2\t0\t0\n1\t1002\t2002\n", 4,
                 "son 1 is already listed on line 2"}),
    caseName);

// Son 1 finds his parents alone, 2 and 6 a wrong pair alone, 3 his among
// others; 4 finds none although his parents were sampled, 5 none with his
// mother outside the candidates.
const std::vector<TrueParents> truth{{1, 1001, 2001}, {2, 1002, 2002}, {3, 1001, 2002},
                                     {4, 1002, 2001}, {5, 0, 2001},    {6, 1003, 0}};
const FamilyTable table{2,
                        {{1, 5, false, {{1001, 2001}}},
                         {2, 7, false, {{1003, 2002}}},
                         {3, 9, true, {{1002, 2001}, {1001, 2002}, {1003, 2003}}},
                         {6, 13, false, {{1003, 2002}}}}};

TEST(Assessment, CountsEveryKindOfSon) {
    const Assessment result = assess(table, truth, "Fam.out");
    EXPECT_EQ(6, result.sons);
    EXPECT_EQ(4, result.parentsPresent);
    EXPECT_EQ(4, result.sonsWithFamily);
    EXPECT_EQ(2, result.truePairListed);
    EXPECT_EQ(1, result.uniqueTrue);
    EXPECT_EQ(2, result.uniqueWrong);
    EXPECT_EQ(1, result.missedWithParentsPresent);
    EXPECT_EQ(6, result.families);
    EXPECT_EQ(3, result.maxFamilies);
    EXPECT_DOUBLE_EQ(1.0, result.meanFamilies());

    std::ostringstream text;
    writeAssessment(text, result, table.radius);
    EXPECT_EQ(
        "radius                                                     2\n"
        "sons                                                       6\n"
        "sons with both true parents candidates                     4  0.667\n"
        "sons with at least one family                              4  0.667\n"
        "sons with the true pair among their families               2  0.333\n"
        "sons with one family, the true one                         1  0.167\n"
        "sons with one family, a wrong one                          2  0.333\n"
        "sons with no family, both true parents candidates          1  0.167\n"
        "families per son, mean                                  1.00\n"
        "families per son, maximum                                  3\n",
        text.str());
    std::ostringstream tsv;
    writeAssessmentTsv(tsv, result, std::nullopt);
    EXPECT_EQ("-\t6\t4\t2\t1\t2\t1\t6\t3\t4\n", tsv.str());
}

TEST(Assessment, RejectsSonMissingFromTruth) {
    const std::vector<TrueParents> partial(truth.begin(), truth.begin() + 3);
    try {
        assess(table, partial, "run/Fam.out");
        FAIL() << "son 6 is not in the truth table";
    } catch (const InputError& error) {
        EXPECT_STREQ("run/Fam.out:13: son 6 is not in the truth table", error.what());
    }
}

using parentmatch::testing::runProgram;
using parentmatch::testing::ScratchDirectory;

TEST(AssessProgram, ScoresARunOfTheProgram) {
    const ScratchDirectory run;
    const std::string examples = std::string(PARENTMATCH_EXAMPLES) + "/penaeus_monodon/";
    for (const char* name : {"parents.PAR", "sons.PRO"}) {
        run.write(name, parentmatch::testing::readFile(examples + name));
    }
    ASSERT_EQ(0,
              runProgram(parentmatch::testing::parentmatchProgram(), {run.path(), {}, "2\n", false})
                  .status);
    const auto result =
        runProgram(PARENTMATCH_ASSESS_EXE,
                   {run.path(), {"--tsv", "Fam.out", examples + "truth.tsv"}, "", false});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", result.err);
    // One son has a parent whose allele is sized 4 apart from his.
    EXPECT_EQ(
        "radius\tsons\twith_family\ttrue_pair_listed\tunique_true\tunique_wrong"
        "\tmissed_parents_present\tfamilies\tmax_families\tparents_present\n"
        "2\t59\t58\t58\t58\t0\t1\t58\t1\t59\n",
        result.out);
}

TEST(AssessProgram, FailsWithFileAndLineOnStandardError) {
    const ScratchDirectory run;
    run.write("Fam.out", head + "1\t\t1003\t\t2001\n\n3*\t\t1010\t\t2009\n");
    run.write("truth.tsv", "son\tmother\tfather\n1\t1003\t2001\n2\t1003\t2001\n");
    run.write("bad.tsv", "son\tmother\n1\t1003\n");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"Fam.out", "truth.tsv"},
         "parentmatch-assess: Fam.out:7: son 3 is not in the truth table\n"},
        {{"Fam.out", "bad.tsv"}, "parentmatch-assess: bad.tsv:1: the header has no column"},
        {{"Fam.out", "none.tsv"}, "parentmatch-assess: none.tsv: cannot open the file"},
        {{"Fam.out"}, "parentmatch-assess: expected two files\nusage:"},
    };
    for (const auto& c : cases) {
        const auto result =
            runProgram(PARENTMATCH_ASSESS_EXE, {run.path(), c.arguments, "", false});
        EXPECT_EQ(1, result.status) << c.message;
        EXPECT_EQ("", result.out) << c.message;
        EXPECT_EQ(0u, result.err.find(c.message)) << result.err;
    }
}

}  // namespace
}  // namespace parentmatch::assessment
