/*
 * Checks how an offspring's scored candidates turn into a decision, and how the pieces used to
 * tune the thresholds agree with slow, direct reckoning. The decision tests write scores by hand,
 * pass them with a small fixed set of thresholds to decideOffspring and compare the status, best,
 * second and lead. The frontier tests compare incremental merging with sorting and thinning all
 * choices at once. The ranking tests start from allele sizes instead and run the whole path: data
 * set, score model, pair search, scoring with a workspace. Ranked lists written by hand are given
 * strongest first, as scoring returns them.
 */
#include "assignment/decision.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "assignment/pair_search.hpp"

namespace parentmatch {
namespace {

// The defaults describe a candidate that passes the hard limits of thresholds(): no mismatches
// against a maximum of 2, and 10 loci against a minimum of 6. A test therefore spells out only the
// values it is about; a lone dam or sire has noParent on the other side.
PairScore pair(std::size_t dam, std::size_t sire, double score, std::int32_t mismatches = 0,
               std::int32_t deviation = 0, std::int32_t loci = 10) {
    return {dam, sire, score, mismatches, deviation, loci};
}

// Pairs need a score of 5 but a lone parent only 3, so a score between the two, such as 4, can
// name a dam or sire though it is too weak for a pair. Both delta thresholds are 1, so mismatches
// change nothing about the lead unless a test sets them apart. Fields not set here keep their
// defaults.
AssignmentThresholds thresholds() {
    AssignmentThresholds t;
    t.minScore = 5;
    t.minDelta = 1;
    t.minDeltaWithMismatches = 1;
    t.minSingleScore = 3;
    t.maxMismatches = 2;
    t.minLociCompared = 6;
    return t;
}

// The lead is 9 - 6.5 = 2.5, above the 1 required, and the loser stays visible as second. The two
// pairs share sire 5: a rival counts even when it differs in one parent only.
TEST(Decision, AssignsAClearWinner) {
    OffspringScores scores;
    scores.pairs = {pair(0, 5, 9), pair(1, 5, 6.5)};
    const OffspringAssignment a = decideOffspring(scores, thresholds());
    EXPECT_EQ(AssignmentStatus::Assigned, a.status);
    EXPECT_EQ(0u, a.best->dam);
    EXPECT_EQ(5u, a.best->sire);
    EXPECT_DOUBLE_EQ(2.5, a.delta.value());
    EXPECT_EQ(1u, a.second->dam);
    EXPECT_EQ(2u, a.rankedPairs.size());
}

// With no second pair there is no lead to measure, so delta stays empty rather than zero; a zero
// would read as a tie and fall below minDelta.
TEST(Decision, AssignsALonePairWithNoSecond) {
    OffspringScores scores;
    scores.pairs = {pair(0, 5, 6)};
    const OffspringAssignment a = decideOffspring(scores, thresholds());
    EXPECT_EQ(AssignmentStatus::Assigned, a.status);
    EXPECT_FALSE(a.delta.has_value());
}

// Dam 0 alone scores 6 and would pass the lone minimum of 3, yet the status is Ambiguous and not
// DamOnly: a best pair that fails only on its lead does not fall back to a single parent.
TEST(Decision, CallsATieAmbiguous) {
    OffspringScores scores;
    scores.pairs = {pair(0, 5, 9), pair(0, 6, 9)};
    scores.dams = {pair(0, noParent, 6)};
    const OffspringAssignment a = decideOffspring(scores, thresholds());
    EXPECT_EQ(AssignmentStatus::Ambiguous, a.status);
    EXPECT_DOUBLE_EQ(0, a.delta.value());
}

// Each candidate breaks one limit and meets the others: 3 mismatches against 2, 5 loci against 6,
// score 4.9 against 5. None has a rival, so the lead cannot be the cause of the refusal.
TEST(Decision, NeverAssignsBeyondTheHardLimits) {
    OffspringScores tooManyMismatches;
    tooManyMismatches.pairs = {pair(0, 5, 9, 3)};
    EXPECT_EQ(AssignmentStatus::Unassigned,
              decideOffspring(tooManyMismatches, thresholds()).status);
    OffspringScores tooFewLoci;
    tooFewLoci.pairs = {pair(0, 5, 9, 0, 0, 5)};
    EXPECT_EQ(AssignmentStatus::Unassigned, decideOffspring(tooFewLoci, thresholds()).status);
    OffspringScores weak;
    weak.pairs = {pair(0, 5, 4.9)};
    const OffspringAssignment a = decideOffspring(weak, thresholds());
    EXPECT_EQ(AssignmentStatus::Unassigned, a.status);
    EXPECT_EQ(5u, a.best->sire);  // still shown

    // A lone parent is held to the same limits.
    const struct {
        PairScore dam;
        AssignmentStatus expected;
    } lone[] = {
        {pair(0, noParent, 9, 2), AssignmentStatus::DamOnly},
        {pair(0, noParent, 9, 3), AssignmentStatus::Unassigned},
        {pair(0, noParent, 9, 0, 0, 6), AssignmentStatus::DamOnly},
        {pair(0, noParent, 9, 0, 0, 5), AssignmentStatus::Unassigned},
    };
    // The sire scores 1, below the lone minimum of 3, so it never stands and the expected status
    // rests on the dam alone.
    for (const auto& c : lone) {
        OffspringScores scores;
        scores.dams = {c.dam};
        scores.sires = {pair(noParent, 5, 1)};
        EXPECT_EQ(c.expected, decideOffspring(scores, thresholds()).status)
            << c.dam.mismatches << " mismatches, " << c.dam.lociCompared << " loci";
    }
}

// Guards the inclusive comparisons: turning one >= or <= into a strict one fails the row at its
// limit. The values are picked so that the arithmetic is exact there: 9 - 8 is exactly 1 and
// passes, while 9 - 8.001 is about 0.999 and is ambiguous.
TEST(Decision, EveryThresholdIsMetAtItsOwnValue) {
    // The run prints them as "score >= ...", "delta >= ...", "mismatches <= ...",
    // "loci compared >= ...".
    const struct {
        const char* name;
        std::vector<PairScore> pairs;
        AssignmentStatus expected;
    } cases[] = {
        {"ScoreAtTheMinimum", {pair(0, 5, 5)}, AssignmentStatus::Assigned},
        {"ScoreBelow", {pair(0, 5, 4.999)}, AssignmentStatus::Unassigned},
        {"DeltaAtTheMinimum", {pair(0, 5, 9), pair(1, 5, 8)}, AssignmentStatus::Assigned},
        {"DeltaBelow", {pair(0, 5, 9), pair(1, 5, 8.001)}, AssignmentStatus::Ambiguous},
        {"MismatchesAtTheLimit", {pair(0, 5, 9, 2)}, AssignmentStatus::Assigned},
        {"MismatchesBeyond", {pair(0, 5, 9, 3)}, AssignmentStatus::Unassigned},
        {"LociAtTheMinimum", {pair(0, 5, 9, 0, 0, 6)}, AssignmentStatus::Assigned},
        {"LociBelow", {pair(0, 5, 9, 0, 0, 5)}, AssignmentStatus::Unassigned},
    };
    for (const auto& c : cases) {
        OffspringScores scores;
        for (const PairScore& p : c.pairs) scores.pairs.push_back(p);
        EXPECT_EQ(c.expected, decideOffspring(scores, thresholds()).status) << c.name;
    }
}

// The rows sit on both sides of each step. 17 loci give 17 / 6 = 2 mismatches and 18 give 3; 35
// give 5 and 36 give 6. Half of 7 rounds up to 4 and half of 35 to 18. Zero loci still give a
// minimum of 1 compared, so a candidate with nothing compared cannot meet it.
TEST(Decision, DefaultLimitsFollowTheNumberOfLoci) {
    // At most a sixth of the loci mismatching, at least 2; at least half of
    // them compared, rounded up.
    const struct {
        std::size_t loci;
        std::int32_t maxMismatches;
        std::int32_t minLociCompared;
    } cases[] = {
        {0, 2, 1},  {1, 2, 1},  {2, 2, 1},   {7, 2, 4},   {12, 2, 6},
        {17, 2, 9}, {18, 3, 9}, {30, 5, 15}, {35, 5, 18}, {36, 6, 18},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.maxMismatches, defaultMaxMismatches(c.loci)) << c.loci << " loci";
        EXPECT_EQ(c.minLociCompared, defaultMinLociCompared(c.loci)) << c.loci << " loci";
    }
}

// A dam or sire stands alone when it meets the lone minimum of 3 and no other of its own sex does.
// Only if both stand are their scores compared. In the last row sire 6 scores 5, which is at least
// 3, so sire 5 drops out despite its higher score and the dam with 4 is named.
TEST(Decision, OfADamAndASireThatBothStandAloneTheStrongerIsKept) {
    const struct {
        std::vector<PairScore> dams;
        std::vector<PairScore> sires;
        AssignmentStatus expected;
        double score;
    } cases[] = {
        {{pair(0, noParent, 4)}, {pair(noParent, 5, 5)}, AssignmentStatus::SireOnly, 5},
        {{pair(0, noParent, 5)}, {pair(noParent, 5, 4)}, AssignmentStatus::DamOnly, 5},
        // A tie keeps the dam, run after run.
        {{pair(0, noParent, 4)}, {pair(noParent, 5, 4)}, AssignmentStatus::DamOnly, 4},
        // A stronger sire with a rival that qualifies too does not stand: the dam does.
        {{pair(0, noParent, 4)},
         {pair(noParent, 5, 6), pair(noParent, 6, 5)},
         AssignmentStatus::DamOnly,
         4},
    };
    for (const auto& c : cases) {
        OffspringScores scores;
        for (const PairScore& p : c.dams) scores.dams.push_back(p);
        for (const PairScore& p : c.sires) scores.sires.push_back(p);
        const OffspringAssignment a = decideOffspring(scores, thresholds());
        EXPECT_EQ(c.expected, a.status) << c.dams[0].score << " against " << c.sires[0].score;
        EXPECT_DOUBLE_EQ(c.score, a.best->score);
    }
}

// The pair scores 4 and misses the 5 a pair needs, so the lone lists decide. Best, second and
// delta then come from the dams, not from the pairs: the lead is 4 - 1 = 3, and the second dam is
// reported although its score of 1 does not qualify.
TEST(Decision, NamesTheOnlyQualifyingDamOrSire) {
    OffspringScores damOnly;
    damOnly.pairs = {pair(0, 5, 4)};
    damOnly.dams = {pair(0, noParent, 4), pair(1, noParent, 1)};
    damOnly.sires = {pair(noParent, 5, 1)};
    const OffspringAssignment a = decideOffspring(damOnly, thresholds());
    EXPECT_EQ(AssignmentStatus::DamOnly, a.status);
    EXPECT_EQ(0u, a.best->dam);
    EXPECT_EQ(noParent, a.best->sire);
    EXPECT_EQ(1u, a.second->dam);
    EXPECT_DOUBLE_EQ(3, a.delta.value());

    OffspringScores sireOnly;
    sireOnly.sires = {pair(noParent, 7, 5)};
    EXPECT_EQ(AssignmentStatus::SireOnly, decideOffspring(sireOnly, thresholds()).status);

    // Both dams reach 3, so neither stands. The outcome is Unassigned, not Ambiguous, which is
    // kept for pairs that lie too close together.
    OffspringScores twoDams;
    twoDams.dams = {pair(0, noParent, 4), pair(1, noParent, 3.5)};
    EXPECT_EQ(AssignmentStatus::Unassigned, decideOffspring(twoDams, thresholds()).status);
}

// A run is a half-open range of indexes into the ascending thresholds over which the status stays
// the same. For the rivalled dam and sire, -2 and 1 let a rival of each sex qualify: Unassigned.
// At 2 only the sire still has one: DamOnly. From 3 to 5 the stronger sire is named: SireOnly. At
// 6 and 8 nobody qualifies: Unassigned.
TEST(Decision, LoneRunsDecideAsTheDecisionDoesAtEachSingleThreshold) {
    // Ascending, with every lone score below among them and thresholds between.
    const std::vector<double> minSingleScores{-2, 1, 2, 3, 3.5, 4, 4.5, 5, 6, 8};
    OffspringScores rivalledDamAndSire;
    rivalledDamAndSire.dams = {pair(0, noParent, 4), pair(1, noParent, 1)};
    rivalledDamAndSire.sires = {pair(noParent, 5, 5), pair(noParent, 6, 2)};
    OffspringScores tiedDamAndSire;
    tiedDamAndSire.dams = {pair(0, noParent, 5)};
    tiedDamAndSire.sires = {pair(noParent, 5, 5)};
    OffspringScores strongerDamOfTwoSires;
    strongerDamOfTwoSires.dams = {pair(0, noParent, 6)};
    strongerDamOfTwoSires.sires = {pair(noParent, 5, 4.5), pair(noParent, 6, 3.5)};
    // Here a hard limit, not the score, rules a candidate out: 3 mismatches against 2 for the best
    // dam, and below, 5 loci against 6 for the rival sire. Both ways of deciding must treat such
    // an entry alike at every threshold.
    OffspringScores bestDamNotWeighed;
    bestDamNotWeighed.dams = {pair(0, noParent, 6, 3), pair(1, noParent, 3.5)};
    OffspringScores rivalNotWeighed;
    rivalNotWeighed.sires = {pair(noParent, 5, 6), pair(noParent, 6, 4, 0, 0, 5)};
    OffspringScores twoEqualDams;
    twoEqualDams.dams = {pair(0, noParent, 4), pair(1, noParent, 4)};
    const std::pair<const char*, OffspringScores> cases[] = {
        {"rivalled dam and sire", rivalledDamAndSire},
        {"tied dam and sire", tiedDamAndSire},
        {"stronger dam of two sires", strongerDamOfTwoSires},
        {"best dam not weighed", bestDamNotWeighed},
        {"rival not weighed", rivalNotWeighed},
        {"two equal dams", twoEqualDams},
        {"no lone parents", OffspringScores{}},
    };
    for (const auto& [name, scores] : cases) {
        SCOPED_TRACE(name);
        // The lone parents are drawn up once, with minSingleScore at 3, and must serve every
        // threshold from -2 to 8. Their summary may therefore not depend on that field.
        const LoneRuns runs = loneRuns(loneParents(scores, thresholds()), minSingleScores);
        std::size_t covered = 0;
        for (std::size_t r = 0; r < runs.count; ++r) {
            const LoneRun& run = runs.runs[r];
            // Each run must begin where the last one ended and hold at least one threshold. With
            // the check on the total after the loop, this proves that the runs cover every
            // threshold exactly once, with no gap or overlap.
            ASSERT_EQ(covered, run.from);
            ASSERT_LT(run.from, run.to);
            for (std::size_t q = run.from; q < run.to; ++q) {
                AssignmentThresholds t = thresholds();
                t.minSingleScore = minSingleScores[q];
                EXPECT_EQ(decisionKind(scores, t).status, run.status)
                    << "at " << minSingleScores[q];
            }
            covered = run.to;
        }
        EXPECT_EQ(minSingleScores.size(), covered);
        EXPECT_EQ(0u, loneRuns(loneParents(scores, thresholds()), {}).count);
    }
}

TEST(Decision, ATrueDamWithAStrangerFallsBackToTheDamAlone) {
    // The pair clears score and delta, but its sire adds only 0.5 to what
    // the dam explains alone: a chance-compatible sire of an unsampled father.
    OffspringScores scores;
    // The best pair leads by 8 - 5 = 3 and has one mismatch, so the threshold for pairs with
    // mismatches applies. Each entry of pairAlone gives what the dam and then the sire of the pair
    // at the same index score alone. The evidence is the gain over the stronger of them: 8 - 7.5 =
    // 0.5.
    scores.pairs = {pair(0, 5, 8, 1), pair(1, 6, 5)};
    scores.pairAlone = {{7.5, 2}, {4, 3}};
    scores.dams = {pair(0, noParent, 7.5), pair(1, noParent, 1)};
    scores.sires = {pair(noParent, 5, 2), pair(noParent, 6, 1)};
    AssignmentThresholds t = thresholds();
    t.minParentEvidenceWithMismatches = 1;
    const OffspringAssignment guarded = decideOffspring(scores, t);
    EXPECT_EQ(AssignmentStatus::DamOnly, guarded.status);
    EXPECT_EQ(0u, guarded.best->dam);
    EXPECT_DOUBLE_EQ(0.5, parentEvidence(scores, 0));

    // Evidence equal to its threshold is enough, so lowering it from 1 to 0.5 turns the same
    // scores back into an assigned pair.
    t.minParentEvidenceWithMismatches = 0.5;
    EXPECT_EQ(AssignmentStatus::Assigned, decideOffspring(scores, t).status);
}

TEST(Decision, ABestPairWithMismatchesMeetsItsOwnDeltaAndParentThresholds) {
    // Lead 1.5 over the second; the weaker parent adds 1.5 to the dam alone.
    const auto decided = [](std::int32_t mismatches, const AssignmentThresholds& t) {
        OffspringScores scores;
        scores.pairs = {pair(0, 5, 9, mismatches), pair(1, 6, 7.5)};
        scores.pairAlone = {{7.5, 2}, {4, 3}};
        scores.dams = {pair(0, noParent, 7.5), pair(1, noParent, 1)};
        return decideOffspring(scores, t).status;
    };
    AssignmentThresholds laxWithout = thresholds();
    laxWithout.minDelta = 1;
    laxWithout.minParentEvidence = 1;
    laxWithout.minDeltaWithMismatches = 2;
    laxWithout.minParentEvidenceWithMismatches = 1;
    AssignmentThresholds guardedWith = laxWithout;
    guardedWith.minDeltaWithMismatches = 1;
    guardedWith.minParentEvidenceWithMismatches = 2;
    AssignmentThresholds strictWithout = thresholds();
    strictWithout.minDelta = 2;
    strictWithout.minParentEvidenceWithMismatches = 1;
    // The thresholds for mismatches replace the plain ones and are not added to them: under
    // strictWithout a lead of 1.5 misses 2 without mismatches but meets 1 with one. A lead that is
    // too small gives Ambiguous, while weak evidence under guardedWith (1.5 against 2) falls back
    // to the dam.
    const struct {
        std::int32_t mismatches;
        const AssignmentThresholds& t;
        AssignmentStatus expected;
    } cases[] = {
        {0, laxWithout, AssignmentStatus::Assigned},
        {1, laxWithout, AssignmentStatus::Ambiguous},
        {2, laxWithout, AssignmentStatus::Ambiguous},
        {0, guardedWith, AssignmentStatus::Assigned},
        {1, guardedWith, AssignmentStatus::DamOnly},
        {0, strictWithout, AssignmentStatus::Ambiguous},
        {1, strictWithout, AssignmentStatus::Assigned},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, decided(c.mismatches, c.t)) << c.mismatches << " mismatches";
    }
}

