#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"
#include "input/genotype_table.hpp"
#include "support/legacy_input.hpp"
#include "support/reference_model.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

AnalysisInput inputOf(const std::string& parents, const std::string& sons) {
    return testing::legacyInputOf(parents, sons);
}

using testing::withRadius;

std::vector<SonRecord> search(const std::string& parents, const std::string& sons,
                              std::int32_t radius) {
    return findCandidateParents(inputOf(parents, sons), withRadius(radius));
}

// The identifiers of a list's parents.
std::vector<std::int32_t> ids(const AnalysisInput& input, const std::vector<Candidate>& list) {
    std::vector<std::int32_t> result;
    for (const Candidate& c : list) result.push_back(input.tables.parentIdentifier(c.parent));
    return result;
}

TEST(CandidateSearchTest, FilesEachParentInOneListWithItsKindAndDistance) {
    // Son (100, 200) at radius 2. Distances: 1001 (0, 2), 1002 (0, 5),
    // 1003 (1, 6), 1004 (3, 3), 2001 (0, 0), 2002 (2, 9), 2003 (0, 9).
    const AnalysisInput input = inputOf(
        "100 202 1001\n100 205 1002\n101 206 1003\n103 203 1004\n200 100 2001\n"
        "102 209 2002\n-99 -99 2004\n100 209 2003\n",
        "100 200\n");
    EXPECT_EQ(1u, input.tables.locusCount());
    const std::vector<SonRecord> records = findCandidateParents(input, withRadius(2));
    ASSERT_EQ(1u, records.size());
    const SonRecord& son = records[0];
    EXPECT_EQ(0u, son.son);
    EXPECT_EQ((std::vector<Candidate>{{0, MatchKind::Included, 0, 2}}), son.mothersIncluded);
    EXPECT_EQ((std::vector<Candidate>{{1, MatchKind::TotalMatch, 0, 5},
                                      {2, MatchKind::PartialMatch, 1, 6}}),
              son.mothersSemiIncluded);
    EXPECT_EQ(
        (std::vector<Candidate>{{4, MatchKind::Included, 0, 0}, {6, MatchKind::Included, 0, 0}}),
        son.fathersIncluded);
    EXPECT_EQ((std::vector<Candidate>{{5, MatchKind::PartialMatch, 2, 9},
                                      {7, MatchKind::TotalMatch, 0, 9}}),
              son.fathersSemiIncluded);
}

TEST(CandidateSearchTest, SonsAreNumberedByRowNotByLine) {
    const AnalysisInput input = inputOf("100 200 1001\n",
                                        "# offspring\n\n100 200\n  \n# more\n\n101 207\n"
                                        "\t\n-99 300 # dropped\n300 -99\n");
    const std::vector<SonRecord> records = findCandidateParents(input, withRadius(0));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), input.sonLabels);
    for (std::uint32_t s = 0; s < 3; ++s) EXPECT_EQ(s, records[s].son);
    EXPECT_EQ((std::vector<std::int32_t>{1001}), ids(input, records[0].mothersIncluded));
    // A son without candidates still has his record.
    EXPECT_TRUE(records[1].mothersIncluded.empty() && records[1].mothersSemiIncluded.empty());
}

