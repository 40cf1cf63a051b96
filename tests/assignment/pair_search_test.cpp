#include "assignment/pair_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "simulated_dataset.hpp"

namespace parentmatch {

bool operator==(const PairScore& a, const PairScore& b) {
    return a.dam == b.dam && a.sire == b.sire && a.score == b.score &&
           a.mismatches == b.mismatches && a.deviation == b.deviation &&
           a.lociCompared == b.lociCompared;
}

void PrintTo(const PairScore& p, std::ostream* out) {
    *out << p.dam << "x" << p.sire << " score " << p.score << " mm " << p.mismatches << " dev "
         << p.deviation << " loci " << p.lociCompared;
}

namespace {

// "prefix1", "prefix2", ...
std::vector<std::string> names(const std::string& prefix, std::size_t count) {
    std::vector<std::string> result;
    for (std::size_t i = 1; i <= count; ++i) result.push_back(prefix + std::to_string(i));
    return result;
}

// A simulated hatchery with errors, missing loci and unsampled parents; every
// fifth parent of unknown sex, so that both ways of a pair are tried.
Dataset simulatedDataset(std::uint64_t seed) {
    bench::SimulationSettings settings{
        .seed = seed, .mothers = 30, .fathers = 30, .sons = 120, .loci = 8};
    settings.unsampledMothers = 0.2;
    settings.unsampledFathers = 0.2;
    settings.missingRate = 0.05;
    settings.errorRate = 0.02;
    const Dataset legacy = legacyDataset(bench::simulate(settings));
    std::vector<Sex> sex = legacy.parentSex();
    for (std::size_t p = 0; p < sex.size(); p += 5) sex[p] = Sex::Unknown;
    return makeDataset(legacy.locusNames(), legacy.parents(), legacy.parentNames(), sex,
                       legacy.offspring(), legacy.offspringNames());
}

// The same with no parent typed at one locus (a column that is NA for every
// parent), where there are no sizes to look up.
Dataset withLocusNoParentTyped(const Dataset& data, std::size_t locus) {
    std::vector<std::int32_t> alleles;
    for (std::size_t p = 0; p < data.parents().individualCount(); ++p) {
        const auto row = data.parents().row(p);
        alleles.insert(alleles.end(), row.begin(), row.end());
        alleles[alleles.size() - row.size() + 2 * locus] = missingAllele;
        alleles[alleles.size() - row.size() + 2 * locus + 1] = missingAllele;
    }
    return makeDataset(data.locusNames(), makeGenotypeMatrix(data.locusCount(), alleles),
                       data.parentNames(), data.parentSex(), data.offspring(),
                       data.offspringNames());
}

// The same with the sizes of one locus, in parents and offspring, spread
// over so wide a range that the search tables nothing for it and works out
// every offspring allele there afresh.
Dataset withLocusSpread(const Dataset& data, std::size_t locus) {
    const auto spread = [&](const GenotypeMatrix& matrix) {
        std::vector<std::int32_t> alleles;
        for (std::size_t i = 0; i < matrix.individualCount(); ++i) {
            const auto row = matrix.row(i);
            alleles.insert(alleles.end(), row.begin(), row.end());
            for (const std::size_t at : {2 * locus, 2 * locus + 1}) {
                std::int32_t& allele = alleles[alleles.size() - row.size() + at];
                if (allele != missingAllele) allele *= 4096;
            }
        }
        return makeGenotypeMatrix(data.locusCount(), alleles);
    };
    return makeDataset(data.locusNames(), spread(data.parents()), data.parentNames(),
                       data.parentSex(), spread(data.offspring()), data.offspringNames());
}

// A larger hatchery whose loci carry more sizes than a byte numbers.
Dataset manySizesDataset() {
    bench::SimulationSettings settings{
        .seed = 43, .mothers = 150, .fathers = 150, .sons = 60, .loci = 6};
    settings.equalAlleles = 400;
    settings.unsampledMothers = 0.2;
    settings.unsampledFathers = 0.2;
    settings.missingRate = 0.05;
    settings.errorRate = 0.02;
    return legacyDataset(bench::simulate(settings));
}

// More candidates of each sex than the rough ranking counts one by one.
Dataset manyCandidatesDataset() {
    bench::SimulationSettings settings{
        .seed = 53, .mothers = 100, .fathers = 100, .sons = 40, .loci = 4};
    settings.missingRate = 0.05;
    settings.errorRate = 0.02;
    return legacyDataset(bench::simulate(settings));
}

// So many loci that products of per-locus ratios pass the range of a double.
Dataset manyLociDataset() {
    bench::SimulationSettings settings{
        .seed = 47, .mothers = 20, .fathers = 20, .sons = 30, .loci = 400};
    settings.unsampledMothers = 0.3;
    settings.missingRate = 0.05;
    settings.errorRate = 0.02;
    return legacyDataset(bench::simulate(settings));
}

// So many parents with sizes spread so widely that the mismatch sets would
// pass their budget: the candidates are found by counting each parent's
// mismatches instead. Each offspring takes an allele of a random dam and
// one of a random sire; every third has one allele no parent carries.
Dataset spreadSizesDataset() {
    constexpr std::size_t parents = 2000;
    constexpr std::size_t loci = 4;
    std::mt19937 random(29);
    std::uniform_int_distribution<std::int32_t> size(1, 1'000'000);
    std::vector<std::int32_t> alleles;
    std::vector<Sex> sex;
    for (std::size_t p = 0; p < parents; ++p) {
        for (std::size_t l = 0; l < loci; ++l) {
            const bool typed = random() % 20 != 0;
            alleles.push_back(typed ? size(random) : missingAllele);
            alleles.push_back(typed ? size(random) : missingAllele);
        }
        sex.push_back(p % 7 == 0 ? Sex::Unknown : p % 2 == 0 ? Sex::Female : Sex::Male);
    }
    std::vector<std::int32_t> young;
    for (std::size_t o = 0; o < 24; ++o) {
        const std::size_t dam = 2 * (random() % (parents / 2));
        const std::size_t sire = dam + 1;
        for (std::size_t l = 0; l < loci; ++l) {
            young.push_back(alleles[2 * (dam * loci + l) + random() % 2]);
            young.push_back(alleles[2 * (sire * loci + l) + random() % 2]);
            if (young[young.size() - 2] == missingAllele || young.back() == missingAllele) {
                young[young.size() - 2] = young.back() = missingAllele;
            }
        }
        if (o % 3 == 0) young[young.size() - 1] = 1'000'001;
    }
    return makeDataset(names("L", loci), makeGenotypeMatrix(loci, alleles), names("p", parents),
                       sex, makeGenotypeMatrix(loci, young), names("o", 24));
}

// Every offspring of `data` scored by the fast path and by trying every pair.
void expectFastPathAsTryingEveryPair(const Dataset& data, std::int32_t tolerance,
                                     SearchLimits limits) {
    const PairSearch search =
        makePairSearch(data, makeScoreModel(data.parents(), tolerance), limits);
    SearchWorkspace workspace;
    for (std::size_t i = 0; i < data.offspring().individualCount(); ++i) {
        const auto row = data.offspring().row(i);
        const OffspringScores fast = scoreOffspring(search, row, workspace);
        const OffspringScores plain = scoreOffspringAllPairs(search, data.parents(), row);
        ASSERT_EQ(plain.pairs, fast.pairs) << "offspring " << i << " at " << tolerance;
        ASSERT_EQ(plain.dams, fast.dams) << "offspring " << i;
        ASSERT_EQ(plain.sires, fast.sires) << "offspring " << i;
        ASSERT_EQ(plain.pairAlone, fast.pairAlone) << "offspring " << i;
        ASSERT_EQ(plain.lociTyped, fast.lociTyped) << "offspring " << i;
    }
}

TEST(PairSearch, FastPathFindsWhatTryingEveryPairFinds) {
    const Dataset simulated = simulatedDataset(41);
    const Dataset spread = spreadSizesDataset();
    ASSERT_FALSE(makeMismatchScreen(spread.parents(), 80).usable);
    const std::pair<const char*, Dataset> cases[] = {
        {"as simulated", simulated},
        {"no parent typed at the fourth locus", withLocusNoParentTyped(simulated, 3)},
        {"the sizes of the second locus far apart", withLocusSpread(simulated, 1)},
        {"more sizes per locus than a byte numbers", manySizesDataset()},
        {"more loci than rough products hold", manyLociDataset()},
        {"too many sizes over too many parents for the mismatch sets", spread}};
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        // A tolerance past the 64 bp that are weighed, too.
        for (const std::int32_t tolerance : {0, 2, 6, 80}) {
            for (const std::int32_t maxMismatches : {0, 3}) {
                expectFastPathAsTryingEveryPair(data, tolerance, {maxMismatches, 6});
            }
        }
    }
    // Over a hundred candidates of each sex, one or six of them paired.
    const Dataset many = manyCandidatesDataset();
    for (const std::size_t paired : {1, 6}) {
        expectFastPathAsTryingEveryPair(many, 2, {3, paired});
    }
}

// Small sets the fast path once scored apart from trying every pair.
TEST(PairSearch, FastPathFindsWhatTryingEveryPairFindsOnItsEdges) {
    // More dams than the rough ranking counts side by side, and no parent paired.
    std::vector<std::int32_t> manyDams;
    for (std::int32_t d = 0; d < 70; ++d) manyDams.insert(manyDams.end(), {100 + d % 9, 104});
    const Dataset nonePaired =
        makeDataset({"L1"}, makeGenotypeMatrix(1, manyDams), names("d", 70),
                    std::vector<Sex>(70, Sex::Female), makeGenotypeMatrix(1, {104, 103}), {"o"});
    // The same dams, tied so that the rough ratios cannot choose them, and
    // three sires that are told apart: the best two sires must still be kept.
    std::vector<std::int32_t> withSires = manyDams;
    withSires.insert(withSires.end(), {103, 110, 101, 110, 99, 110});
    std::vector<Sex> sexes(70, Sex::Female);
    sexes.insert(sexes.end(), 3, Sex::Male);
    std::vector<std::string> parentNames = names("d", 70);
    parentNames.insert(parentNames.end(), {"s1", "s2", "s3"});
    const Dataset tiedDams = makeDataset({"L1"}, makeGenotypeMatrix(1, withSires), parentNames,
                                         sexes, makeGenotypeMatrix(1, {104, 103}), {"o"});
    // Over 80 loci a dam and two sires that each explain an allele of the
    // offspring everywhere; one sire cannot give the second allele at the
    // ten loci past the 64th where the offspring is heterozygous.
    std::vector<std::int32_t> trio;
    std::vector<std::int32_t> offspring;
    for (std::size_t l = 0; l < 80; ++l) {
        const std::int32_t second = l >= 70 ? 120 : 100;
        trio.insert(trio.end(), {100, 100});
        offspring.insert(offspring.end(), {100, second});
    }
    for (const std::int32_t sire : {100, 120}) {
        for (std::size_t l = 0; l < 80; ++l) {
            trio.insert(trio.end(), {100, l >= 70 ? sire : 100});
        }
    }
    const Dataset lateMismatches =
        makeDataset(names("L", 80), makeGenotypeMatrix(80, trio), {"dam", "sire", "true sire"},
                    {Sex::Female, Sex::Male, Sex::Male}, makeGenotypeMatrix(80, offspring), {"o"});
    // A locus with 256 sizes, the last parent's first allele the highest:
    // too many for a byte to number them and still tell an untyped parent.
    std::vector<std::int32_t> sizes;
    for (std::int32_t p = 0; p < 128; ++p) sizes.insert(sizes.end(), {101 + 2 * p, 100 + 2 * p});
    const Dataset byteOfSizes =
        makeDataset({"L1"}, makeGenotypeMatrix(1, sizes), names("d", 128),
                    std::vector<Sex>(128, Sex::Female), makeGenotypeMatrix(1, {354, 355}), {"o"});
    const struct {
        const char* name;
        const Dataset& data;
        std::int32_t tolerance;
        SearchLimits limits;
    } cases[] = {
        {"none paired among many dams", nonePaired, 2, {1, 0}},
        {"one paired among many dams that tie", tiedDams, 2, {1, 1}},
        {"pair mismatches past the 64th locus", lateMismatches, 0, {5, 6}},
        {"a locus with 256 sizes", byteOfSizes, 0, {0, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFastPathAsTryingEveryPair(c.data, c.tolerance, c.limits);
    }
}

// A score is the sum of its loci's log10 ratios, however many loci: one
// locus repeated n times scores n times as much, though the product of the
// ratios lies far outside a double (a true pair's above, a mismatching
// parent's below).
TEST(PairSearch, ScoresOverManyLociAreSumsOfTheirLociScores) {
    const auto scored = [](std::size_t loci) {
        std::vector<std::int32_t> parents;
        std::vector<std::int32_t> offspring;
        for (std::size_t l = 0; l < loci; ++l) {
            for (const std::int32_t size : {100, 104, 108, 112, 116, 120}) parents.push_back(size);
            offspring.insert(offspring.end(), {100, 108});
        }
        std::vector<std::int32_t> byParent;
        for (std::size_t p = 0; p < 3; ++p) {
            for (std::size_t l = 0; l < loci; ++l) {
                byParent.insert(byParent.end(),
                                {parents[6 * l + 2 * p], parents[6 * l + 2 * p + 1]});
            }
        }
        const Dataset data = makeDataset(
            names("L", loci), makeGenotypeMatrix(loci, byParent), {"dam", "sire", "other"},
            std::vector<Sex>(3, Sex::Unknown), makeGenotypeMatrix(loci, offspring), {"o"});
        const PairSearch search = makePairSearch(data, makeScoreModel(data.parents(), 0),
                                                 {static_cast<std::int32_t>(loci), 6});
        SearchWorkspace workspace;
        return scoreOffspring(search, data.offspring().row(0), workspace);
    };
    const OffspringScores one = scored(1);
    const OffspringScores many = scored(600);
    ASSERT_EQ(one.pairs.size(), many.pairs.size());
    ASSERT_EQ(one.dams.size(), many.dams.size());
    const auto expectScaled = [](double single, double repeated) {
        EXPECT_NEAR(600 * single, repeated, 1e-9 * std::abs(600 * single));
    };
    for (std::size_t k = 0; k < one.pairs.size(); ++k) {
        expectScaled(one.pairs[k].score, many.pairs[k].score);
    }
    for (std::size_t k = 0; k < one.dams.size(); ++k) {
        expectScaled(one.dams[k].score, many.dams[k].score);
    }
    ASSERT_EQ(one.pairAlone.size(), many.pairAlone.size());
    double lowest = 0;
    for (std::size_t k = 0; k < one.pairAlone.size(); ++k) {
        for (const std::size_t parent : {0, 1}) {
            expectScaled(one.pairAlone[k][parent], many.pairAlone[k][parent]);
            lowest = std::min(lowest, many.pairAlone[k][parent]);
        }
    }
    // The true pair rises far above 1e308 times the odds, the third parent far below.
    EXPECT_GT(many.pairs.front().score, 308);
    EXPECT_LT(lowest, -308);
}

// Beyond 64 bp a deviation weighs nothing, so at a wider tolerance parents
// 65 bp or more off score alike: fewer mismatches, then less deviation, then
// the earlier parent ranks first.
TEST(PairSearch, EqualScoresRankByMismatchesThenDeviationThenOrder) {
    const struct {
        const char* name;
        std::vector<std::int32_t> parents;
        std::vector<std::size_t> dams;
    } cases[] = {
        {"one beyond the tolerance", {300, 300, 165, 165}, {1, 0}},
        {"one a bp further", {166, 166, 165, 165}, {1, 0}},
        {"the same genotype", {165, 165, 165, 165}, {0, 1}},
    };
    for (const auto& c : cases) {
        const Dataset data =
            makeDataset({"L1"}, makeGenotypeMatrix(1, c.parents), {"a", "b"},
                        {Sex::Female, Sex::Female}, makeGenotypeMatrix(1, {100, 100}), {"o"});
        const PairSearch search = makePairSearch(data, makeScoreModel(data.parents(), 100), {1, 6});
        SearchWorkspace workspace;
        const OffspringScores scores = scoreOffspring(search, data.offspring().row(0), workspace);
        ASSERT_EQ(2u, scores.dams.size()) << c.name;
        EXPECT_EQ(scores.dams[0].score, scores.dams[1].score) << c.name;
        EXPECT_EQ(c.dams, (std::vector<std::size_t>{scores.dams[0].dam, scores.dams[1].dam}))
            << c.name;
    }
    // Pairs of a dam with two sires of the same genotype: the earlier sire first.
    const Dataset data = makeDataset({"L1"}, makeGenotypeMatrix(1, {100, 100, 165, 165, 165, 165}),
                                     {"dam", "s1", "s2"}, {Sex::Female, Sex::Male, Sex::Male},
                                     makeGenotypeMatrix(1, {100, 100}), {"o"});
    const PairSearch search = makePairSearch(data, makeScoreModel(data.parents(), 100), {1, 6});
    SearchWorkspace workspace;
    const OffspringScores scores = scoreOffspring(search, data.offspring().row(0), workspace);
    ASSERT_EQ(2u, scores.pairs.size());
    EXPECT_EQ(scores.pairs[0].score, scores.pairs[1].score);
    EXPECT_EQ(1u, scores.pairs[0].sire);
    EXPECT_EQ(2u, scores.pairs[1].sire);
}

std::string pedigreeText(const Dataset& data, unsigned threads,
                         const std::function<void(std::size_t)>& offspringScored = {}) {
    AssignmentParameters parameters;
    parameters.tolerance = 2;
    parameters.threads = threads;
    const Assignment assignment = assignParents(data, parameters, offspringScored);
    std::ostringstream out;
    writePedigreeTable(out, data, assignment);
    writePairsTable(out, data, assignment);
    out << assignment.summary.method << assignment.summary.thresholds.minScore
        << assignment.summary.thresholds.minDelta << assignment.summary.thresholds.minSingleScore
        << assignment.summary.thresholds.minParentEvidence
        << assignment.summary.thresholds.minDeltaWithMismatches
        << assignment.summary.thresholds.minParentEvidenceWithMismatches;
    return out.str();
}

// Sizes close together are counted and numbered in a table, sizes far apart
// by search: both give the same frequencies and allele numbers.
TEST(PairSearch, CountsAndNumbersSizesCloseAndFarApartAlike) {
    for (const std::int32_t last : {108, 20108}) {
        const GenotypeMatrix parents = makeGenotypeMatrix(1, {100, 104, 104, 104, 0, 0, last, 100});
        const Dataset data = makeDataset({"L1"}, parents, {"a", "b", "c", "d"},
                                         {Sex::Female, Sex::Male, Sex::Unknown, Sex::Male},
                                         makeGenotypeMatrix(1, {100, 104}), {"o"});
        const ScoreModel model = makeScoreModel(parents, 2);
        // Six alleles of three sizes, half a count added to each and to the unseen.
        const std::vector<std::pair<std::int32_t, double>> expected{
            {100, 2.5 / 8}, {104, 3.5 / 8}, {last, 1.5 / 8}};
        ASSERT_EQ(1u, model.frequencies.size());
        EXPECT_EQ(expected, model.frequencies[0]) << last;
        EXPECT_EQ(0.5 / 8, model.unseenFrequency[0]) << last;
        const PairSearch search = makePairSearch(data, model, SearchLimits{});
        EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 1, 1, noAllele, noAllele, 2, 0}),
                  search.alleleIndex)
            << last;
    }
}

