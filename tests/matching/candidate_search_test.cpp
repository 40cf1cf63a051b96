#include "matching/candidate_search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/fatal_error.hpp"
#include "input/genotype_table.hpp"
#include "matching/genotype.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

GenotypeTable parentsTable(const std::string& content) {
    return parseGenotypeTable(content, "parents.PAR", -99, "#");
}

GenotypeTable sonsTable(const std::string& content) {
    return parseGenotypeTable(content, "sons.PRO", -99, "#");
}

std::vector<std::int32_t> ids(const std::vector<Individual>& list) {
    std::vector<std::int32_t> result;
    for (const Individual& individual : list) result.push_back(individual.id);
    return result;
}

class CandidateSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { setMissingValueCode(-99); }
    void TearDown() override { setMissingValueCode(0); }

    std::vector<SonRecord> search(const std::string& parents, const std::string& sons,
                                  std::int32_t radius) {
        GenotypeTable parentTable = parentsTable(parents);
        GenotypeTable sonTable = sonsTable(sons);
        std::vector<SonRecord> records;
        findCandidateParents(parentTable, sonTable, records, radius);
        return records;
    }
};

TEST_F(CandidateSearchTest, FilesEachParentInOneListWithItsOwnFlags) {
    // Son (100, 200) at radius 2. Distances: 1001 (0, 2), 1002 (0, 5),
    // 1003 (1, 6), 1004 (3, 3), 2001 (0, 0), 2002 (2, 9), 2003 (0, 9).
    const std::string parents =
        "100 202 1001\n"
        "100 205 1002\n"
        "101 206 1003\n"
        "103 203 1004\n"
        "200 100 2001\n"
        "102 209 2002\n"
        "-99 -99 2004\n"
        "100 209 2003\n";
    GenotypeTable parentTable = parentsTable(parents);
    GenotypeTable sonTable = sonsTable("100 200\n");
    std::vector<SonRecord> records;
    findCandidateParents(parentTable, sonTable, records, 2);
    EXPECT_EQ(1, parentTable.locusCount());
    EXPECT_EQ(1, sonTable.locusCount());

    ASSERT_EQ(1u, records.size());
    const SonRecord& son = records[0];
    EXPECT_EQ(1, son.id);
    EXPECT_EQ(makeLocus(2, 2), son.genotype.radius);
    EXPECT_EQ(std::vector<Locus>{makeLocus(100, 200)}, son.genotype.loci);
    EXPECT_FALSE(son.missingData);

    EXPECT_EQ((std::vector<std::int32_t>{1001}), ids(son.mothersIncluded));
    EXPECT_EQ((std::vector<std::int32_t>{1002, 1003}), ids(son.mothersSemiIncluded));
    EXPECT_EQ((std::vector<std::int32_t>{2001, 2004}), ids(son.fathersIncluded));
    EXPECT_EQ((std::vector<std::int32_t>{2002, 2003}), ids(son.fathersSemiIncluded));

    for (const auto* list : {&son.mothersIncluded, &son.fathersIncluded}) {
        for (const Individual& parent : *list) {
            EXPECT_TRUE(parent.included && parent.totalMatch) << parent.id;
            EXPECT_FALSE(parent.semiIncluded || parent.inFamily) << parent.id;
        }
    }
    for (const auto* list : {&son.mothersSemiIncluded, &son.fathersSemiIncluded}) {
        for (const Individual& parent : *list) {
            EXPECT_TRUE(parent.semiIncluded) << parent.id;
            EXPECT_FALSE(parent.included || parent.inFamily) << parent.id;
        }
    }
    EXPECT_TRUE(son.mothersSemiIncluded[0].totalMatch);   // (0, 5)
    EXPECT_FALSE(son.mothersSemiIncluded[1].totalMatch);  // (1, 6)
    EXPECT_FALSE(son.fathersSemiIncluded[0].totalMatch);  // (2, 9)
    EXPECT_TRUE(son.fathersSemiIncluded[1].totalMatch);   // (0, 9)

    // Filed copies keep the loci as read and the row's missing bit.
    EXPECT_EQ(std::vector<Locus>{makeLocus(200, 100)}, son.fathersIncluded[0].genotype.loci);
    EXPECT_EQ(100, son.fathersIncluded[0].alleleSpread);
    EXPECT_FALSE(son.fathersIncluded[0].missingData);
    EXPECT_TRUE(son.fathersIncluded[1].missingData);
}

TEST_F(CandidateSearchTest, SonsAreNumberedByRowNotByLine) {
    const auto records = search("100 200 1001\n",
                                "# offspring\n\n100 200\n  \n# more\n\n101 207\n"
                                "\t\n-99 300 # dropped\n300 -99\n",
                                0);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(1, records[0].id);
    EXPECT_EQ(2, records[1].id);
    EXPECT_EQ(3, records[2].id);
    EXPECT_EQ((std::vector<std::int32_t>{1001}), ids(records[0].mothersIncluded));
    // A son without candidates still has his record.
    EXPECT_TRUE(records[1].mothersIncluded.empty() && records[1].mothersSemiIncluded.empty());
    EXPECT_TRUE(records[2].missingData);
    EXPECT_FALSE(records[0].missingData);
}

