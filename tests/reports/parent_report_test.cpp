/*
 * Checks the candidate parent report against exact text. Inputs supply only labels and row counts,
 * while the candidates and their match kinds are put together by hand as SonRecords, so no search
 * takes part. The report helper runs writeParentReport into a string, and the tests cover line
 * pairing, labels, empty cases and the independence of the result from the thread count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/legacy_input.hpp"

namespace parentmatch {
namespace {

const std::string separator(65, '-');
// The separator is used twice over: below the column titles and again after each son's block.
const std::string header = "SONS\t\tMOTHERS\t\t\t\tFATHERS\t\n" + separator + "\n";

// Parents 0..n-1 with the given identifiers, as many sons; every genotype 1 2.
AnalysisInput inputWith(const std::vector<std::int32_t>& ids, std::size_t sons) {
    // All genotypes are alike, so a difference in the printed match can come only from the kind
    // set in the Candidate.
    std::string parents;
    for (const std::int32_t id : ids) parents += "1 2 " + std::to_string(id) + "\n";
    std::string sonRows;
    for (std::size_t s = 0; s < sons; ++s) sonRows += "1 2\n";
    return testing::legacyInputOf(parents, sonRows);
}

// The three kinds are printed differently: Included as I-TOTAL MATCH, TotalMatch as S-TOTAL MATCH
// and PartialMatch as NON-TOTAL MATCH. The argument is the parent's row, counted from 0, not his
// identifier.
Candidate included(std::uint32_t parent) { return {parent, MatchKind::Included}; }
Candidate total(std::uint32_t parent) { return {parent, MatchKind::TotalMatch}; }
Candidate partial(std::uint32_t parent) { return {parent, MatchKind::PartialMatch}; }

// The lists are, in order, included mothers, semi-included mothers, included fathers and
// semi-included fathers. The number counts from 0 and is printed one higher, so son(2) heads his
// block with 3.
SonRecord son(std::uint32_t number, std::vector<Candidate> mi = {}, std::vector<Candidate> ms = {},
              std::vector<Candidate> pi = {}, std::vector<Candidate> ps = {}) {
    return {number, std::move(mi), std::move(ms), std::move(pi), std::move(ps)};
}

std::string report(const AnalysisInput& input, const std::vector<SonRecord>& sons,
                   std::int32_t radius, unsigned threads = 1) {
    RunParameters parameters;
    parameters.radius = radius;
    parameters.threads = threads;
    std::ostringstream out;
    writeParentReport(out, input, sons, parameters);
    return out.str();
}

TEST(ParentReportTest, PairsMothersAndFathersLineByLine) {
    // Parents 0..4: 1003, 1007, 1010, 1012, 2001, 2006, 2004, 2009
    const AnalysisInput input = inputWith({1003, 1007, 1010, 1012, 2001, 2006, 2004, 2009}, 3);
    // Each side is its included list followed by its semi-included list, and line n holds the nth
    // of both. With three mothers and four fathers, the fourth line has seven tabs in place of a
    // mother. Son 2 has no candidates and leaves no trace, not even a separator.
    const std::string expected =
        "Radius = 2\n"
        "\n" +
        header +
        "\n"
        "1\t\t1003(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
        "\t\t1007(S-TOTAL MATCH)\t\t2006(I-TOTAL MATCH)\n"
        "\t\t1010(NON-TOTAL MATCH)\t\t2004(NON-TOTAL MATCH)\n"
        "\t\t\t\t\t\t\t2009(S-TOTAL MATCH)\n" +
        separator +
        "\n"
        "\n"
        "3\t\t1012(I-TOTAL MATCH)\t\t\n" +
        separator + "\n";
    EXPECT_EQ(expected, report(input,
                               {son(0, {included(0)}, {total(1), partial(2)},
                                    {included(4), included(5)}, {partial(6), total(7)}),
                                son(1), son(2, {included(3)})},
                               2));
}

TEST(ParentReportTest, WritesTheLabelsItIsGiven) {
    AnalysisInput input = inputWith({1001, 2001}, 2);
    // The label "first" must not appear, as that son has no candidates.
    input.parentLabels = {"dam-A", "sire B"};
    input.sonLabels = {"first", "pup_2"};
    EXPECT_EQ("Radius = 1\n\n" + header +
                  "\npup_2\t\tdam-A(I-TOTAL MATCH)\t\tsire B(S-TOTAL MATCH)\n" + separator + "\n",
              report(input, {son(0), son(1, {included(0)}, {}, {}, {total(1)})}, 1));
}

TEST(ParentReportTest, ManySonsGiveEachSonsBlockInOrderOnAnyNumberOfThreads) {
    // Enough sons, some with hundreds of candidates, for the report to be
    // formatted in many blocks; each son's block is what it gets alone.
    constexpr std::size_t sonCount = 1500;
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < 300; ++i) ids.push_back(i < 150 ? 1001 + i : 2001 + i);
    const AnalysisInput input = inputWith(ids, sonCount);
    std::vector<SonRecord> sons;
    std::string expected = "Radius = 2\n\n" + header;
    for (std::uint32_t s = 0; s < sonCount; ++s) {
        // Every 97th son gets 150 mothers and no father, since 150 % 3 is 0. The others get 0 to 4
        // mothers and 0 to 2 fathers, so long, short and empty blocks are mixed.
        const std::uint32_t many = s % 97 == 0 ? 150 : s % 5;
        std::vector<Candidate> mothers;
        std::vector<Candidate> fathers;
        // Starting at s and wrapping at 150 gives each son a different order without naming a
        // mother twice.
        for (std::uint32_t c = 0; c < many; ++c) mothers.push_back(included((s + c) % 150));
        for (std::uint32_t c = 0; c < many % 3; ++c)
            fathers.push_back(partial(150 + (s + c) % 150));
        sons.push_back(son(s, mothers, {}, {}, fathers));
        // The son's report on his own, minus the fixed opening, is his block. This works because
        // his number comes from the record and not from his place in the list; a son without
        // candidates adds an empty string.
        expected += report(input, {sons.back()}, 2).substr(("Radius = 2\n\n" + header).size());
    }
    for (const unsigned threads : {1u, 3u, 8u}) {
        EXPECT_EQ(expected, report(input, sons, 2, threads)) << threads << " threads";
    }
}

struct ReportCase {
    const char* name;
    std::vector<SonRecord> sons;
    std::int32_t radius;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class ParentReportCases : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ParentReportCases, WritesExactly) {
    // Parents 0..2 are 1001, 1002, 1003; 3..5 are 2001, 2002, 2003; 6 and 7
    // are -100000 and -99.
    const AnalysisInput input = inputWith({1001, 1002, 1003, 2001, 2002, 2003, -100000, -99}, 9);
    EXPECT_EQ(GetParam().expected, report(input, GetParam().sons, GetParam().radius));
}

// With an empty son list the radius line is dropped and only its line break stays, whereas sons
// without candidates keep it. Father-only lines start with seven tabs after any number, and
// mother-only lines end in two. Pairing ignores the match kind: the second included mother stands
// beside a semi-included father. The last case needs the ninth son row, as son(8) is written as 9.
// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ParentReportCases,
    ::testing::Values(
        ReportCase{"NoSonsHasNoRadiusLine", {}, 2, "\n" + header},
        ReportCase{
            "SonsWithoutCandidatesGetNoBlock", {son(0), son(1)}, 4, "Radius = 4\n\n" + header},
        ReportCase{"FathersOnlyFollowTheNumberDirectly",
                   {son(0), son(1), son(2), son(3), son(4, {}, {}, {included(4)}, {partial(5)})},
                   2,
                   "Radius = 2\n\n" + header +
                       "\n5\t\t\t\t\t\t\t2002(I-TOTAL MATCH)\n"
                       "\t\t\t\t\t\t\t2003(NON-TOTAL MATCH)\n" +
                       separator + "\n"},
        ReportCase{"MothersOnlyEndEveryLineWithTwoTabs",
                   {son(0, {included(0)}, {total(1)})},
                   0,
                   "Radius = 0\n\n" + header +
                       "\n1\t\t1001(I-TOTAL MATCH)\t\t\n"
                       "\t\t1002(S-TOTAL MATCH)\t\t\n" +
                       separator + "\n"},
        ReportCase{"PairingGoesByPositionOnly",
                   {son(0, {included(0), included(1)}, {partial(2)}, {included(3)},
                        {total(4), partial(5)})},
                   2,
                   "Radius = 2\n\n" + header +
                       "\n1\t\t1001(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
                       "\t\t1002(I-TOTAL MATCH)\t\t2002(S-TOTAL MATCH)\n"
                       "\t\t1003(NON-TOTAL MATCH)\t\t2003(NON-TOTAL MATCH)\n" +
                       separator + "\n"},
        ReportCase{"NumberIsTheRowAndSignsAreWritten",
                   {son(8, {included(6)}, {}, {}, {total(7)})},
                   -3,
                   "Radius = -3\n\n" + header +
                       "\n9\t\t-100000(I-TOTAL MATCH)\t\t-99(S-TOTAL MATCH)\n" + separator + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace parentmatch