TEST(Assignment, SameResultForOneAndFourThreads) {
    const Dataset data = simulatedDataset(43);
    const std::string one = pedigreeText(data, 1);
    EXPECT_EQ(one, pedigreeText(data, 4));
    EXPECT_EQ(one, pedigreeText(data, 1));  // and the same again
}

TEST(Assignment, TellsEveryScoredBlockWithoutChangingTheResult) {
    const Dataset data = simulatedDataset(43);
    for (const unsigned threads : {1u, 4u}) {
        std::atomic<std::size_t> scored{0};
        const std::string told = pedigreeText(data, threads, [&scored](std::size_t count) {
            EXPECT_GE(count, 1u);
            EXPECT_LE(count, 16u);
            scored += count;
        });
        EXPECT_EQ(told, pedigreeText(data, threads));
        // The real offspring, then the simulated ones the thresholds come from.
        EXPECT_GT(scored.load(), data.offspring().individualCount()) << threads;
    }
}

TEST(Assignment, AnExceptionFromTheCallbackEndsTheRunOnEveryThreadCount) {
    const Dataset data = simulatedDataset(43);
    struct Stop {};
    for (const unsigned threads : {1u, 4u}) {
        std::atomic<std::size_t> calls{0};
        const auto stopAtThird = [&calls](std::size_t) {
            if (++calls == 3) throw Stop{};
        };
        EXPECT_THROW(pedigreeText(data, threads, stopAtThird), Stop) << threads;
        // The run ends with the scoring of the real offspring, in chunks of 16:
        // no simulated one is scored. How many chunks the other threads finish
        // before they see the failure depends on the load of the machine.
        EXPECT_LE(calls.load(), (data.offspring().individualCount() + 15) / 16) << threads;
        // A thread of its own stops at once.
        if (threads == 1) {
            EXPECT_EQ(3u, calls.load());
        }
    }
}