// What the frontier is to hold: every choice sorted by fewest wrong, then
// most right, then the first found, each kept with more right ones than all
// before it.
std::vector<KindChoice> sortedAndThinned(std::vector<KindChoice> choices) {
    // The sort has to be stable: among equal outcomes the first found must stay in front, because
    // the strict comparison below then drops the later ones. Of 3, 4 and 2 right at one wrong
    // each, 4 comes first and the other two go.
    std::stable_sort(choices.begin(), choices.end(), [](const KindChoice& x, const KindChoice& y) {
        if (x.outcome.wrong != y.outcome.wrong) return x.outcome.wrong < y.outcome.wrong;
        return x.outcome.correct > y.outcome.correct;
    });
    std::vector<KindChoice> kept;
    for (const KindChoice& c : choices) {
        if (kept.empty() || c.outcome.correct > kept.back().outcome.correct) kept.push_back(c);
    }
    return kept;
}

// The sizes are asserted first so that the loop cannot index past the shorter list. Delta and
// evidence are compared too, since they alone tell which of two choices with equal outcomes was
// kept.
void expectSameChoices(const std::vector<KindChoice>& expected,
                       const std::vector<KindChoice>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].outcome.correct, actual[i].outcome.correct) << i;
        EXPECT_EQ(expected[i].outcome.wrong, actual[i].outcome.wrong) << i;
        EXPECT_EQ(expected[i].outcome.wrongSquares, actual[i].outcome.wrongSquares) << i;
        EXPECT_EQ(expected[i].delta, actual[i].delta) << i;
        EXPECT_EQ(expected[i].evidence, actual[i].evidence) << i;
    }
}