TEST(CandidateSearchTest, MothersAndFathersAreToldApartByTheirOwnIdentifier) {
    // All parents match the son exactly; only the split and the order show.
    const struct {
        const char* name;
        std::string parents;
        std::vector<std::int32_t> mothers;
        std::vector<std::int32_t> fathers;
    } cases[] = {
        {"MothersFirst", "5 6 1001\n5 6 1002\n5 6 2001\n5 6 2002\n", {1001, 1002}, {2001, 2002}},
        {"FatherFirst", "5 6 2001\n5 6 1001\n5 6 1002\n", {1001, 1002}, {2001}},
        {"Interleaved", "5 6 1002\n5 6 2005\n5 6 1001\n5 6 2000\n", {1002, 1001}, {2005, 2000}},
        {"FathersOnly", "5 6 2001\n5 6 3000\n", {}, {2001, 3000}},
        {"MothersOnly", "5 6 1999\n5 6 1\n", {1999, 1}, {}},
        {"IdentifierReadAsNumber", "5 6 1500abc\n5 6 2500.7\n", {1500}, {2500}},
        {"MissingIdentifierIsAMother", "5 6 -99\n", {-99}, {}},
        {"BadLastAlleleCarriesIntoIdentifier", "5 -6 2001\n", {unusableValue}, {}},
        {"LargestIdentifier", "5 6 99999999999\n", {}, {int32Max}},
    };
    for (const auto& c : cases) {
        // At radius int32Max even the row with an unusable allele passes.
        const AnalysisInput input = inputOf(c.parents, "5 6\n");
        const auto records = findCandidateParents(input, withRadius(int32Max));
        ASSERT_EQ(1u, records.size()) << c.name;
        std::vector<std::int32_t> mothers = ids(input, records[0].mothersIncluded);
        for (const std::int32_t id : ids(input, records[0].mothersSemiIncluded)) {
            mothers.push_back(id);
        }
        std::vector<std::int32_t> fathers = ids(input, records[0].fathersIncluded);
        for (const std::int32_t id : ids(input, records[0].fathersSemiIncluded)) {
            fathers.push_back(id);
        }
        EXPECT_EQ(c.mothers, mothers) << c.name;
        EXPECT_EQ(c.fathers, fathers) << c.name;
    }
}

TEST(CandidateSearchTest, LabelsAreTheIdentifiersAsWritten) {
    const AnalysisInput input = inputOf("5 6 -99\n5 6 0012\n5 6 99999999999\n", "5 6\n");
    EXPECT_EQ((std::vector<std::string>{"-99", "12", "2147483647"}), input.parentLabels);
    EXPECT_EQ((std::vector<Sex>{Sex::Female, Sex::Female, Sex::Male}), input.parentRoles);
}

TEST(CandidateSearchTest, ParentOfUnknownSexIsTriedInBothRolesButNeverPairedWithItself) {
    AnalysisInput input = inputOf("5 6 1\n5 6 2\n7 8 3\n", "5 6\n");
    input.parentRoles = {Sex::Unknown, Sex::Unknown, Sex::Male};
    const RunParameters parameters = withRadius(0);
    const std::vector<SonRecord> records = findCandidateParents(input, parameters);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), ids(input, records[0].mothersIncluded));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), ids(input, records[0].fathersIncluded));
    EXPECT_EQ((std::vector<Family>{{0, 0, 1}, {0, 1, 0}}),
              assembleFamilies(input, records, parameters));
}

TEST(CandidateSearchTest, InputWithoutARoleOrLabelForEveryoneIsRefused) {
    const auto refused = [](auto change) {
        AnalysisInput input = inputOf("5 6 1\n5 6 2001\n", "5 6\n");
        change(input);
        EXPECT_THROW(findCandidateParents(input, withRadius(0)), Error);
        std::ostringstream out;
        EXPECT_THROW(writeParentReport(out, input, {}, withRadius(0)), Error);
        EXPECT_THROW(writeFamilyReport(out, out, input, {}, withRadius(0)), Error);
    };
    refused([](AnalysisInput& input) { input.parentRoles.pop_back(); });
    refused([](AnalysisInput& input) { input.parentLabels.push_back("x"); });
    refused([](AnalysisInput& input) { input.sonLabels.clear(); });
    // A role outside the three, as a cast from a code would give.
    refused([](AnalysisInput& input) { input.parentRoles[0] = static_cast<Sex>(3); });
}

TEST(CandidateSearchTest, RecordsAndFamiliesOfAnotherInputAreRefused) {
    const AnalysisInput input = inputOf("5 6 1\n5 6 2001\n", "5 6\n");
    const RunParameters parameters = withRadius(0, 1);
    // Another input with a son or a parent more than `input`.
    for (const auto& [parents, sons] : {std::pair{"5 6 1\n5 6 2001\n", "5 6\n5 6\n"},
                                        std::pair{"5 6 1\n5 6 2001\n5 6 2\n", "5 6\n"}}) {
        const AnalysisInput other = inputOf(parents, sons);
        std::vector<SonRecord> records = findCandidateParents(other, parameters);
        std::vector<Family> families = assembleFamilies(other, records, parameters);
        records.erase(records.begin(), records.end() - 1);
        families.erase(families.begin(), families.end() - 1);
        std::ostringstream out;
        EXPECT_THROW(writeParentReport(out, input, records, parameters), Error) << parents;
        EXPECT_THROW(assembleFamilies(input, records, parameters), Error) << parents;
        EXPECT_THROW(writeFamilyReportFromSearch(out, out, input, records, parameters), Error)
            << parents;
        EXPECT_THROW(writeFamilyReport(out, out, input, families, parameters), Error) << parents;
    }
}