TEST(Assignment, KeepsTheSafestPairsWhenTheErrorRateIsOutOfReach) {
    // Few loci and half the parents missing: no thresholds promise 0.2 %
    // wrong, so the ones with the lowest bound are used, not none.
    bench::SimulationSettings settings{
        .seed = 9, .mothers = 40, .fathers = 40, .sons = 400, .loci = 8};
    settings.unsampledMothers = 0.5;
    settings.unsampledFathers = 0.5;
    const bench::SimulatedData simulated = bench::simulate(settings);
    const Dataset data = legacyDataset(simulated);
    AssignmentParameters parameters;
    parameters.tolerance = 2;
    parameters.errorRate = 0.002;
    const Assignment assignment = assignParents(data, parameters);
    EXPECT_NE(std::string::npos, assignment.summary.method.find("no pair thresholds reach"))
        << assignment.summary.method;
    EXPECT_GT(assignment.summary.assigned, 0u);
    EXPECT_LT(assignment.summary.thresholds.minScore, std::numeric_limits<double>::infinity());
}

TEST(Assignment, FindsMostTruePairsOfASimulatedHatchery) {
    bench::SimulationSettings settings{
        .seed = 5, .mothers = 40, .fathers = 40, .sons = 400, .loci = 10};
    settings.errorRate = 0.01;
    const bench::SimulatedData simulated = bench::simulate(settings);
    const Dataset data = legacyDataset(simulated);
    AssignmentParameters parameters;
    parameters.tolerance = 2;
    const Assignment assignment = assignParents(data, parameters);
    std::istringstream truth(simulated.truth);
    std::string line;
    std::getline(truth, line);
    std::size_t right = 0;
    std::size_t wrong = 0;
    for (std::size_t i = 0; std::getline(truth, line); ++i) {
        std::istringstream fields(line);
        std::string son, mother, father;
        fields >> son >> mother >> father;
        const OffspringAssignment& a = assignment.offspring.at(i);
        if (a.status != AssignmentStatus::Assigned) continue;
        const bool isTrue =
            data.parentNames()[a.best->dam] == mother && data.parentNames()[a.best->sire] == father;
        (isTrue ? right : wrong) += 1;
    }
    EXPECT_GE(right, 390u);
    EXPECT_LE(wrong, 4u);
    const AssignmentSummary& s = assignment.summary;
    EXPECT_EQ(400u, s.assigned + s.ambiguous + s.damOnly + s.sireOnly + s.unassigned);
    EXPECT_LT(s.unsampledShare, 0.1);
}