// A small generator, so the cases are the same on every platform.
struct Draw {
    std::uint64_t state;
    // Returns a number from 0 to n - 1, so n must not be zero. The state wraps modulo 2^64, which
    // unsigned arithmetic defines, and the shift drops the low bits, which repeat after short
    // periods in a generator of this kind.
    std::uint64_t below(std::uint64_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    }
};

TEST(Frontier, KeepsWhatSortingAndThinningEveryChoiceKeeps) {
    const auto choice = [](double correct, double wrong, double delta) {
        return KindChoice{{correct, wrong, wrong * wrong}, delta, 0};
    };
    // In the third list the last choice, 3 right and 1 wrong, pushes out both 2 right with 2 wrong
    // and 3 right with 3 wrong, but 5 right with 4 wrong stays because it has more right.
    std::vector<std::vector<KindChoice>> cases = {
        // The same outcome found again: the first one stays.
        {choice(3, 1, 1), choice(3, 1, 2)},
        // As many wrong and more right, or fewer right.
        {choice(3, 1, 1), choice(4, 1, 2), choice(2, 1, 3)},
        // Fewer wrong with as many right outdoes the ones after it.
        {choice(2, 2, 1), choice(3, 3, 2), choice(5, 4, 3), choice(3, 1, 4)},
        // Found from most wrong to fewest, as a delta step finds them.
        {choice(9, 4, 1), choice(7, 3, 2), choice(7, 2, 3), choice(1, 0, 4)},
    };
    // Many ties: small whole numbers of right and wrong ones.
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        Draw draw{seed};
        std::vector<KindChoice> choices;
        // Only 12 x 6 = 72 different outcomes exist for 300 choices, so repeats are certain. The
        // index serves as delta and shows which of the equals survived.
        for (int i = 0; i < 300; ++i) {
            choices.push_back(
                choice(static_cast<double>(draw.below(12)), static_cast<double>(draw.below(6)), i));
        }
        cases.push_back(choices);
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        // One at a time, and in batches as one evidence step finds them.
        std::vector<KindChoice> frontier(1);
        std::vector<KindChoice> merged;
        for (const KindChoice& k : cases[c]) mergeIntoFrontier(frontier, {k}, merged);
        std::vector<KindChoice> batched(1);
        Draw draw{c};
        for (auto at = cases[c].begin(); at != cases[c].end();) {
            const auto end =
                at + std::min<std::ptrdiff_t>(cases[c].end() - at,
                                              1 + static_cast<std::ptrdiff_t>(draw.below(6)));
            // Each batch in the order the frontier is held in, as a step hands it over.
            mergeIntoFrontier(batched, sortedAndThinned({at, end}), merged);
            at = end;
        }
        std::vector<KindChoice> all(1);
        all.insert(all.end(), cases[c].begin(), cases[c].end());
        expectSameChoices(sortedAndThinned(all), frontier);
        expectSameChoices(sortedAndThinned(all), batched);
    }
}