TEST(CandidateSearchTest, ARecordNamingAParentBeyondTheTableInAnyListIsRefused) {
    const AnalysisInput input = inputOf("5 6 1\n5 6 2001\n", "5 6\n");
    const RunParameters parameters = withRadius(0, 1);
    using List = std::vector<Candidate> SonRecord::*;
    for (const List list : {&SonRecord::mothersIncluded, &SonRecord::mothersSemiIncluded,
                            &SonRecord::fathersIncluded, &SonRecord::fathersSemiIncluded}) {
        std::vector<SonRecord> records = findCandidateParents(input, parameters);
        (records[0].*list).push_back({2, MatchKind::TotalMatch, 0, 1});
        std::ostringstream out;
        EXPECT_THROW(writeParentReport(out, input, records, parameters), Error);
        EXPECT_THROW(assembleFamilies(input, records, parameters), Error);
    }
}

TEST(CandidateSearchTest, NegativeRadiusFilesNobody) {
    for (const std::int32_t radius : {-1, -2, int32Min}) {
        const auto records = search("5 6 1001\n-99 -99 2001\n", "5 6\n5 6\n", radius);
        ASSERT_EQ(2u, records.size());
        for (const SonRecord& son : records) {
            EXPECT_TRUE(son.mothersIncluded.empty() && son.mothersSemiIncluded.empty() &&
                        son.fathersIncluded.empty() && son.fathersSemiIncluded.empty())
                << radius;
        }
    }
}

TEST(CandidateSearchTest, ProgressCountsEverySonOnceWhateverTheBlocks) {
    // The progress line adds up what the search reports block by block: a
    // short last block or an empty one must not make it overshoot.
    for (const std::size_t sonCount : {1, 63, 64, 65, 130}) {
        std::string sons;
        for (std::size_t s = 0; s < sonCount; ++s) sons += "5 6\n";
        const AnalysisInput input = inputOf("5 6 1001\n5 6 2001\n", sons);
        for (const unsigned threads : {1u, 3u}) {
            std::atomic<std::size_t> searched{0};
            const auto records = findCandidateParents(
                input, withRadius(0, threads), [&](std::size_t count) { searched += count; });
            ASSERT_EQ(sonCount, records.size());
            EXPECT_EQ(sonCount, searched.load()) << sonCount << " sons, " << threads << " threads";
        }
    }
}

TEST(CandidateSearchTest, ValuesAtTheLimitsSaturateInsteadOfOverflowing) {
    GenotypeTable parents("parents.PAR", "#");
    const std::int32_t far[] = {int32Max, int32Max, int32Max, int32Max, 2001};
    parents.appendRow(far, false, 1);
    const std::int32_t near[] = {unusableValue + 1, unusableValue + 1, unusableValue, int32Max,
                                 2002};
    parents.appendRow(near, false, 2);
    GenotypeTable sons("sons.PRO", "#");
    // Against 2001 both loci measure (0, 2147583647): the sum saturates to
    // (0, 2147483647). Against 2002 the distance is (1, 2147483647).
    const std::int32_t son[] = {unusableValue, int32Max, unusableValue, int32Max};
    sons.appendRow(son, false, 1);
    const AnalysisInput input =
        legacyAnalysisInput(checkTables(std::move(parents), std::move(sons)), RunParameters{});

    const struct {
        std::int32_t radius;
        std::vector<Candidate> included;
        std::vector<Candidate> semiIncluded;
    } cases[] = {
        {int32Max,
         {{0, MatchKind::Included, 0, int32Max}},
         {{1, MatchKind::PartialMatch, 1, int32Max}}},
        {int32Max - 1,
         {},
         {{0, MatchKind::TotalMatch, 0, int32Max}, {1, MatchKind::PartialMatch, 1, int32Max}}},
        {0, {}, {{0, MatchKind::TotalMatch, 0, int32Max}}},
    };
    for (const auto& c : cases) {
        const auto records = findCandidateParents(input, withRadius(c.radius));
        EXPECT_EQ(c.included, records[0].fathersIncluded) << c.radius;
        EXPECT_EQ(c.semiIncluded, records[0].fathersSemiIncluded) << c.radius;
        EXPECT_EQ(model::search(input, c.radius, -99), records) << c.radius;
    }
}