TEST(Assignment, AssignsNoPairLessThanTenTimesAsLikelyAsTheSecond) {
    // A hatchery with every parent sampled and sizing errors: the simulated
    // offspring hold too few near ties to vouch for them, and among the real
    // ones they go to the wrong pair often.
    bench::SimulationSettings settings{
        .seed = 11, .mothers = 100, .fathers = 100, .sons = 2000, .loci = 10};
    settings.errorRate = 0.02;
    const bench::SimulatedData simulated = bench::simulate(settings);
    const Dataset data = legacyDataset(simulated);
    const Assignment assignment = assignParents(data, AssignmentParameters{});
    std::size_t nearTies = 0;
    for (const OffspringAssignment& a : assignment.offspring) {
        if (!a.delta || *a.delta >= 1) continue;
        ++nearTies;
        EXPECT_NE(AssignmentStatus::Assigned, a.status) << "lead " << *a.delta;
    }
    EXPECT_GT(nearTies, 0u);  // the data set holds some to decide on
}

TEST(Assignment, NamesTheDamsWhenNoSireIsACandidate) {
    // Only the mothers of a hatchery as candidates, every one the true dam of
    // her sons: with no pair to score, the dams alone must still be named.
    bench::SimulationSettings settings{
        .seed = 5, .mothers = 20, .fathers = 20, .sons = 200, .loci = 12};
    const Dataset full = legacyDataset(bench::simulate(settings));
    std::vector<std::int32_t> alleles;
    std::vector<std::string> names;
    for (std::size_t p = 0; p < full.parentNames().size(); ++p) {
        if (full.parentSex()[p] != Sex::Female) continue;
        const auto row = full.parents().row(p);
        alleles.insert(alleles.end(), row.begin(), row.end());
        names.push_back(full.parentNames()[p]);
    }
    const std::size_t dams = names.size();
    ASSERT_EQ(20u, dams);
    std::vector<std::int32_t> young;
    for (std::size_t o = 0; o < full.offspringNames().size(); ++o) {
        const auto row = full.offspring().row(o);
        young.insert(young.end(), row.begin(), row.end());
    }
    const Dataset data =
        makeDataset(full.locusNames(), makeGenotypeMatrix(full.locusCount(), std::move(alleles)),
                    std::move(names), std::vector<Sex>(dams, Sex::Female),
                    makeGenotypeMatrix(full.locusCount(), std::move(young)), full.offspringNames());
    const Assignment assignment = assignParents(data, AssignmentParameters{});
    EXPECT_GT(assignment.summary.damOnly, 100u) << assignment.summary.method;
}

