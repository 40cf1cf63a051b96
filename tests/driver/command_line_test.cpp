#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace parentmatch {
namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

struct ParseCase {
    const char* name;
    Args arguments;
    Action action = Action::Run;
    bool radiusGiven = false;
    std::int32_t radius = 0;
    unsigned threads = 0;
    ProgressMode progress = ProgressMode::WhenSlow;
    std::vector<std::string> directories = {};
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParserAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserAccepts, GivesTheSettings) {
    const ParseCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(c.action, line.action) << line.problem;
    EXPECT_EQ(c.radiusGiven, line.settings.radiusGiven);
    EXPECT_EQ(c.radius, line.settings.radius);
    EXPECT_EQ(c.threads, line.settings.threads);
    EXPECT_EQ(c.progress, line.settings.progress);
    EXPECT_EQ(c.directories, line.directories);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParserAccepts,
    ::testing::Values(
        ParseCase{"Nothing", {}}, ParseCase{"RadiusShort", {"-r", "4"}, Action::Run, true, 4},
        ParseCase{"RadiusJoined", {"-r4"}, Action::Run, true, 4},
        ParseCase{"RadiusLong", {"--radius", "4"}, Action::Run, true, 4},
        ParseCase{"RadiusLongEquals", {"--radius=4"}, Action::Run, true, 4},
        ParseCase{"RadiusNegativeAsNextArgument", {"-r", "-6"}, Action::Run, true, -6},
        ParseCase{"RadiusSignedAndLeadingZeros", {"--radius=+0008"}, Action::Run, true, 8},
        ParseCase{"RadiusZero", {"-r", "0"}, Action::Run, true, 0},
        ParseCase{"RadiusInt32Max", {"-r", "2147483647"}, Action::Run, true, 2147483647},
        ParseCase{"RadiusInt32Min", {"-r", "-2147483648"}, Action::Run, true, -2147483647 - 1},
        ParseCase{"LastRadiusCounts", {"-r", "1", "--radius=3"}, Action::Run, true, 3},
        ParseCase{"Threads", {"-j", "1"}, Action::Run, false, 0, 1},
        ParseCase{"ThreadsJoined", {"-j16"}, Action::Run, false, 0, 16},
        ParseCase{"ThreadsLong", {"--threads=2147483647"}, Action::Run, false, 0, 2147483647},
        ParseCase{"Progress", {"--progress"}, Action::Run, false, 0, 0, ProgressMode::Always},
        ParseCase{"NoProgress", {"--no-progress"}, Action::Run, false, 0, 0, ProgressMode::Never},
        ParseCase{"LastProgressCounts",
                  {"--no-progress", "--progress"},
                  Action::Run,
                  false,
                  0,
                  0,
                  ProgressMode::Always},
        ParseCase{"DirectoriesInOrder",
                  {"-C", "a", "--directory", "b", "--directory=c", "-Cd"},
                  Action::Run,
                  false,
                  0,
                  0,
                  ProgressMode::WhenSlow,
                  {"a", "b", "c", "d"}},
        ParseCase{"DirectoryMayLookLikeAnOption",
                  {"-C", "--progress"},
                  Action::Run,
                  false,
                  0,
                  0,
                  ProgressMode::WhenSlow,
                  {"--progress"}},
        ParseCase{"EndOfOptions", {"-r", "2", "--"}, Action::Run, true, 2},
        ParseCase{"HelpShort", {"-h"}, Action::ShowHelp},
        ParseCase{"HelpLong", {"--help"}, Action::ShowHelp},
        ParseCase{"VersionShort", {"-V"}, Action::ShowVersion},
        ParseCase{"VersionLong", {"--version"}, Action::ShowVersion},
        ParseCase{"HelpStopsTheParse", {"--help", "--bogus"}, Action::ShowHelp},
        ParseCase{
            "VersionAfterSettings", {"-j", "2", "--version"}, Action::ShowVersion, false, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    Args arguments;
    std::string problem;
};

void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

class ParserRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ParserRejects, NamesTheProblem) {
    const RejectCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(Action::Reject, line.action);
    EXPECT_EQ(c.problem, line.problem);
}

const std::string radiusRange = "(a whole number from -2147483648 to 2147483647)";
const std::string threadRange = "(a whole number from 1 to 2147483647)";

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParserRejects,
    ::testing::Values(
        RejectCase{"UnknownLong", {"--frobnicate"}, "unknown option '--frobnicate'"},
        RejectCase{"UnknownLongWithValue", {"--frobnicate=3"}, "unknown option '--frobnicate'"},
        RejectCase{"AbbreviatedLong", {"--rad", "2"}, "unknown option '--rad'"},
        RejectCase{"UnknownShort", {"-x"}, "unknown option '-x'"},
        RejectCase{"GroupedFlags", {"-hV"}, "unknown option '-hV'"},
        RejectCase{"WrongCase", {"-R", "2"}, "unknown option '-R'"},
        RejectCase{"RadiusMissing", {"-r"}, "option '-r' needs a value"},
        RejectCase{"ThreadsMissing", {"-r", "2", "--threads"}, "option '--threads' needs a value"},
        RejectCase{"DirectoryMissing", {"--directory"}, "option '--directory' needs a value"},
        RejectCase{
            "RadiusWord", {"-r", "abc"}, "invalid value 'abc' for option '-r' " + radiusRange},
        RejectCase{"RadiusTrailingText",
                   {"--radius=4abc"},
                   "invalid value '4abc' for option '--radius' " + radiusRange},
        RejectCase{
            "RadiusEmpty", {"--radius="}, "invalid value '' for option '--radius' " + radiusRange},
        RejectCase{
            "RadiusSignOnly", {"-r", "-"}, "invalid value '-' for option '-r' " + radiusRange},
        RejectCase{
            "RadiusBlank", {"-r", " 4"}, "invalid value ' 4' for option '-r' " + radiusRange},
        RejectCase{
            "RadiusDecimal", {"-r", "2.5"}, "invalid value '2.5' for option '-r' " + radiusRange},
        RejectCase{"RadiusAboveInt32",
                   {"-r", "2147483648"},
                   "invalid value '2147483648' for option '-r' " + radiusRange},
        RejectCase{"RadiusBelowInt32",
                   {"-r", "-2147483649"},
                   "invalid value '-2147483649' for option '-r' " + radiusRange},
        RejectCase{"RadiusFarBeyond64Bits",
                   {"-r", "99999999999999999999999999"},
                   "invalid value '99999999999999999999999999' for option '-r' " + radiusRange},
        RejectCase{"ThreadsZero", {"-j", "0"}, "invalid value '0' for option '-j' " + threadRange},
        RejectCase{"ThreadsNegative",
                   {"--threads=-2"},
                   "invalid value '-2' for option '--threads' " + threadRange},
        RejectCase{"ThreadsAboveInt32",
                   {"-j", "2147483648"},
                   "invalid value '2147483648' for option '-j' " + threadRange},
        RejectCase{"PedigreeMissing", {"--pedigree"}, "option '--pedigree' needs a value"},
        RejectCase{"PedigreeEmpty", {"--pedigree="}, "option '--pedigree' needs a file name"},
        RejectCase{"PairsEmpty", {"--pairs", ""}, "option '--pairs' needs a file name"},
        RejectCase{"MarkersEmpty", {"--markers="}, "option '--markers' needs a file name"},
        RejectCase{"SummaryEmpty", {"--summary", ""}, "option '--summary' needs a file name"},
        RejectCase{"ReportEmpty", {"--report="}, "option '--report' needs a file name"},
        RejectCase{"DirectoryEmpty", {"-C", ""}, "option '-C' needs a directory name"},
        RejectCase{"ConvertEmpty",
                   {"--convert-to-named="},
                   "option '--convert-to-named' needs a directory name"},
        RejectCase{"ParentsEmpty",
                   {"--parents=", "--offspring", "o.csv"},
                   "option '--parents' needs a file name"},
        RejectCase{"OffspringEmpty",
                   {"--parents", "p.csv", "--offspring", ""},
                   "option '--offspring' needs a file name"},
        RejectCase{"ErrorRateZero",
                   {"--error-rate", "0"},
                   "invalid value '0' for option '--error-rate' (a number between 0 and 1)"},
        RejectCase{"ErrorRateOne",
                   {"--error-rate=1"},
                   "invalid value '1' for option '--error-rate' (a number between 0 and 1)"},
        RejectCase{"ErrorRateWord",
                   {"--error-rate=low"},
                   "invalid value 'low' for option '--error-rate' (a number between 0 and 1)"},
        RejectCase{"ErrorRateExponentOfOne",
                   {"--error-rate=1e0"},
                   "invalid value '1e0' for option '--error-rate' (a number between 0 and 1)"},
        RejectCase{"ErrorRateNotANumber",
                   {"--error-rate=nan"},
                   "invalid value 'nan' for option '--error-rate' (a number between 0 and 1)"},
        RejectCase{"MaxMismatchesNegative",
                   {"--max-mismatches=-1"},
                   "invalid value '-1' for option '--max-mismatches' (a whole number from 0 to "
                   "2147483647)"},
        RejectCase{"FlagWithValue", {"--progress=yes"}, "option '--progress' takes no value"},
        RejectCase{"Operand", {"sons.PRO"}, "unexpected argument 'sons.PRO'"},
        RejectCase{"OperandAfterOptions", {"-r", "2", "extra"}, "unexpected argument 'extra'"},
        RejectCase{"OperandAfterEndOfOptions", {"--", "-r"}, "unexpected argument '-r'"},
        RejectCase{"LoneDash", {"-"}, "unexpected argument '-'"},
        RejectCase{"EmptyArgument", {""}, "unexpected argument ''"},
        RejectCase{"ErrorBeforeHelp", {"--bogus", "--help"}, "unknown option '--bogus'"},
        RejectCase{"ParentsWithoutOffspring",
                   {"--parents", "p.csv"},
                   "option '--parents' needs '--offspring' as well"},
        RejectCase{"OffspringWithoutParents",
                   {"--offspring=o.csv"},
                   "option '--offspring' needs '--parents' as well"},
        RejectCase{"MissingWithoutNamedInput",
                   {"--missing", "NA"},
                   "option '--missing' applies to named input ('--parents' and '--offspring')"},
        RejectCase{"ConvertWithNamedInput",
                   {"--parents", "p", "--offspring", "o", "--convert-to-named", "."},
                   "option '--convert-to-named' cannot be combined with '--parents'"},
        RejectCase{"ErrorRateWithoutADecision",
                   {"-r", "2", "--error-rate", "0.05"},
                   "option '--error-rate' applies to a decision ('--pedigree', '--pairs', "
                   "'--summary' or '--report')"},
        RejectCase{"MaxMismatchesWithOnlyMarkers",
                   {"--markers", "m.tsv", "--max-mismatches=1"},
                   "option '--max-mismatches' applies to a decision ('--pedigree', '--pairs', "
                   "'--summary' or '--report')"},
        // The conversion writes its two files only: another output would be
        // asked for and never written.
        RejectCase{"ConvertWithPairs",
                   {"--convert-to-named", ".", "--pairs", "pairs.tsv"},
                   "option '--convert-to-named' cannot be combined with '--pairs'"},
        RejectCase{"ConvertWithMarkers",
                   {"--markers=m.tsv", "--convert-to-named=."},
                   "option '--convert-to-named' cannot be combined with '--markers'"},
        RejectCase{"ConvertWithReport",
                   {"--convert-to-named", ".", "--report", "r.html", "--pedigree", "p.tsv"},
                   "option '--convert-to-named' cannot be combined with '--pedigree'"},
        RejectCase{"LocusNamesWithoutConvert",
                   {"--locus-names", "A,B"},
                   "option '--locus-names' applies to '--convert-to-named'"},
        RejectCase{"SweepWithNothingToShowIt",
                   {"--sweep", "0..4", "--markers", "m.tsv", "--pedigree", "p.tsv"},
                   "option '--sweep' needs '--summary' or '--report' to show it"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamedOptions, AreKeptAsWritten) {
    const CommandLine line = parseCommandLine(
        {"--parents", "my parents.csv", "--offspring=o.csv", "--missing", ",NA,,x"});
    ASSERT_EQ(Action::Run, line.action) << line.problem;
    EXPECT_EQ("my parents.csv", line.settings.named.parentsFile);
    EXPECT_EQ("o.csv", line.settings.named.offspringFile);
    EXPECT_EQ((std::vector<std::string>{"", "NA", "", "x"}), line.settings.named.missingCodes);
    const CommandLine convert =
        parseCommandLine({"--convert-to-named", "data", "--locus-names=A,B.1"});
    ASSERT_EQ(Action::Run, convert.action) << convert.problem;
    EXPECT_EQ("data", convert.settings.named.convertDirectory);
    EXPECT_EQ((std::vector<std::string>{"A", "B.1"}), convert.settings.named.locusNames);
}

TEST(AssignmentOptions, GiveTheFilesAndLimits) {
    const CommandLine line =
        parseCommandLine({"--pedigree", "ped.tsv", "--pairs=pairs.tsv", "--error-rate", "0.05",
                          "--max-mismatches", "2", "-r", "2"});
    ASSERT_EQ(Action::Run, line.action) << line.problem;
    EXPECT_EQ("ped.tsv", line.settings.pedigreeFile.value_or(""));
    EXPECT_EQ("pairs.tsv", line.settings.pairsFile.value_or(""));
    EXPECT_DOUBLE_EQ(0.05, line.settings.errorRate);
    EXPECT_EQ(2, line.settings.maxMismatches.value_or(-1));

    const CommandLine plain = parseCommandLine({"-r", "2"});
    EXPECT_FALSE(plain.settings.pedigreeFile || plain.settings.pairsFile ||
                 plain.settings.maxMismatches);
    EXPECT_DOUBLE_EQ(0.01, plain.settings.errorRate);

    // As R and Python users write small rates.
    const CommandLine exponent = parseCommandLine({"--pedigree", "p.tsv", "--error-rate=1e-3"});
    ASSERT_EQ(Action::Run, exponent.action) << exponent.problem;
    EXPECT_DOUBLE_EQ(0.001, exponent.settings.errorRate);
}

TEST(UsageText, NamesEveryOptionAndFile) {
    const std::string text = usageText();
    for (const char* word : {"-r, --radius N",     "-C, --directory DIR", "-j, --threads N",
                             "--progress",         "--no-progress",       "--parents FILE",
                             "--offspring FILE",   "--missing LIST",      "--convert-to-named DIR",
                             "--locus-names LIST", "--pedigree FILE",     "--pairs FILE",
                             "--error-rate E",     "--max-mismatches K",  "--markers FILE",
                             "--summary FILE",     "--report FILE",       "--sweep A..B",
                             "-h, --help",         "-V, --version",       "parents.PAR",
                             "sons.PRO",           "Parent.out",          "Fam.out",
                             "Famgenotypes.out"}) {
        EXPECT_NE(std::string::npos, text.find(word)) << word;
    }
    EXPECT_EQ(0u, text.rfind("Usage: parentmatch [OPTION]...\n", 0));
}

TEST(StatisticsOptionsParse, TakeAFileNameEach) {
    const CommandLine line =
        parseCommandLine({"--markers", "m.tsv", "--summary=s.json", "--report", "-r.html"});
    ASSERT_EQ(Action::Run, line.action) << line.problem;
    EXPECT_EQ("m.tsv", line.settings.statistics.markers.value_or(""));
    EXPECT_EQ("s.json", line.settings.statistics.summary.value_or(""));
    EXPECT_EQ("-r.html", line.settings.statistics.report.value_or(""));
    EXPECT_FALSE(parseCommandLine({}).settings.statistics.any());
    EXPECT_EQ("option '--report' needs a value", parseCommandLine({"--report"}).problem);
}

TEST(StatisticsOptionsParse, SweepTakesARangeOfRadii) {
    struct Accepted {
        const char* value;
        std::int32_t first, last;
    };
    for (const Accepted& c : {Accepted{"0..8", 0, 8}, Accepted{"3..3", 3, 3},
                              Accepted{"+2..0102", 2, 102}, Accepted{"0..100", 0, 100}}) {
        const CommandLine line = parseCommandLine({"--sweep", c.value, "--summary", "s.json"});
        ASSERT_EQ(Action::Run, line.action) << c.value << ": " << line.problem;
        ASSERT_TRUE(line.settings.statistics.sweep.has_value());
        EXPECT_EQ(c.first, line.settings.statistics.sweep->first) << c.value;
        EXPECT_EQ(c.last, line.settings.statistics.sweep->last) << c.value;
    }
    for (const char* value :
         {"8..0", "0..101", "-1..2", "1..", "..2", "1-4", "a..b", "1..2..3", "", "4"}) {
        const CommandLine line = parseCommandLine({"--sweep", value});
        EXPECT_EQ(Action::Reject, line.action) << value;
        EXPECT_EQ("invalid value '" + std::string(value) +
                      "' for option '--sweep' (two radii A..B with 0 <= A <= B <= A + 100)",
                  line.problem);
    }
}

TEST(VersionText, IsNameAndProjectVersion) {
    EXPECT_EQ("parentmatch " PARENTMATCH_VERSION "\n", versionText());
}

}  // namespace
}  // namespace parentmatch
