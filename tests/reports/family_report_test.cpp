/*
 * Pins the exact text of the two family outputs, the table and the genotype listing. The earlier
 * tests pass son, mother and father indices through the report helper to writeFamilyReport and
 * compare whole strings or searched parts. The last two run findCandidateParents, then
 * assembleFamilies, and use the listing made from those families as the reference that
 * writeFamilyReportFromSearch must reproduce byte for byte from the candidate records. Indices
 * count from 0, while the default son labels count from 1.
 */
#include "reports/family_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/legacy_input.hpp"

namespace parentmatch {
namespace {

const std::string separator(65, '-');
// The count line ends in its own line break, so the one that opens the header leaves an empty line
// between them.
const std::string header = "\nSON\t\tMOTHER\tFATHER\n" + separator + "\n";

struct Written {
    std::string table;
    std::string genotypes;
};

// The families are printed as given and in the given order; the radius shows up as the number in
// the count line.
Written report(const AnalysisInput& input, const std::vector<Family>& families,
               std::int32_t radius = 2) {
    RunParameters parameters;
    parameters.radius = radius;
    std::ostringstream table;
    std::ostringstream genotypes;
    writeFamilyReport(table, genotypes, input, families, parameters);
    return {table.str(), genotypes.str()};
}

// Where two texts part, npos if nowhere: megabytes of text are not to be
// compared by a printed diff.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    // The four-iterator form stops at the end of the shorter text, so a text that is merely the
    // beginning of the other is not read past its end: "ab" against "abc" parts at 2.
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // Both ends must be reached together. Checking one alone would report a truncated text as
    // equal.
    if (parted.first == a.end() && parted.second == b.end()) return std::string::npos;
    return static_cast<std::size_t>(parted.first - a.begin());
}

// Son index 0 is written as 1 and index 2 as 3. The number stands only on a son's first line, and
// the son at index 1, who has no family, appears in neither output. The star after 3 comes from
// father 2009, whose first locus is -99.
TEST(FamilyReportTest, GroupsFamiliesBySonInBothFiles) {
    const AnalysisInput input = testing::legacyInputOf(
        "120 122 200 210 1003\n118 120 204 208 1007\n130 132 200 212 1010\n"
        "124 130 204 206 2001\n-99 -99 202 214 2009\n",
        "120 124 200 204\n1 2 3 4\n126 128 200 202\n");
    const Written written = report(input, {{0, 0, 3}, {0, 1, 3}, {2, 2, 4}});
    EXPECT_EQ("2 sons with assigned family (R =2):\n" + header +
                  "1\t\t1003\t\t2001\n"
                  "\t\t1007\t\t2001\n"
                  "\n"
                  "3*\t\t1010\t\t2009\n",
              written.table);
    // The rule grows with the loci: 17 characters plus 10 per locus fit the lengths in these
    // tests, 27 for one locus, 37 for two and 47 for three.
    const std::string rule(37, '_');
    EXPECT_EQ(
        "\n"
        "OFFSPRING 1   \t120 124 200 204 \n" +
            rule +
            "\n"
            "Mother 1003\t\t120 122 200 210 \n"
            "Father 2001\t\t124 130 204 206 \n"
            "\n"
            "Mother 1007\t\t118 120 204 208 \n"
            "Father 2001\t\t124 130 204 206 \n"
            "\n"
            "\n"
            "OFFSPRING 3   \t126 128 200 202 \n" +
            rule +
            "\n"
            "Mother 1010\t\t130 132 200 212 \n"
            "Father 2009\t\t-99 -99 202 214 \n"
            "\n",
        written.genotypes);
}

TEST(FamilyReportTest, NoFamiliesGiveTheEmptyTableAndNoGenotypes) {
    const Written written = report(testing::legacyInputOf("1 2 1001\n", "1 2\n"), {});
    EXPECT_EQ("0 No sons with assigned family!\n" + header, written.table);
    EXPECT_EQ("", written.genotypes);
}

// Three families but two sons, so the count goes by change of son and not by line. The repeated
// family is printed twice, not merged. In the first test the group of the son at index 0 follows
// the header directly; here son 2 opens the table and still gets the empty line.
TEST(FamilyReportTest, FirstGroupOfALaterSonIsPrecededByAnEmptyLineAndSonsAreCounted) {
    const AnalysisInput input =
        testing::legacyInputOf("1 2 1001\n3 4 2001\n", "1 3\n1 3\n2 4\n2 4\n");
    const Written written = report(input, {{1, 0, 1}, {1, 0, 1}, {3, 0, 1}}, 0);
    EXPECT_EQ("2 sons with assigned family (R =0):\n" + header +
                  "\n2\t\t1001\t\t2001\n"
                  "\t\t1001\t\t2001\n"
                  "\n4\t\t1001\t\t2001\n",
              written.table);
}

// The mark is decided line by line for son 1: parents 1002 and 2002 each lack an allele and star
// their own lines, while the complete family before and after them stays bare. Son 2 lacks an
// allele himself, so both his lines carry the star, on the first one right after his number.
TEST(FamilyReportTest, MarksEveryLineOfAFamilyWithAMissingMember) {
    const AnalysisInput input =
        testing::legacyInputOf("1 2 1001\n-99 2 1002\n3 4 2001\n3 -99 2002\n", "1 3\n1 -99\n");
    const Written written =
        report(input, {{0, 0, 2}, {0, 1, 2}, {0, 0, 3}, {0, 0, 2}, {1, 0, 2}, {1, 0, 2}});
    EXPECT_EQ("2 sons with assigned family (R =2):\n" + header +
                  "1\t\t1001\t\t2001\n"
                  "*\t\t1002\t\t2001\n"
                  "*\t\t1001\t\t2002\n"
                  "\t\t1001\t\t2001\n"
                  "\n"
                  "2*\t\t1001\t\t2001\n"
                  "*\t\t1001\t\t2001\n",
              written.table);
}

TEST(FamilyReportTest, SonLabelFillsFourCharactersOrIsWrittenWhole) {
    AnalysisInput input = testing::legacyInputOf("1 2 1001\n3 4 2001\n", "1 3\n");
    for (const std::string label : {"7", "42", "123", "1234", "12345", "2147483647"}) {
        input.sonLabels = {label};
        const Written written = report(input, {{0, 0, 1}});
        // Padding stops at four characters: "42" gets two spaces, "1234" none. The size test
        // before the subtraction matters because the sizes are unsigned, and 4 - 5 would wrap to a
        // huge length for "12345".
        EXPECT_EQ("\nOFFSPRING " + label +
                      std::string(label.size() < 4 ? 4 - label.size() : 0, ' ') + "\t1 3 \n" +
                      std::string(27, '_') + "\nMother 1001\t\t1 2 \nFather 2001\t\t3 4 \n\n",
                  written.genotypes)
            << label;
        // In the table the label is followed directly by the tabs, without the padding used in the
        // genotype listing.
        EXPECT_NE(std::string::npos, written.table.find(label + "\t\t1001\t\t2001\n")) << label;
    }
}

TEST(FamilyReportTest, ParentsAreWrittenByTheirLabels) {
    AnalysisInput input = testing::legacyInputOf("1 2 1001\n3 4 2001\n", "1 3\n");
    input.parentLabels = {"dam A", "sire-B"};
    const Written written = report(input, {{0, 0, 1}});
    EXPECT_EQ("1 sons with assigned family (R =2):\n" + header + "1\t\tdam A\t\tsire-B\n",
              written.table);
    EXPECT_NE(std::string::npos,
              written.genotypes.find("Mother dam A\t\t1 2 \nFather sire-B\t\t3 4 \n"));
}

TEST(FamilyReportTest, RuleLengthFollowsTheLociAndRadiusTheParameters) {
    const AnalysisInput input = testing::legacyInputOf("1 2 1 2 1 2 1001\n3 4 3 4 3 4 2001\n",
                                                       "1 3 5 6 7 8\n-5 3 1 1 1 1\n");
    const Written written = report(input, {{0, 0, 1}, {1, 0, 1}}, 5);
    EXPECT_EQ(0u, written.table.find("2 sons with assigned family (R =5):\n"));
    // With a line break on both sides the search matches a rule of exactly 47 characters; a longer
    // or shorter one would not be found.
    const std::string rule = "\n" + std::string(47, '_') + "\n";
    const auto firstRule = written.genotypes.find(rule);
    ASSERT_NE(std::string::npos, firstRule);
    // Searching on from just past the first hit proves that the second son has a rule of his own.
    EXPECT_NE(std::string::npos, written.genotypes.find(rule, firstRule + 1));
    // The input pair -5 3 comes out as -100000 for both alleles, unlike the -99 pair in the first
    // test, which is written unchanged.
    EXPECT_NE(std::string::npos,
              written.genotypes.find("OFFSPRING 2   \t-100000 -100000 1 1 1 1 \n"));
}

// 200 mothers and 200 fathers that all fit sons 2 and 4 (40,000 families each,
// megabytes of text, so each is written in several blocks); parent 5 of each
// sex lacks an allele and so makes son 1's one family. Son 3 has as many
// candidate pairs as son 2 but no family (none carries his 330), son 5 no
// candidate. The header's count is the same whether Fam.out is held whole
// until the end or the sons are counted ahead after the first block or a few.
TEST(FamilyReportTest, SonsWithMoreFamiliesThanABlockHoldAreWrittenAsWholeSons) {
    std::string parents;
    for (int sex = 0; sex < 2; ++sex) {
        for (int p = 0; p < 200; ++p) {
            // Typed parents carry 100 to 106 and 101 to 105 at the first locus, so at radius 8
            // each is within reach of 100, 102, 104 and 106, and none comes near 900.
            parents += p == 5 ? "-99 " : std::to_string(100 + p % 7) + " ";
            parents += std::to_string(101 + p % 5) + " 300 302 " +
                       std::to_string((sex == 0 ? 1000 : 2000) + p) + "\n";
        }
    }
    // Son 1's 900 rules out the typed parents, which leaves mother 1005 with father 2005. Son 5 is
    // out of reach at the second locus too, so even those two do not fit him.
    const AnalysisInput input = testing::legacyInputOf(
        parents,
        "900 900 300 302\n100 104 300 302\n100 104 300 330\n106 102 301 303\n"
        "950 950 950 950\n");
    for (const unsigned threads : {1u, 3u, 8u}) {
        RunParameters parameters;
        parameters.radius = 8;
        parameters.threads = threads;
        const std::vector<SonRecord> sons = findCandidateParents(input, parameters);
        const std::vector<Family> families = assembleFamilies(input, sons, parameters);
        // One family for son 1 plus 200 x 200 for each of sons 2 and 4.
        ASSERT_EQ(80001u, families.size());
        const Written listed = report(input, families, 8);
        ASSERT_EQ(0u, listed.table.find("3 sons with assigned family (R =8):\n"));
        // The count stands in the first line, ahead of the families it counts, so the writer has
        // to know it before the table can go out. The three limits vary how much text may be held
        // back meanwhile.
        for (const std::size_t held :
             {std::size_t{0}, std::size_t{100'000}, heldFamilyTableBytes}) {
            std::ostringstream table;
            std::ostringstream genotypes;
            writeFamilyReportFromSearch(table, genotypes, input, sons, parameters, held);
            EXPECT_EQ(std::string::npos, firstDifference(listed.table, table.str()))
                << threads << " threads, " << held << " held";
            EXPECT_EQ(std::string::npos, firstDifference(listed.genotypes, genotypes.str()))
                << threads << " threads, " << held << " held";
        }
    }
}

// A parent of unknown sex is tried as mother and as father, but never paired
// with himself: the last son, whom only he fits, has no family, also when the
// sons of the later blocks are counted ahead for the header.
TEST(FamilyReportTest, AParentOfUnknownSexWhoAloneFitsASonMakesNoFamily) {
    std::string sons;
    for (int s = 0; s < 64; ++s) sons += "7 9\n";
    sons += "1 3\n";
    AnalysisInput input = testing::legacyInputOf("1 3 1001\n7 8 1002\n9 10 2001\n", sons);
    // Parent 0 is 1001, the only one with alleles 1 and 3. The other 64 sons take 7 from 1002 and
    // 9 from 2001.
    input.parentRoles[0] = Sex::Unknown;
    RunParameters parameters;
    parameters.radius = 0;
    const std::vector<SonRecord> records = findCandidateParents(input, parameters);
    // Makes sure the last son does have a candidate mother; otherwise his missing family would
    // prove nothing about pairing a parent with himself.
    ASSERT_EQ(1u, records[64].mothersIncluded.size() + records[64].mothersSemiIncluded.size());
    const std::vector<Family> families = assembleFamilies(input, records, parameters);
    ASSERT_EQ(64u, families.size());
    const Written listed = report(input, families, 0);
    ASSERT_EQ(0u, listed.table.find("64 sons with assigned family (R =0):\n"));
    for (const std::size_t held : {std::size_t{0}, heldFamilyTableBytes}) {
        std::ostringstream table;
        std::ostringstream genotypes;
        writeFamilyReportFromSearch(table, genotypes, input, records, parameters, held);
        EXPECT_EQ(listed.table, table.str()) << held << " held";
        EXPECT_EQ(listed.genotypes, genotypes.str()) << held << " held";
    }
}

}  // namespace
}  // namespace parentmatch