TEST_F(CandidateSearchTest, AppendsAfterRecordsAlreadyThere) {
    GenotypeTable parentTable = parentsTable("100 200 1001\n");
    GenotypeTable sonTable = sonsTable("100 200\n100 200\n");
    std::vector<SonRecord> records(1);
    records[0].id = 77;
    findCandidateParents(parentTable, sonTable, records, 0);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(77, records[0].id);
    EXPECT_EQ(1, records[1].id);
    EXPECT_EQ(2, records[2].id);
}

TEST_F(CandidateSearchTest, MothersAndFathersAreToldApartByTheirOwnIdentifier) {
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
        const auto records = search(c.parents, "5 6\n", int32Max);
        ASSERT_EQ(1u, records.size()) << c.name;
        std::vector<std::int32_t> mothers = ids(records[0].mothersIncluded);
        for (const std::int32_t id : ids(records[0].mothersSemiIncluded)) mothers.push_back(id);
        std::vector<std::int32_t> fathers = ids(records[0].fathersIncluded);
        for (const std::int32_t id : ids(records[0].fathersSemiIncluded)) fathers.push_back(id);
        EXPECT_EQ(c.mothers, mothers) << c.name;
        EXPECT_EQ(c.fathers, fathers) << c.name;
    }
}

TEST_F(CandidateSearchTest, MissingIdentifierMarksTheParent) {
    const auto records = search("5 6 -99\n5 6 1001\n", "5 6\n", 0);
    ASSERT_EQ(2u, records[0].mothersIncluded.size());
    EXPECT_TRUE(records[0].mothersIncluded[0].missingData);
    EXPECT_FALSE(records[0].mothersIncluded[1].missingData);
}

TEST_F(CandidateSearchTest, NegativeRadiusFilesNobody) {
    for (const std::int32_t radius : {-1, -2, int32Min}) {
        const auto records = search("5 6 1001\n-99 -99 2001\n", "5 6\n5 6\n", radius);
        ASSERT_EQ(2u, records.size());
        for (const SonRecord& son : records) {
            EXPECT_TRUE(son.mothersIncluded.empty() && son.mothersSemiIncluded.empty() &&
                        son.fathersIncluded.empty() && son.fathersSemiIncluded.empty())
                << radius;
            EXPECT_EQ(makeLocus(radius, radius), son.genotype.radius);
        }
    }
}

TEST_F(CandidateSearchTest, EachCopyDescribesItsOwnSon) {
    // Parent 2001 is included for son 1 (0, 0) and semi-included for son 2 (0, 10).
    const auto records = search("100 200 2001\n", "100 200\n100 210\n", 4);
    ASSERT_EQ(1u, records[0].fathersIncluded.size());
    ASSERT_EQ(1u, records[1].fathersSemiIncluded.size());
    const Individual& included = records[0].fathersIncluded[0];
    const Individual& semi = records[1].fathersSemiIncluded[0];
    EXPECT_TRUE(included.included && !included.semiIncluded && included.totalMatch);
    EXPECT_TRUE(!semi.included && semi.semiIncluded && semi.totalMatch);
    EXPECT_TRUE(records[0].fathersSemiIncluded.empty());
    EXPECT_TRUE(records[1].fathersIncluded.empty());
}