TEST(Frontier, KindFrontiersAreThoseOfWeighingEveryThresholdDirectly) {
    const double never = std::numeric_limits<double>::infinity();
    const std::vector<double> scores{6, 5, 4, 3, 2};
    // Steps of evidence 4 and 5 let the same trials through, those of infinite evidence, and so do
    // 1.5 and 2. Their outcomes are equal, and the one at the lower step, found first, must be
    // kept.
    const std::vector<double> deltas{1, 2, 3};
    // No trial lies between 4 and 5; some lie on a step.
    const std::vector<double> evidenceSteps{-never, 0, 1, 1.5, 2, 4, 5};
    const double scoreValues[] = {1, 2, 3, 4, 4.5, 5, 6, 7};
    const double deltaValues[] = {0.5, 1, 2, 2.5, 3, never};
    const double evidenceValues[] = {-1, 0, 1, 2, 3, never};
    const double weights[] = {0.25, 0.5, 1};  // sums exact in any order
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        Draw draw{seed};
        std::vector<PairTrial> trials;
        for (int i = 0; i < 120; ++i) {
            trials.push_back({scoreValues[draw.below(8)], deltaValues[draw.below(6)],
                              evidenceValues[draw.below(6)], weights[draw.below(3)],
                              draw.below(4) != 0, draw.below(2) != 0});
        }
        // Trials are handed over from the highest score down, in step with the falling score
        // thresholds. The order among equal scores is left open by this sort, which is harmless
        // because the weights add up exactly in any order.
        std::sort(trials.begin(), trials.end(),
                  [](const PairTrial& x, const PairTrial& y) { return x.score > y.score; });
        for (const bool clean : {true, false}) {
            SCOPED_TRACE(clean);
            const auto frontiers = kindFrontiers(trials, clean, scores, deltas, evidenceSteps);
            ASSERT_EQ(scores.size(), frontiers.size());
            for (std::size_t s = 0; s < scores.size(); ++s) {
                std::vector<KindChoice> all(1);
                for (const double evidence : evidenceSteps) {
                    // Raising delta can only remove trials, so with as many wrong as before it
                    // cannot have more right. A choice is therefore recorded only when the wrong
                    // weight falls; starting from infinity records the first delta in any case.
                    double fewestWrong = never;
                    for (const double delta : deltas) {
                        Outcome o;
                        for (const PairTrial& t : trials) {
                            if (t.clean == clean && t.evidence >= evidence && t.delta >= delta &&
                                t.score >= scores[s])
                                o.add(t.right, t.weight);
                        }
                        if (o.wrong < fewestWrong) {
                            all.push_back({o, delta, evidence});
                            fewestWrong = o.wrong;
                        }
                    }
                }
                SCOPED_TRACE(s);
                expectSameChoices(sortedAndThinned(all), frontiers[s]);
            }
        }
    }
}

