/*
 * Checks the statistics computed for each marker locus, how they combine into exclusion and
 * assignment power, the mismatch rates of assigned trios, and the table that prints them. Small
 * datasets are built in memory, and results are compared with hand-worked fractions, published
 * values or a closed form. Data flows from markerStatistics through combinedExclusion to
 * assignmentPower, while locusMismatchRates needs the assignments as well, and its result feeds
 * both suspiciousMismatchLoci and writeMarkerTable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace parentmatch {
namespace {

constexpr std::int32_t missing = missingAllele;

// Three dams and three sires at two loci: A is in Hardy-Weinberg shape, B has
// far too many homozygotes (as a null allele gives) and one parent untyped.
Dataset twoLocusParents() {
    // One row per parent, two alleles per locus. Among the parents, A has 12 copies split 4, 3, 3,
    // 2 over four alleles, and B has 10 copies split 5, 3, 2 over three. Changing a row alters the
    // expected values of several tests.
    const std::vector<std::int32_t> parents = {
        100, 102, 200,     200,  //
        100, 104, 202,     202,  //
        102, 104, 200,     200,  //
        100, 100, 204,     204,  //
        102, 106, 200,     202,  //
        104, 106, missing, missing,
    };
    return makeDataset({"A", "B"}, makeGenotypeMatrix(2, parents),
                       {"d1", "d2", "d3", "s1", "s2", "s3"},
                       {Sex::Female, Sex::Female, Sex::Female, Sex::Male, Sex::Male, Sex::Male},
                       makeGenotypeMatrix(2, {100, 102, 200, 202}), {"o1"});
}

// Expected values worked out with exact fractions, apart from the code.
TEST(MarkerStatisticsTest, MatchesHandComputedValuesOfTwoLoci) {
    // The single offspring is typed at both loci but must not count: A has 6 typed, the number of
    // parents.
    const std::vector<MarkerStatistics> loci = markerStatistics(twoLocusParents());
    ASSERT_EQ(2u, loci.size());
    struct Expected {
        std::size_t typed, alleles;
        double ho, he, pic, nullFrequency, excl1, excl2, exclPair;
    };
    // For B, one heterozygote in 5 gives Ho 0.2. The squared frequencies sum to 0.38, so He = 0.62
    // x 10/9 = 0.6889, with the small-sample factor for 10 copies. The null frequency is (He - Ho)
    // / (1 + He) = 0.4889 / 1.6889 = 0.2895.
    const Expected expected[] = {
        {6, 4, 0.8333333333, 0.8030303030, 0.6874035494, -0.0168067227, 0.3125964506, 0.4868586034,
         0.6607570570},
        {5, 3, 0.2000000000, 0.6888888889, 0.5478000000, 0.2894736842, 0.1922000000, 0.3360000000,
         0.4859460000},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(loci[i].locus);
        const Expected& e = expected[i];
        EXPECT_EQ(e.typed, loci[i].typed);
        EXPECT_EQ(e.alleles, loci[i].alleles);
        EXPECT_NEAR(e.ho, loci[i].observedHeterozygosity, 1e-9);
        EXPECT_NEAR(e.he, loci[i].expectedHeterozygosity, 1e-9);
        EXPECT_NEAR(e.pic, loci[i].polymorphicInformationContent, 1e-9);
        EXPECT_NEAR(e.nullFrequency, loci[i].nullAlleleFrequency, 1e-9);
        EXPECT_NEAR(e.excl1, loci[i].exclusionFirstParent, 1e-9);
        EXPECT_NEAR(e.excl2, loci[i].exclusionSecondParent, 1e-9);
        EXPECT_NEAR(e.exclPair, loci[i].exclusionParentPair, 1e-9);
    }
    // An excess of heterozygotes makes the estimate negative, as at A, and it is not cut off at
    // zero.
    EXPECT_LT(loci[0].nullAlleleFrequency, likelyNullAlleleFrequency);
    EXPECT_GT(loci[1].nullAlleleFrequency, likelyNullAlleleFrequency);

    // A parent escapes only if no locus excludes him, so the chances of escaping multiply: 1 - (1
    // - 0.3126) x (1 - 0.1922) = 0.4447 for the first parent.
    const CombinedExclusion combined = combinedExclusion(loci);
    EXPECT_NEAR(0.4447154128, combined.firstParent, 1e-9);
    EXPECT_NEAR(0.6592741127, combined.secondParent, 1e-9);
    EXPECT_NEAR(0.8256108082, combined.parentPair, 1e-9);
    const DesignSize design = designSize(twoLocusParents());
    ASSERT_EQ(3u, design.dams);
    ASSERT_EQ(3u, design.sires);
    // Three dams and three sires leave 2 + 2 pairs with one wrong parent and 2 x 2 with both
    // wrong, so the power is 0.65927^4 x 0.82561^4 = 0.0878.
    EXPECT_NEAR(0.0877739353, *assignmentPower(combined, design.dams, design.sires), 1e-9);
}

TEST(MarkerStatisticsTest, UntypedAndMonomorphicLociExcludeNobody) {
    // The second parent's 0, 7 at the second locus counts as untyped as a whole, although 7 alone
    // would be an allele. The offspring's 1, 1 there does not make the locus typed either.
    const Dataset dataset = makeDataset(
        {"mono", "empty"}, makeGenotypeMatrix(2, {150, 150, missing, missing, 150, 150, 0, 7}),
        {"d", "s"}, {Sex::Female, Sex::Male}, makeGenotypeMatrix(2, {150, 150, 1, 1}), {"o"});
    const std::vector<MarkerStatistics> loci = markerStatistics(dataset);
    EXPECT_EQ(2u, loci[0].typed);
    EXPECT_EQ(1u, loci[0].alleles);
    EXPECT_NEAR(0, loci[0].expectedHeterozygosity, 1e-12);
    EXPECT_NEAR(0, loci[0].exclusionFirstParent, 1e-12);
    EXPECT_NEAR(0, loci[0].exclusionSecondParent, 1e-12);
    EXPECT_NEAR(0, loci[0].exclusionParentPair, 1e-12);
    EXPECT_EQ(0u, loci[1].typed);
    EXPECT_EQ(0u, loci[1].alleles);
    const CombinedExclusion combined = combinedExclusion(loci);
    // A locus without typed parents must leave the product alone. If it brought in a NaN, this
    // comparison would fail.
    EXPECT_NEAR(0, combined.parentPair, 1e-12);
}

// n dams and n sires, each allele of every locus carried by exactly the same
// number of parents.
Dataset equifrequentDesign(std::size_t perSex, std::int32_t alleles, std::size_t loci) {
    std::vector<std::int32_t> values;
    std::vector<std::string> names;
    std::vector<Sex> sexes;
    for (std::size_t i = 0; i < 2 * perSex; ++i) {
        for (std::size_t locus = 0; locus < loci; ++locus) {
            // Parents step through the alleles as a ring, each carrying one allele and the next:
            // with 5 alleles, parent 4 is 108/100. The counts come out equal only if 2 x perSex is
            // a multiple of alleles; 20 parents and 5 alleles give 8 of 40 copies each, a
            // frequency of 0.2.
            const auto first = static_cast<std::int32_t>(i % static_cast<std::size_t>(alleles));
            values.push_back(100 + 2 * first);
            values.push_back(100 + 2 * ((first + 1) % alleles));
        }
        names.push_back(std::to_string(i));
        sexes.push_back(i < perSex ? Sex::Female : Sex::Male);
    }
    std::vector<std::string> locusNames;
    for (std::size_t locus = 0; locus < loci; ++locus) locusNames.push_back(std::to_string(locus));
    return makeDataset(locusNames, makeGenotypeMatrix(loci, values), names, sexes,
                       makeGenotypeMatrix(loci, std::vector<std::int32_t>(2 * loci, 100)), {"o"});
}

// Vandeputte (2012, Genetics Selection Evolution 44:36), Table 1, the values
// predicted by equation 7 for idealised markers. For 20 x 20 with 5 alleles at
// 3 loci the table prints 0.0001 where the equation gives 0.00099; every other
// row agrees to the fourth decimal.
TEST(AssignmentPowerTest, EquifrequentDesignsGiveThePublishedPower) {
    struct Design {
        std::size_t perSex;
        std::int32_t alleles;
        std::size_t loci;
        double published;
        // The one row with a wider tolerance differs by 0.00099 - 0.0001 = 0.00089, which 0.001
        // just covers.
        double tolerance = 0.0001;
    };
    const Design designs[] = {
        {10, 5, 3, 0.1104},  {10, 5, 6, 0.9131},  {10, 5, 9, 0.9946},        {10, 5, 12, 0.9996},
        {10, 10, 3, 0.8334}, {10, 10, 6, 0.9986}, {20, 5, 3, 0.0001, 0.001}, {20, 5, 6, 0.8037},
        {20, 5, 9, 0.9884},  {20, 5, 12, 0.9993}, {20, 10, 3, 0.6409},       {20, 10, 6, 0.9971},
    };
    for (const Design& d : designs) {
        SCOPED_TRACE(std::to_string(d.perSex) + " per sex, " + std::to_string(d.alleles) +
                     " alleles, " + std::to_string(d.loci) + " loci");
        const Dataset dataset = equifrequentDesign(d.perSex, d.alleles, d.loci);
        const std::vector<MarkerStatistics> loci = markerStatistics(dataset);
        const DesignSize size = designSize(dataset);
        const auto power = assignmentPower(combinedExclusion(loci), size.dams, size.sires);
        ASSERT_TRUE(power.has_value());
        EXPECT_NEAR(d.published, *power, d.tolerance);
    }
}

// The same 10 x 10 design with 5 alleles against the closed form for p = 1/5.
TEST(AssignmentPowerTest, EquifrequentDesignFollowsTheFormula) {
    const double p = 0.2;
    // Sum of the kth powers of the five equal frequencies: a(2) = 0.2, a(3) = 0.04.
    const auto a = [p](int k) { return 5 * std::pow(p, k); };
    // Chance that one locus excludes a wrong parent when the other parent is known, 0.5952 here.
    // It corresponds to secondParent, not firstParent; q3, for a pair with both parents wrong, is
    // 0.77184.
    const double q1 = 1 - 2 * a(2) + a(3) + 2 * a(4) - 3 * a(5) - 2 * a(2) * a(2) + 3 * a(2) * a(3);
    const double q3 =
        1 + 4 * a(4) - 4 * a(5) - 3 * a(6) - 8 * a(2) * a(2) + 8 * a(2) * a(3) + 2 * a(3) * a(3);
    for (const std::size_t loci : {3u, 6u, 8u}) {
        const double combined1 = 1 - std::pow(1 - q1, static_cast<double>(loci));
        const double combined3 = 1 - std::pow(1 - q3, static_cast<double>(loci));
        // The true pair has 9 + 9 rivals that share one parent with it and 9 x 9 that share none.
        // At 3 loci this gives about 0.2907 x 0.3799 = 0.1104, the figure in the published table.
        const double expected = std::pow(combined1, 18) * std::pow(combined3, 81);
        const Dataset dataset = equifrequentDesign(10, 5, loci);
        const auto power = assignmentPower(combinedExclusion(markerStatistics(dataset)), 10, 10);
        EXPECT_NEAR(expected, *power, 1e-12) << loci << " loci";
    }
}

// Without a dam or a sire there is no pair to find, so the result is empty and not 0. With one of
// each there are no rivals, both exponents are 0, and the power is exactly 1 whatever the
// exclusion.
TEST(AssignmentPowerTest, NeedsADamAndASire) {
    const CombinedExclusion exclusion{0.9, 0.9, 0.9};
    EXPECT_FALSE(assignmentPower(exclusion, 0, 5).has_value());
    EXPECT_FALSE(assignmentPower(exclusion, 5, 0).has_value());
    EXPECT_DOUBLE_EQ(1.0, *assignmentPower(exclusion, 1, 1));
}

TEST(DesignSizeTest, ParentOfUnknownSexCountsOnBothSides) {
    const Dataset dataset =
        makeDataset({"A"}, makeGenotypeMatrix(1, {1, 1, 2, 2, 3, 3}), {"f", "m", "u"},
                    {Sex::Female, Sex::Male, Sex::Unknown}, makeGenotypeMatrix(1, {1, 2}), {"o"});
    const DesignSize size = designSize(dataset);
    EXPECT_EQ(2u, size.dams);
    EXPECT_EQ(2u, size.sires);
}

// Dam and sire are rows of the dataset's parents, counted from 0; the remaining fields keep their
// defaults.
OffspringAssignment assignedTo(std::size_t dam, std::size_t sire,
                               AssignmentStatus status = AssignmentStatus::Assigned) {
    OffspringAssignment assignment;
    assignment.status = status;
    assignment.best = PairScore{dam, sire};
    return assignment;
}

// One locus; dam 0 is 100/104, sire 1 is 200/210, sire 2 untyped.
TEST(LocusMismatchRateTest, CountsAssignedTriosThatNoWayExplains) {
    struct Case {
        const char* what;
        std::int32_t first, second;
        std::int32_t tolerance;
        bool mismatch;
    };
    // One offspring allele must come from the dam and the other from the sire, each within the
    // tolerance. 102 and 198 are both 2 away from a parental allele, while 97 is 3 away from 100.
    // For 100/104 the sire is 96 away at best, so a tolerance of 10 does not help. For 206/206 the
    // dam's 104 is 102 away, inside 110, and the sire's 210 is 4 away.
    const Case cases[] = {
        {"exact", 100, 200, 0, false},
        {"exact, alleles in either order", 210, 104, 0, false},
        {"within the tolerance", 102, 198, 2, false},
        {"one bp beyond the tolerance", 97, 200, 2, true},
        {"both alleles from one parent", 100, 104, 10, true},
        {"homozygote with an allele from each", 104, 104, 0, true},
        {"homozygote explained through the tolerance", 206, 206, 110, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Dataset dataset = makeDataset(
            {"A"}, makeGenotypeMatrix(1, {100, 104, 200, 210, missing, missing}), {"d", "s", "u"},
            {Sex::Female, Sex::Male, Sex::Male}, makeGenotypeMatrix(1, {c.first, c.second}), {"o"});
        const std::vector<OffspringAssignment> assignments = {assignedTo(0, 1)};
        const auto rates = locusMismatchRates(dataset, assignments, c.tolerance);
        ASSERT_EQ(1u, rates.size());
        ASSERT_TRUE(rates[0].has_value());
        // With one trio compared, the rate can only be 0 or 1.
        EXPECT_DOUBLE_EQ(c.mismatch ? 1.0 : 0.0, *rates[0]);
    }
}

TEST(LocusMismatchRateTest, OnlyAssignedTriosComparedAtTheLocusCount) {
    // Offspring: a match, a mismatch, one untyped, one to an untyped sire,
    // and a mismatching one that is only ambiguous.
    const Dataset dataset = makeDataset(
        {"A"}, makeGenotypeMatrix(1, {100, 104, 200, 210, missing, missing}), {"d", "s", "u"},
        {Sex::Female, Sex::Male, Sex::Male},
        makeGenotypeMatrix(1, {100, 200, 150, 150, missing, missing, 100, 200, 150, 150}),
        {"1", "2", "3", "4", "5"});
    const std::vector<OffspringAssignment> assignments = {
        assignedTo(0, 1), assignedTo(0, 1), assignedTo(0, 1), assignedTo(0, 2),
        assignedTo(0, 1, AssignmentStatus::Ambiguous)};
    const auto rates = locusMismatchRates(dataset, assignments, 0);
    ASSERT_TRUE(rates[0].has_value());
    // One mismatch in two comparisons. Counting the untyped offspring and the untyped sire as
    // matches would give 0.25, and counting the ambiguous offspring would give 2/3.
    EXPECT_DOUBLE_EQ(0.5, *rates[0]);

    const std::vector<OffspringAssignment> none = {OffspringAssignment{}};
    // When nothing was compared the rate is empty, so that it cannot be mistaken for a perfect 0.
    EXPECT_FALSE(locusMismatchRates(dataset, none, 0)[0].has_value());
    // Decisions made for another data set, naming a parent this one lacks.
    const std::vector<OffspringAssignment> foreign = {assignedTo(0, 1'000'000),
                                                      assignedTo(1'000'000, 1)};
    EXPECT_FALSE(locusMismatchRates(dataset, foreign, 0)[0].has_value());
}

TEST(SuspiciousLocusTest, FlagsRatesFarAboveTheMedianAndAboveTheFloor) {
    struct Case {
        const char* what;
        std::vector<std::optional<double>> rates;
        std::vector<bool> flagged;
    };
    // A locus must exceed both limits, twice the median and a floor of 0.05. In the first case the
    // median is near 0.0175, so 0.30 stands out. In the second the median is 0, and only the floor
    // keeps 0.04 from being flagged. The rates 0.25 and 0.5 are exact in binary, which makes the
    // test at exactly twice the median reliable.
    const Case cases[] = {
        {"one locus far above", {0.01, 0.02, 0.30, 0.015}, {false, false, true, false}},
        {"above twice the median but under the floor",
         {0.0, 0.0, 0.04, 0.0},
         {false, false, false, false}},
        {"high everywhere, none stands out", {0.2, 0.25, 0.3}, {false, false, false}},
        {"exactly twice the median is not above it", {0.25, 0.5, 0.25}, {false, false, false}},
        {"exactly at the floor is not above it", {0.05, 0.0, 0.0}, {false, false, false}},
        {"loci without a rate are left out",
         {std::nullopt, 0.01, 0.2, 0.01},
         {false, false, true, false}},
        {"no rates at all", {std::nullopt, std::nullopt}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result keeps one entry per locus, so a locus without a rate gets false and does not
        // shift the ones after it.
        EXPECT_EQ(c.flagged, suspiciousMismatchLoci(c.rates));
    }
}

TEST(AlleleSizeCountsTest, CountsCopiesOfTypedParentsAndOffspring) {
    const auto sizes = alleleSizeCounts(twoLocusParents());
    using Counts = std::vector<std::pair<std::int32_t, std::size_t>>;
    // Sizes come in ascending order. Unlike the marker statistics, these counts include the
    // offspring: 100 has 4 copies from the parents and 1 from the offspring.
    EXPECT_EQ((Counts{{100, 5}, {102, 4}, {104, 3}, {106, 2}}), sizes[0]);
    EXPECT_EQ((Counts{{200, 6}, {202, 4}, {204, 2}}), sizes[1]);
}

TEST(MarkerTableTest, WritesFourDecimalsAndNaWhereNothingApplies) {
    const Dataset dataset = makeDataset(
        {"A", "B"}, makeGenotypeMatrix(2, {100, 102, missing, missing, 100, 100, missing, missing}),
        {"d", "s"}, {Sex::Female, Sex::Male}, makeGenotypeMatrix(2, {100, 100, 5, 5}), {"o"});
    const std::vector<MarkerStatistics> loci = markerStatistics(dataset);
    // One entry per locus in locus order; the empty one for B is printed as NA.
    const std::vector<std::optional<double>> rates = {0.25, std::nullopt};
    std::ostringstream out;
    // With frequencies 3/4 and 1/4, excl1 is 2 x 9/256 = 0.0703. B has no typed parent and adds
    // nothing, so the combined row repeats A's exclusions.
    writeMarkerTable(out, loci, rates);
    // p = 3/4, 1/4: He = 4/3 x 3/8, PIC = 1 - 5/8 - 2 x 9/256, null = (1/2 - 1/2)/(3/2).
    EXPECT_EQ(
        "locus\ttyped\talleles\tHo\tHe\tPIC\tnull_freq\texcl1\texcl2\texcl_pair\tmismatch_rate\n"
        "A\t2\t2\t0.5000\t0.5000\t0.3047\t0.0000\t0.0703\t0.1523\t0.2388\t0.2500\n"
        "B\t0\t0\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\n"
        "combined\tNA\tNA\tNA\tNA\tNA\tNA\t0.0703\t0.1523\t0.2388\tNA\n",
        out.str());

    std::ostringstream withoutDecision;
    // An empty list is accepted and stands for no assignments having been made, unlike a list of
    // the wrong length, which the next test expects to throw.
    writeMarkerTable(withoutDecision, loci, {});
    EXPECT_NE(std::string::npos, withoutDecision.str().find("0.2388\tNA\n"));
}

TEST(MarkerTableTest, RefusesMismatchRatesForAnotherNumberOfLoci) {
    const std::vector<MarkerStatistics> loci = markerStatistics(twoLocusParents());
    // One too few and one too many for two loci. Either would pair rates with the wrong loci or
    // leave some over.
    for (const std::size_t count : {1u, 3u}) {
        const std::vector<std::optional<double>> rates(count, 0.25);
        std::ostringstream out;
        EXPECT_THROW(writeMarkerTable(out, loci, rates), Error) << count;
    }
}

}  // namespace
}  // namespace parentmatch