TEST_F(CandidateSearchTest, ValuesAtTheLimitsSaturateInsteadOfOverflowing) {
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

    const struct {
        std::int32_t radius;
        std::vector<std::int32_t> included;
        std::vector<std::int32_t> semiIncluded;
        bool firstSemiTotalMatch;
    } cases[] = {
        {int32Max, {2001}, {2002}, false},
        {int32Max - 1, {}, {2001, 2002}, true},
        {0, {}, {2001}, true},
    };
    for (const auto& c : cases) {
        std::vector<SonRecord> records;
        findCandidateParents(parents, sons, records, c.radius);
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.included, ids(records[0].fathersIncluded)) << c.radius;
        EXPECT_EQ(c.semiIncluded, ids(records[0].fathersSemiIncluded)) << c.radius;
        if (!records[0].fathersSemiIncluded.empty()) {
            EXPECT_EQ(c.firstSemiTotalMatch, records[0].fathersSemiIncluded[0].totalMatch)
                << c.radius;
        }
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

class CandidateSearchRefuses : public CandidateSearchTest,
                               public ::testing::WithParamInterface<FatalCase> {};

TEST_P(CandidateSearchRefuses, WithTheMessageOfTheFirstBrokenCheck) {
    const FatalCase& c = GetParam();
    GenotypeTable parentTable = parentsTable(c.parents);
    GenotypeTable sonTable = sonsTable(c.sons);
    std::vector<SonRecord> records;
    try {
        findCandidateParents(parentTable, sonTable, records, 2);
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(c.text, error.text());
        EXPECT_EQ(FatalDestination::StandardOutput, error.destination());
        EXPECT_EQ(1, error.status());
        if (!c.diagnostic.empty()) {
            EXPECT_EQ(c.diagnostic, error.diagnostic());
        }
    }
    EXPECT_TRUE(records.empty());
}

const std::string sonsWrong = "WRONG NUMBER OF COLUMNS IN SONS FILE\n";
const std::string parentsWrong = "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n";

INSTANTIATE_TEST_SUITE_P(
    Tables, CandidateSearchRefuses,
    ::testing::Values(
        FatalCase{"EmptyParentsBeforeEmptySons", "# only a comment\n\n", "", "EMPTY PARENTS FILE\n",
                  ""},
        FatalCase{"EmptyParentsBeforeOddSons", "", "1 2 3\n", "EMPTY PARENTS FILE\n", ""},
        FatalCase{"EmptySons", "1 2 1001\n1 2 3 4 5\n", "#\n", "EMPTY SONS FILE\n", ""},
        FatalCase{"OddFirstSonsRow", "1 2 3 4 5 6 1001\n", "1 2 3 4 5 6 7\n", sonsWrong, ""},
        FatalCase{"OddFirstSonsRowBeforeShortParents", "1 2\n", "1 2 3\n", sonsWrong, ""},
        FatalCase{"ShortLaterSonsRow", "1 2 3 4 1001\n", "1 2 3 4\n# note\n\n1 2 3 4\n1 2 3\n",
                  sonsWrong, "sons.PRO:5: 3 values, expected 4"},
        FatalCase{"LongLaterSonsRow", "1 2 3 4 1001\n", "1 2 3 4\n1 2 3 4 5 6\n", sonsWrong,
                  "sons.PRO:2: 6 values, expected 4"},
        FatalCase{"SonsCheckedBeforeParents", "1 2 3 1001\n", "1 2 3 4\n1 2\n", sonsWrong,
                  "sons.PRO:2: 2 values, expected 4"},
        FatalCase{"ShortParentsRow", "1 2 3 4 1001\n\n1 2 3 4\n", "1 2 3 4\n", parentsWrong,
                  "parents.PAR:3: 4 values, expected 5"},
        FatalCase{"LongParentsRowIsNotReadAsAllele", "1 2 3 4 5 6 1001\n", "1 2 3 4\n",
                  parentsWrong, "parents.PAR:1: 7 values, expected 5"},
        FatalCase{"FirstBrokenParentsRowIsNamed", "1 2 3 4 1001\n1 2 3 1002\n1 2 1003\n",
                  "1 2 3 4\n", parentsWrong, "parents.PAR:2: 4 values, expected 5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The search as the rules state it: every parent measured in full by the
// inclusion tests of the son's genotype.
std::vector<SonRecord> referenceSearch(const GenotypeTable& parents, const GenotypeTable& sons,
                                       std::int32_t radius) {
    std::vector<SonRecord> records;
    for (std::size_t s = 0; s < sons.rowCount(); ++s) {
        SonRecord son = sonFromRow(sons, s);
        son.missingData = sons.rowHasMissingValue(s);
        son.genotype.radius = makeLocus(radius, radius);
        son.id = static_cast<std::int32_t>(s + 1);
        for (const bool mothers : {true, false}) {
            for (std::size_t p = 0; p < parents.rowCount(); ++p) {
                Individual parent = individualFromRow(parents, p);
                if ((parent.id < motherIdLimit) != mothers) continue;
                parent.missingData = parents.rowHasMissingValue(p);
                bool totalMatch = false;
                if (son.genotype.isIncluded(parent.genotype.loci)) {
                    parent.included = true;
                    parent.totalMatch = true;
                    (mothers ? son.mothersIncluded : son.fathersIncluded).push_back(parent);
                } else if (son.genotype.isSemiIncluded(parent.genotype.loci, totalMatch)) {
                    parent.semiIncluded = true;
                    parent.totalMatch = totalMatch;
                    (mothers ? son.mothersSemiIncluded : son.fathersSemiIncluded).push_back(parent);
                }
            }
        }
        records.push_back(son);
    }
    return records;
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

TEST_F(CandidateSearchTest, ShortcutsGiveTheListsOfTheFullMeasure) {
    // 150 sons make several blocks, so the threaded search is compared too.
    std::mt19937 random(20260101);
    for (const int loci : {1, 3, 7}) {
        GenotypeTable parents = parentsTable(randomTable(random, 40, loci, true));
        GenotypeTable sons = sonsTable(randomTable(random, 150, loci, false));
        for (const std::int32_t radius : {-1, 0, 1, 2, 4, 9, 30, int32Max}) {
            std::vector<SonRecord> single;
            findCandidateParents(parents, sons, single, radius, 1);
            const auto expected = referenceSearch(parents, sons, radius);
            EXPECT_EQ(expected, single) << loci << " loci, radius " << radius;
            std::vector<SonRecord> threaded;
            findCandidateParents(parents, sons, threaded, radius, 4);
            EXPECT_EQ(expected, threaded) << loci << " loci, radius " << radius;
        }
    }
}

}  // namespace
}  // namespace parentmatch