// Two loci, tolerance 2: the offspring 100/200 and 110/210.
Dataset smallDataset(std::vector<std::int32_t> parentAlleles, std::vector<Sex> sex) {
    // Parents are named by their index. Each takes four numbers in parentAlleles, two per locus,
    // so that list must be four times as long as sex, whose size is read here before it is moved
    // away.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sex.size(); ++i) names.push_back(std::to_string(i));
    return makeDataset({"A", "B"}, makeGenotypeMatrix(2, std::move(parentAlleles)),
                       std::move(names), std::move(sex),
                       makeGenotypeMatrix(2, {100, 200, 110, 210}), {"kid"});
}

TEST(PairRanking, PrefersFewerMismatchesThenLessDeviation) {
    const Dataset data = smallDataset(
        {
            100, 300, 110, 310,  // 0 dam, exact
            200, 400, 210, 410,  // 1 sire, exact
            202, 400, 210, 410,  // 2 sire, 2 bp off at one locus
            200, 400, 230, 410,  // 3 sire, one mismatch
        },
        {Sex::Female, Sex::Male, Sex::Male, Sex::Male});
    // The limits allow 2 mismatches, so the sire with 230 where the offspring has 210, 20 bp off
    // at a tolerance of 2, is still listed and can be ranked last.
    const PairSearch search = makePairSearch(data, makeScoreModel(data.parents(), 2), {2, 5});
    SearchWorkspace workspace;
    const OffspringScores scores = scoreOffspring(search, data.offspring().row(0), workspace);
    ASSERT_EQ(3u, scores.pairs.size());
    EXPECT_EQ(1u, scores.pairs[0].sire);
    EXPECT_EQ(2u, scores.pairs[1].sire);
    EXPECT_EQ(3u, scores.pairs[2].sire);
    EXPECT_EQ(0, scores.pairs[0].deviation);
    EXPECT_EQ(2, scores.pairs[1].deviation);
    EXPECT_EQ(1, scores.pairs[2].mismatches);
    EXPECT_GT(scores.pairs[0].score, scores.pairs[1].score);
    EXPECT_GT(scores.pairs[1].score, scores.pairs[2].score);
    EXPECT_EQ(2, scores.pairs[0].lociCompared);
    // What each parent scores alone, as its own lone ranking has it.
    ASSERT_EQ(3u, scores.pairAlone.size());
    EXPECT_EQ(scores.dams[0].score, scores.pairAlone[0][0]);
    EXPECT_EQ(scores.sires[0].score, scores.pairAlone[0][1]);
    EXPECT_EQ(scores.sires[1].score, scores.pairAlone[1][1]);
    EXPECT_LT(scores.pairAlone[2][1], scores.pairAlone[1][1]);
}

