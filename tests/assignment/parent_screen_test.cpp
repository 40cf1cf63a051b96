#include "assignment/parent_screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "simulated_dataset.hpp"

namespace parentmatch {
namespace {

// The parents within the limit by the per-parent count, the screen's reference.
std::vector<std::size_t> countedParents(const ParentColumns& columns,
                                        const std::vector<std::uint32_t>& loci,
                                        const std::vector<std::int32_t>& first,
                                        const std::vector<std::int32_t>& second,
                                        std::int32_t tolerance, std::int32_t maxMismatches) {
    std::vector<std::int32_t> counts(columns.parents, 0);
    countParentMismatches(columns, loci, first, second, tolerance, counts);
    std::vector<std::size_t> passed;
    for (std::size_t p = 0; p < columns.parents; ++p) {
        if (counts[p] <= maxMismatches) passed.push_back(p);
    }
    return passed;
}

// Simulated parents and offspring with missing loci, more than 64 parents so
// that the sets span several words (and, with the second count, more words
// than one block of the screen), and parent counts that leave the last word
// part empty or fill it.
TEST(MismatchScreen, PassesTheParentsThatCountingMismatchesPasses) {
    for (const auto& [mothers, fathers] :
         {std::pair{61, 70}, std::pair{150, 171}, std::pair{64, 64}}) {
        bench::SimulationSettings settings;
        settings.seed = 17;
        settings.mothers = mothers;
        settings.fathers = fathers;
        settings.sons = 150;
        settings.loci = 9;
        settings.unsampledMothers = 0.3;
        settings.missingRate = 0.08;
        settings.errorRate = 0.03;
        const bench::SimulatedData simulated = bench::simulate(settings);
        const Dataset data = legacyDataset(simulated);
        const ParentColumns columns = makeParentColumns(data.parents());
        for (const std::int32_t tolerance : {-1, 0, 1, 3, 40, 1 << 20}) {
            const MismatchScreen screen = makeMismatchScreen(data.parents(), tolerance);
            ASSERT_TRUE(screen.usable);
            std::vector<std::uint64_t> scratch;
            for (const std::int32_t maxMismatches : {0, 1, 2, 3, 4, 9}) {
                for (std::size_t i = 0; i < data.offspring().individualCount(); ++i) {
                    const auto row = data.offspring().row(i);
                    std::vector<std::uint32_t> loci;
                    std::vector<std::int32_t> first;
                    std::vector<std::int32_t> second;
                    for (std::size_t l = 0; l < data.locusCount(); ++l) {
                        if (row[2 * l] == missingAllele) continue;
                        loci.push_back(static_cast<std::uint32_t>(l));
                        first.push_back(row[2 * l]);
                        second.push_back(row[2 * l + 1]);
                    }
                    std::vector<std::size_t> passed;
                    screenParents(screen, loci, first, second, maxMismatches, scratch, passed);
                    ASSERT_EQ(
                        countedParents(columns, loci, first, second, tolerance, maxMismatches),
                        passed)
                        << "offspring " << i << ", tolerance " << tolerance << ", at most "
                        << maxMismatches << ", parents " << mothers + fathers;
                }
            }
        }
    }
}

// Sizes far outside every parent's reach, and sizes on the very edges of it.
TEST(MismatchScreen, EdgesOfTheReachOfAParentAllele) {
    // The third parent's sizes close to the others', and far beyond them, where
    // the screen finds the sizes of a locus by search rather than in a table.
    for (const std::int32_t third : {200, 20000}) {
        const GenotypeMatrix parents = makeGenotypeMatrix(1, {100, 104, 0, 0, third, third});
        const MismatchScreen screen = makeMismatchScreen(parents, 2);
        std::vector<std::uint64_t> scratch;
        std::vector<std::size_t> passed;
        const std::vector<std::uint32_t> locus{0};
        const auto screened = [&](std::int32_t a, std::int32_t b) {
            screenParents(screen, locus, std::vector<std::int32_t>{a}, std::vector<std::int32_t>{b},
                          0, scratch, passed);
            return passed;
        };
        const std::int32_t shift = third - 200;
        // The untyped parent 1 never mismatches.
        EXPECT_EQ((std::vector<std::size_t>{1}), screened(1, 1)) << third;
        EXPECT_EQ((std::vector<std::size_t>{1}), screened(95, 97)) << third;
        EXPECT_EQ((std::vector<std::size_t>{0, 1}), screened(98, 97)) << third;
        EXPECT_EQ((std::vector<std::size_t>{0, 1}), screened(50, 106)) << third;
        EXPECT_EQ((std::vector<std::size_t>{1}), screened(107, 197 + shift)) << third;
        EXPECT_EQ((std::vector<std::size_t>{1, 2}), screened(107, 198 + shift)) << third;
        EXPECT_EQ((std::vector<std::size_t>{0, 1, 2}), screened(102, 202 + shift)) << third;
        EXPECT_EQ((std::vector<std::size_t>{1}), screened(203 + shift, 2'000'000'000)) << third;
    }
}

// A parent whose second allele alone is beyond 16 bits keeps the count off
// 16-bit differences: 7232 lies 32768 below 40000, which wraps there to
// within any tolerance.
TEST(MismatchCount, ParentWithOnlyTheSecondAlleleBeyondSixteenBits) {
    const ParentColumns columns =
        makeParentColumns(makeGenotypeMatrix(1, {100, 40000, 7232, 7232}));
    EXPECT_EQ((std::vector<std::size_t>{1}), countedParents(columns, {0}, {7232}, {7232}, 2, 0));
}

}  // namespace
}  // namespace parentmatch