struct FatalCase {
    const char* name;
    std::string parents;
    std::string sons;
    std::string text;
    std::string diagnostic;  // empty: any
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class CheckTablesRefuses : public ::testing::TestWithParam<FatalCase> {};

TEST_P(CheckTablesRefuses, WithTheMessageOfTheFirstBrokenCheck) {
    const FatalCase& c = GetParam();
    const RunParameters parameters;
    try {
        checkTables(parseGenotypeTable(c.parents, "parents.PAR", parameters),
                    parseGenotypeTable(c.sons, "sons.PRO", parameters));
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(c.text, error.what());
        if (!c.diagnostic.empty()) {
            EXPECT_EQ(c.diagnostic, error.diagnostic());
        }
    }
}

const std::string sonsWrong = "WRONG NUMBER OF COLUMNS IN SONS FILE\n";
const std::string parentsWrong = "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n";

INSTANTIATE_TEST_SUITE_P(
    Tables, CheckTablesRefuses,
    ::testing::Values(
        FatalCase{"EmptyParentsBeforeEmptySons", "# only a comment\n\n", "", "EMPTY PARENTS FILE\n",
                  ""},
        FatalCase{"EmptyParentsBeforeOddSons", "", "1 2 3\n", "EMPTY PARENTS FILE\n", ""},
        FatalCase{"EmptySons", "1 2 1001\n1 2 3 4 5\n", "#\n", "EMPTY SONS FILE\n", ""},
        FatalCase{"OddFirstSonsRow", "1 2 3 4 5 6 1001\n", "1 2 3 4 5 6 7\n", sonsWrong,
                  "sons.PRO:1: 7 values, expected an even number (two per locus)"},
        FatalCase{"OddFirstSonsRowBeforeShortParents", "1 2\n", "1 2 3\n", sonsWrong, ""},
        FatalCase{"ShortLaterSonsRow", "1 2 3 4 1001\n", "1 2 3 4\n# note\n\n1 2 3 4\n1 2 3\n",
                  sonsWrong,
                  "sons.PRO:5: 3 values, expected 4"
                  " (two allele sizes per locus, as on line 1)"},
        FatalCase{"LongLaterSonsRow", "1 2 3 4 1001\n", "1 2 3 4\n1 2 3 4 5 6\n", sonsWrong,
                  "sons.PRO:2: 6 values, expected 4"
                  " (two allele sizes per locus, as on line 1)"},
        FatalCase{"SonsCheckedBeforeParents", "1 2 3 1001\n", "1 2 3 4\n1 2\n", sonsWrong,
                  "sons.PRO:2: 2 values, expected 4"
                  " (two allele sizes per locus, as on line 1)"},
        FatalCase{"ShortParentsRow", "1 2 3 4 1001\n\n1 2 3 4\n", "1 2 3 4\n", parentsWrong,
                  "parents.PAR:3: 4 values, expected 5"
                  " (two allele sizes per locus, as in the sons table, then the identifier)"},
        FatalCase{"LongParentsRowIsNotReadAsAllele", "1 2 3 4 5 6 1001\n", "1 2 3 4\n",
                  parentsWrong,
                  "parents.PAR:1: 7 values, expected 5"
                  " (two allele sizes per locus, as in the sons table, then the identifier)"},
        FatalCase{"FirstBrokenParentsRowIsNamed", "1 2 3 4 1001\n1 2 3 1002\n1 2 1003\n",
                  "1 2 3 4\n", parentsWrong,
                  "parents.PAR:2: 4 values, expected 5"
                  " (two allele sizes per locus, as in the sons table, then the identifier)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckTables, ErrorSaysWhereAsAPublicError) {
    const RunParameters parameters;
    try {
        checkTables(parseGenotypeTable("1 2 1001\n\n1 2\n", "parents.PAR", parameters),
                    parseGenotypeTable("1 2\n", "sons.PRO", parameters));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(parentsWrong, error.what());
        EXPECT_EQ("parents.PAR", error.file());
        EXPECT_EQ(3u, error.line());
    }
}

std::string randomTable(std::mt19937& random, int rows, int loci, bool withIds) {
    std::uniform_int_distribution<int> allele(96, 112);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> id(1990, 2010);
    std::string text;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < 2 * loci; ++k) {
            text += percent(random) < 3 ? "-99" : std::to_string(allele(random));
            text += ' ';
        }
        if (withIds) text += std::to_string(id(random));
        text += '\n';
    }
    return text;
}

TEST(CandidateSearchTest, ShortcutsGiveTheListsOfTheFullMeasure) {
    // 150 sons make several blocks, so the threaded search is compared too.
    std::mt19937 random(20260101);
    for (const int loci : {1, 3, 7}) {
        const AnalysisInput input =
            inputOf(randomTable(random, 40, loci, true), randomTable(random, 150, loci, false));
        for (const std::int32_t radius : {-1, 0, 1, 2, 4, 9, 30, int32Max}) {
            const auto expected = model::search(input, radius, -99);
            EXPECT_EQ(expected, findCandidateParents(input, withRadius(radius, 1)))
                << loci << " loci, radius " << radius;
            EXPECT_EQ(expected, findCandidateParents(input, withRadius(radius, 4)))
                << loci << " loci, radius " << radius;
        }
    }
}

// Everything an analysis gives, to compare runs.
struct Outcome {
    std::vector<SonRecord> sons;
    std::vector<Family> families;
    std::string parentReport;
    std::string familyTable;
    std::string genotypes;
    bool operator==(const Outcome&) const = default;
};

Outcome analyse(const std::string& parents, const std::string& sons, const RunParameters& p) {
    const RunParameters parameters = p;
    const AnalysisInput input = testing::legacyInputOf(parents, sons, parameters);
    Outcome outcome;
    outcome.sons = findCandidateParents(input, parameters);
    outcome.families = assembleFamilies(input, outcome.sons, parameters);
    std::ostringstream parentReport;
    std::ostringstream familyTable;
    std::ostringstream genotypes;
    writeParentReport(parentReport, input, outcome.sons, parameters);
    writeFamilyReport(familyTable, genotypes, input, outcome.families, parameters);
    outcome.parentReport = parentReport.str();
    outcome.familyTable = familyTable.str();
    outcome.genotypes = genotypes.str();
    return outcome;
}

TEST(CandidateSearchTest, TwoAnalysesInTwoThreadsGiveTheirSequentialResults) {
    // Different tables, radii and missing codes, so shared state would show.
    std::mt19937 random(77);
    const std::string parentsA = randomTable(random, 60, 4, true);
    const std::string sonsA = randomTable(random, 300, 4, false);
    std::string parentsB = randomTable(random, 50, 6, true);
    std::string sonsB = randomTable(random, 250, 6, false);
    for (std::string* text : {&parentsB, &sonsB}) {
        for (std::size_t at = text->find("-99"); at != std::string::npos;
             at = text->find("-99", at)) {
            text->replace(at, 3, "-77");
        }
    }
    RunParameters a = withRadius(2, 2);
    RunParameters b = withRadius(5, 3);
    b.missingValueCode = -77;
    b.motherIdLimit = 2005;
    const Outcome expectedA = analyse(parentsA, sonsA, a);
    const Outcome expectedB = analyse(parentsB, sonsB, b);
    ASSERT_NE(expectedA.familyTable, expectedB.familyTable);
    for (int round = 0; round < 3; ++round) {
        Outcome gotA;
        Outcome gotB;
        std::thread first([&] { gotA = analyse(parentsA, sonsA, a); });
        std::thread second([&] { gotB = analyse(parentsB, sonsB, b); });
        first.join();
        second.join();
        EXPECT_EQ(expectedA, gotA);
        EXPECT_EQ(expectedB, gotB);
    }
}

}  // namespace
}  // namespace parentmatch
