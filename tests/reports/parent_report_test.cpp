#include "reports/parent_report.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "matching/genotype.hpp"

namespace parentmatch {
namespace {

const std::string separator(65, '-');
const std::string header = "SONS\t\tMOTHERS\t\t\t\tFATHERS\t\n" + separator + "\n";

Individual included(std::int32_t id, bool totalMatch = true) {
    Individual parent = makeIndividual({makeLocus(1, 2)}, id);
    parent.included = true;
    parent.totalMatch = totalMatch;
    return parent;
}

Individual semi(std::int32_t id, bool totalMatch) {
    Individual parent = makeIndividual({makeLocus(1, 2)}, id);
    parent.semiIncluded = true;
    parent.totalMatch = totalMatch;
    return parent;
}

SonRecord son(std::int32_t id, std::int32_t radius) {
    SonRecord record = makeSonRecord({makeLocus(1, 2)});
    record.id = id;
    record.genotype.radius = makeLocus(radius, radius);
    return record;
}

std::string report(const std::vector<SonRecord>& sons) {
    std::ostringstream out;
    writeParentReport(out, sons);
    return out.str();
}

TEST(ParentReportTest, PairsMothersAndFathersLineByLine) {
    SonRecord first = son(1, 2);
    first.mothersIncluded = {included(1003)};
    first.mothersSemiIncluded = {semi(1007, true), semi(1010, false)};
    first.fathersIncluded = {included(2001), included(2006)};
    first.fathersSemiIncluded = {semi(2004, false), semi(2009, true)};
    SonRecord third = son(3, 2);
    third.mothersIncluded = {included(1012)};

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
    EXPECT_EQ(expected, report({first, son(2, 2), third}));
}

struct ReportCase {
    const char* name;
    std::vector<SonRecord> sons;
    std::string expected;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class ParentReportCases : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ParentReportCases, WritesExactly) {
    EXPECT_EQ(GetParam().expected, report(GetParam().sons));
}

SonRecord withLists(SonRecord record, std::vector<Individual> mi, std::vector<Individual> ms,
                    std::vector<Individual> pi, std::vector<Individual> ps) {
    record.mothersIncluded = std::move(mi);
    record.mothersSemiIncluded = std::move(ms);
    record.fathersIncluded = std::move(pi);
    record.fathersSemiIncluded = std::move(ps);
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ParentReportCases,
    ::testing::Values(
        ReportCase{"NoSonsHasNoRadiusLine", {}, "\n" + header},
        ReportCase{
            "SonsWithoutCandidatesGetNoBlock", {son(1, 4), son(2, 4)}, "Radius = 4\n\n" + header},
        ReportCase{
            "RadiusOfTheFirstSonEvenWithoutCandidates",
            {son(1, 7), withLists(son(2, 3), {included(1001)}, {}, {}, {})},
            "Radius = 7\n\n" + header + "\n2\t\t1001(I-TOTAL MATCH)\t\t\n" + separator + "\n"},
        ReportCase{"FathersOnlyFollowTheNumberDirectly",
                   {son(1, 2), son(2, 2), son(3, 2), son(4, 2),
                    withLists(son(5, 2), {}, {}, {included(2002)}, {semi(2003, false)})},
                   "Radius = 2\n\n" + header +
                       "\n5\t\t\t\t\t\t\t2002(I-TOTAL MATCH)\n"
                       "\t\t\t\t\t\t\t2003(NON-TOTAL MATCH)\n" +
                       separator + "\n"},
        ReportCase{"MothersOnlyEndEveryLineWithTwoTabs",
                   {withLists(son(1, 0), {included(1001)}, {semi(1002, true)}, {}, {})},
                   "Radius = 0\n\n" + header +
                       "\n1\t\t1001(I-TOTAL MATCH)\t\t\n"
                       "\t\t1002(S-TOTAL MATCH)\t\t\n" +
                       separator + "\n"},
        ReportCase{"PairingGoesByPositionOnly",
                   {withLists(son(1, 2), {included(1001), included(1002)}, {semi(1003, false)},
                              {included(2001)}, {semi(2002, true), semi(2003, false)})},
                   "Radius = 2\n\n" + header +
                       "\n1\t\t1001(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
                       "\t\t1002(I-TOTAL MATCH)\t\t2002(S-TOTAL MATCH)\n"
                       "\t\t1003(NON-TOTAL MATCH)\t\t2003(NON-TOTAL MATCH)\n" +
                       separator + "\n"},
        ReportCase{"IncludedIsAlwaysITotalMatch",
                   {withLists(son(1, 2), {included(1001, false)}, {}, {included(2001, false)}, {})},
                   "Radius = 2\n\n" + header +
                       "\n1\t\t1001(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n" + separator + "\n"},
        ReportCase{"NumberIsThePositionAndSignsAreWritten",
                   {withLists(son(9, -3), {included(-100000)}, {}, {}, {semi(-99, true)})},
                   "Radius = -3\n\n" + header +
                       "\n1\t\t-100000(I-TOTAL MATCH)\t\t-99(S-TOTAL MATCH)\n" + separator + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace parentmatch