TEST(PairRanking, WideToleranceKeepsAnExactMatchAhead) {
    // At 8 bp every sire here explains the offspring; the exact one must
    // still stand out by more than at 2 bp the next one does.
    const Dataset data = smallDataset({100, 300, 110, 310, 200, 400, 210, 410, 206, 400, 214, 410},
                                      {Sex::Female, Sex::Male, Sex::Male});
    // Sire 2 is 6 bp off at the first locus and 4 bp at the second. At tolerance 8 neither is a
    // mismatch; at 2 both are, which the limit of 2 just lets through. Only the deviation can hold
    // it back at 8, yet the gap must exceed 2 in both cases.
    for (const std::int32_t tolerance : {2, 8}) {
        const PairSearch search =
            makePairSearch(data, makeScoreModel(data.parents(), tolerance), {2, 5});
        SearchWorkspace workspace;
        const OffspringScores scores = scoreOffspring(search, data.offspring().row(0), workspace);
        ASSERT_EQ(2u, scores.pairs.size()) << tolerance;
        EXPECT_EQ(1u, scores.pairs[0].sire);
        EXPECT_GT(scores.pairs[0].score - scores.pairs[1].score, 2) << tolerance;
        EXPECT_EQ(tolerance == 8 ? 0 : 2, scores.pairs[1].mismatches);
    }
}