TEST(Assignment, RejectsParametersOutOfRange) {
    const Dataset data = simulatedDataset(47);
    for (const double rate : {0.0, 1.0, -0.5}) {
        AssignmentParameters parameters;
        parameters.errorRate = rate;
        EXPECT_THROW(assignParents(data, parameters), Error) << rate;
    }
    AssignmentParameters negative;
    negative.maxMismatches = -1;
    EXPECT_THROW(assignParents(data, negative), Error);
}

TEST(Assignment, RefusesADataSetWithoutParentsOffspringOrLoci) {
    // A default Dataset is what a caller holds before makeDataset.
    EXPECT_THROW(assignParents(Dataset{}, AssignmentParameters{}), Error);
}

TEST(Assignment, AParentTypedAtNoLocusChangesNoDecision) {
    // A broodstock animal whose typing failed carries no evidence: with it
    // among the candidates every son must be decided as without it.
    bench::SimulationSettings settings{
        .seed = 7, .mothers = 60, .fathers = 60, .sons = 600, .loci = 10};
    settings.unsampledMothers = 0.3;
    settings.unsampledFathers = 0.3;
    settings.missingRate = 0.03;
    settings.errorRate = 0.02;
    const Dataset data = legacyDataset(bench::simulate(settings));
    std::vector<std::int32_t> alleles;
    for (std::size_t p = 0; p < data.parents().individualCount(); ++p) {
        const auto row = data.parents().row(p);
        alleles.insert(alleles.end(), row.begin(), row.end());
    }
    alleles.insert(alleles.end(), 4 * data.locusCount(), missingAllele);
    std::vector<std::string> names = data.parentNames();
    names.insert(names.end(), {"blank dam", "blank sire"});
    std::vector<Sex> sex = data.parentSex();
    sex.insert(sex.end(), {Sex::Female, Sex::Male});
    const Dataset withBlanks =
        makeDataset(data.locusNames(), makeGenotypeMatrix(data.locusCount(), std::move(alleles)),
                    names, sex, data.offspring(), data.offspringNames());
    AssignmentParameters parameters;
    parameters.tolerance = 2;
    const Assignment without = assignParents(data, parameters);
    const Assignment with = assignParents(withBlanks, parameters);
    const auto named = [](const Dataset& d, const OffspringAssignment& a) {
        const auto name = [&](std::size_t p) {
            return p < d.parentNames().size() ? d.parentNames()[p] : std::string("NA");
        };
        std::string text = std::to_string(static_cast<int>(a.status));
        const bool decided = a.status == AssignmentStatus::Assigned ||
                             a.status == AssignmentStatus::DamOnly ||
                             a.status == AssignmentStatus::SireOnly;
        if (decided) text += " " + name(a.best->dam) + " " + name(a.best->sire);
        return text;
    };
    std::size_t changed = 0;
    for (std::size_t o = 0; o < without.offspring.size(); ++o) {
        const std::string before = named(data, without.offspring[o]);
        const std::string after = named(withBlanks, with.offspring[o]);
        if (before != after) ++changed;
    }
    EXPECT_EQ(0u, changed);
}

}  // namespace
}  // namespace parentmatch
