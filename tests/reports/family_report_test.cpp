#include "reports/family_report.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "families/family.hpp"
#include "matching/genotype.hpp"

namespace parentmatch {
namespace {

const std::string separator(65, '-');
const std::string header = "\nSON\t\tMOTHER\tFATHER\n" + separator + "\n";

std::shared_ptr<const SonRecord> son(std::int32_t id, std::vector<Locus> loci,
                                     std::int32_t radius = 2, bool missing = false) {
    SonRecord record = makeSonRecord(std::move(loci));
    record.id = id;
    record.genotype.radius = makeLocus(radius, radius);
    record.missingData = missing;
    return std::make_shared<const SonRecord>(record);
}

std::shared_ptr<const Individual> parent(std::int32_t id, std::vector<Locus> loci,
                                         bool missing = false, bool inFamily = true) {
    Individual individual = makeIndividual(std::move(loci), id);
    individual.missingData = missing;
    individual.inFamily = inFamily;
    return std::make_shared<const Individual>(individual);
}

Family family(std::shared_ptr<const SonRecord> s, std::shared_ptr<const Individual> mother,
              std::shared_ptr<const Individual> father) {
    Family f;
    f.son = std::move(s);
    f.setParent(std::move(mother), "madre");
    f.setParent(std::move(father), "padre");
    return f;
}

struct Written {
    std::string table;
    std::string genotypes;
};

Written report(const std::vector<Family>& families) {
    std::ostringstream table;
    std::ostringstream genotypes;
    writeFamilyReport(table, genotypes, families);
    return {table.str(), genotypes.str()};
}

TEST(FamilyReportTest, GroupsFamiliesBySonInBothFiles) {
    const auto son1 = son(1, {makeLocus(120, 124), makeLocus(200, 204)});
    const auto son3 = son(3, {makeLocus(126, 128), makeLocus(200, 202)});
    const auto m1003 = parent(1003, {makeLocus(120, 122), makeLocus(200, 210)});
    const auto m1007 = parent(1007, {makeLocus(118, 120), makeLocus(204, 208)});
    const auto m1010 = parent(1010, {makeLocus(130, 132), makeLocus(200, 212)});
    const auto f2001 = parent(2001, {makeLocus(124, 130), makeLocus(204, 206)});
    const auto f2009 = parent(2009, {makeLocus(-99, -99), makeLocus(202, 214)}, true);

    const Written written = report(
        {family(son1, m1003, f2001), family(son1, m1007, f2001), family(son3, m1010, f2009)});
    EXPECT_EQ("2 sons with assigned family (R =2):\n" + header +
                  "1\t\t1003\t\t2001\n"
                  "\t\t1007\t\t2001\n"
                  "\n"
                  "3*\t\t1010\t\t2009\n",
              written.table);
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
    const Written written = report({});
    EXPECT_EQ("0 No sons with assigned family!\n" + header, written.table);
    EXPECT_EQ("", written.genotypes);
}

TEST(FamilyReportTest, FirstGroupOfALaterSonIsPrecededByAnEmptyLine) {
    const auto m = parent(1001, {makeLocus(1, 2)});
    const auto f = parent(2001, {makeLocus(3, 4)});
    const Written written = report(
        {family(son(2, {makeLocus(1, 3)}, 0), m, f), family(son(4, {makeLocus(2, 4)}, 0), m, f)});
    EXPECT_EQ("2 sons with assigned family (R =0):\n" + header +
                  "\n2\t\t1001\t\t2001\n"
                  "\n4\t\t1001\t\t2001\n",
              written.table);
}

TEST(FamilyReportTest, CountsSonsNotFamilies) {
    const auto son1 = son(1, {makeLocus(1, 3)});
    const auto son2 = son(2, {makeLocus(1, 3)});
    const auto m = parent(1001, {makeLocus(1, 2)});
    const auto f = parent(2001, {makeLocus(3, 4)});
    const Written written = report({family(son1, m, f), family(son1, m, f), family(son2, m, f)});
    EXPECT_EQ(0u, written.table.find("2 sons with assigned family (R =2):\n"));
}

TEST(FamilyReportTest, MarksEveryLineOfAFamilyWithAMissingMember) {
    const auto plain = son(1, {makeLocus(1, 3)});
    const auto marked = son(2, {makeLocus(1, 3)}, 2, true);
    const auto m = parent(1001, {makeLocus(1, 2)});
    const auto mMissing = parent(1002, {makeLocus(-99, 2)}, true);
    const auto f = parent(2001, {makeLocus(3, 4)});
    const auto fMissing = parent(2002, {makeLocus(3, -99)}, true);
    const Written written =
        report({family(plain, m, f), family(plain, mMissing, f), family(plain, m, fMissing),
                family(plain, m, f), family(marked, m, f), family(marked, m, f)});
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

TEST(FamilyReportTest, SonNumberFillsFourCharactersOrIsWrittenWhole) {
    const auto m = parent(1001, {makeLocus(1, 2)});
    const auto f = parent(2001, {makeLocus(3, 4)});
    const struct {
        std::int32_t id;
        const char* heading;
    } cases[] = {{7, "OFFSPRING 7   \t"},      {42, "OFFSPRING 42  \t"},
                 {123, "OFFSPRING 123 \t"},    {1234, "OFFSPRING 1234\t"},
                 {12345, "OFFSPRING 12345\t"}, {2147483647, "OFFSPRING 2147483647\t"}};
    for (const auto& c : cases) {
        const Written written = report({family(son(c.id, {makeLocus(1, 3)}), m, f)});
        std::string expected = "\n";
        expected += c.heading;
        expected +=
            "1 3 \n" + std::string(27, '_') + "\nMother 1001\t\t1 2 \nFather 2001\t\t3 4 \n\n";
        EXPECT_EQ(expected, written.genotypes) << c.id;
        std::string line = "\n";
        line += std::to_string(c.id);
        line += "\t\t1001\t\t2001\n";
        EXPECT_NE(std::string::npos, written.table.find(line)) << c.id;
    }
}

TEST(FamilyReportTest, FamiliesWithAnUnmarkedParentArePassedOver) {
    const auto son1 = son(1, {makeLocus(1, 3)});
    const auto son2 = son(2, {makeLocus(1, 3)});
    const auto m = parent(1001, {makeLocus(1, 2)});
    const auto f = parent(2001, {makeLocus(3, 4)});
    const auto mUnmarked = parent(1009, {makeLocus(1, 2)}, false, false);
    const auto fUnmarked = parent(2009, {makeLocus(3, 4)}, false, false);
    const Written written = report({family(son1, mUnmarked, f), family(son1, m, fUnmarked),
                                    family(son2, mUnmarked, f), family(son2, m, f)});
    // Both sons count; son 2 opens his group only with his written family.
    EXPECT_EQ("2 sons with assigned family (R =2):\n" + header + "\n2\t\t1001\t\t2001\n",
              written.table);
    EXPECT_EQ("\nOFFSPRING 2   \t1 3 \n" + std::string(27, '_') +
                  "\nMother 1001\t\t1 2 \nFather 2001\t\t3 4 \n\n",
              written.genotypes);
}

TEST(FamilyReportTest, RuleLengthAndRadiusComeFromTheFirstFamily) {
    const auto m = parent(1001, {makeLocus(1, 2)});
    const auto f = parent(2001, {makeLocus(3, 4)});
    const Written written =
        report({family(son(1, {makeLocus(1, 3), makeLocus(5, 6), makeLocus(7, 8)}, 5), m, f),
                family(son(2, {makeLocus(-100000, 3)}, 9), m, f)});
    EXPECT_EQ(0u, written.table.find("2 sons with assigned family (R =5):\n"));
    const std::string rule = "\n" + std::string(47, '_') + "\n";
    const auto firstRule = written.genotypes.find(rule);
    ASSERT_NE(std::string::npos, firstRule);
    EXPECT_NE(std::string::npos, written.genotypes.find(rule, firstRule + 1));
    EXPECT_NE(std::string::npos, written.genotypes.find("OFFSPRING 2   \t-100000 3 \n"));
}

}  // namespace
}  // namespace parentmatch