// Were the pair also kept with the roles swapped, the two would tie, the lead would be 0 and the
// status Ambiguous. Both parents still appear in the lone dam list and the lone sire list.
TEST(PairRanking, PairsTwoParentsOfUnknownSexOnceButNeverWithItself) {
    // Either may be the dam: the pair is kept once, the lower number as dam,
    // and is no rival of itself when it comes to deciding.
    const Dataset data =
        smallDataset({100, 300, 110, 310, 200, 400, 210, 410}, {Sex::Unknown, Sex::Unknown});
    const PairSearch search = makePairSearch(data, makeScoreModel(data.parents(), 0), {2, 5});
    SearchWorkspace workspace;
    const OffspringScores scores = scoreOffspring(search, data.offspring().row(0), workspace);
    ASSERT_EQ(1u, scores.pairs.size());
    EXPECT_EQ(0u, scores.pairs[0].dam);
    EXPECT_EQ(1u, scores.pairs[0].sire);
    EXPECT_EQ(2u, scores.dams.size());
    EXPECT_EQ(2u, scores.sires.size());
    // Built from the defaults and not from thresholds(), whose minimum of 6 compared loci a data
    // set of two loci could never meet.
    AssignmentThresholds t;
    t.maxMismatches = 2;
    t.minLociCompared = 1;
    t.minDelta = 1;
    t.minDeltaWithMismatches = 1;
    EXPECT_EQ(AssignmentStatus::Assigned, decideOffspring(scores, t).status);
}

}  // namespace
}  // namespace parentmatch
