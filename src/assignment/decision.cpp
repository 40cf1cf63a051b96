/*
 * Turns the ranked scores of one offspring into a parent decision, and sums up scored trials to
 * show what different thresholds would yield. A decision tries the best pair first; only when that
 * ends as Unassigned are the lone dams and sires weighed, through a small summary that does not
 * depend on the lone score threshold. That split lets the same rule serve one threshold or a whole
 * ascending list of them. Apart from this, trials are reduced to frontiers of right against wrong
 * outcomes, one for each score threshold. Decisions in progress point into the caller's scores, so
 * those must outlive them.
 */
#include "assignment/decision.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <span>

namespace parentmatch {

namespace {

// Within the mismatch and loci thresholds, whatever its score.
bool weighed(const PairScore& score, const AssignmentThresholds& thresholds) {
    return score.mismatches <= thresholds.maxMismatches &&
           score.lociCompared >= thresholds.minLociCompared;
}

bool qualifies(const PairScore& score, double minScore, const AssignmentThresholds& thresholds) {
    return score.score >= minScore && weighed(score, thresholds);
}

// Reads just the first two entries, so the list must come ranked best first. The score threshold
// is left out here on purpose: it is applied later, which lets one summary be tested against many
// thresholds.
LoneList loneList(std::span<const PairScore> singles, const AssignmentThresholds& thresholds) {
    LoneList list;
    if (!singles.empty() && weighed(singles[0], thresholds)) {
        list.qualifiable = true;
        list.score = singles[0].score;
    }
    if (singles.size() > 1 && weighed(singles[1], thresholds)) {
        list.rivalled = true;
        list.rivalScore = singles[1].score;
    }
    return list;
}

// The best lone parent stands when it is the only one of its list that qualifies.
bool standsAlone(const LoneList& list, double minSingleScore) {
    return list.qualifiable && list.score >= minSingleScore &&
           !(list.rivalled && list.rivalScore >= minSingleScore);
}

}  // namespace

// What the pair gains over the better of its two parents taken alone: a pair at 10 with parents at
// 7 and 4 has evidence 3. Without lone scores for the pair the result is infinity, so that no
// finite evidence threshold can reject it.
double parentEvidence(const OffspringScores& scores, std::size_t pair) {
    if (pair >= scores.pairAlone.size()) return std::numeric_limits<double>::infinity();
    const auto& [dam, sire] = scores.pairAlone[pair];
    return scores.pairs[pair].score - std::max(dam, sire);
}

// A sixth of the loci rounded down, but at least 2: 60 loci allow 10 mismatches, 11 loci allow 2.
std::int32_t defaultMaxMismatches(std::size_t loci) {
    return static_cast<std::int32_t>(std::max<std::size_t>(2, loci / 6));
}

// Half the loci rounded up, but at least 1: 15 loci need 8 compared, and 0 loci still need 1.
std::int32_t defaultMinLociCompared(std::size_t loci) {
    return static_cast<std::int32_t>(std::max<std::size_t>(1, (loci + 1) / 2));
}

// An Unassigned result still carries the best pair, so callers can report it; the pointer is null
// only when there are no pairs.
DecisionKind pairDecision(const OffspringScores& scores, const AssignmentThresholds& thresholds) {
    // A pair one of whose parents adds too little to the other is no pair
    // decision: the lone parents are weighed instead.
    const bool mismatched = !scores.pairs.empty() && scores.pairs[0].mismatches > 0;
    const double minDelta = mismatched ? thresholds.minDeltaWithMismatches : thresholds.minDelta;
    const double minEvidence =
        mismatched ? thresholds.minParentEvidenceWithMismatches : thresholds.minParentEvidence;
    const PairScore* best = scores.pairs.empty() ? nullptr : &scores.pairs[0];
    if (best != nullptr && qualifies(*best, thresholds.minScore, thresholds) &&
        parentEvidence(scores, 0) >= minEvidence) {
        // A sole pair is clear, having nothing to be confused with. With two, a gap equal to the
        // threshold is enough: scores 12 and 11 are Ambiguous at a threshold of 2 and Assigned at
        // 1.
        const bool clear =
            scores.pairs.size() < 2 || best->score - scores.pairs[1].score >= minDelta;
        return {clear ? AssignmentStatus::Assigned : AssignmentStatus::Ambiguous, best};
    }
    return {AssignmentStatus::Unassigned, best};
}

LoneParents loneParents(const OffspringScores& scores, const AssignmentThresholds& thresholds) {
    return {loneList(scores.dams, thresholds), loneList(scores.sires, thresholds)};
}

// When both stand alone with equal scores, the dam is kept.
AssignmentStatus loneDecision(const LoneParents& parents, double minSingleScore) {
    const bool dam = standsAlone(parents.dams, minSingleScore);
    const bool sire = standsAlone(parents.sires, minSingleScore);
    // Both stand alone but not as a pair: the stronger one is kept.
    if (dam && sire)
        return parents.sires.score > parents.dams.score ? AssignmentStatus::SireOnly
                                                        : AssignmentStatus::DamOnly;
    if (dam) return AssignmentStatus::DamOnly;
    if (sire) return AssignmentStatus::SireOnly;
    return AssignmentStatus::Unassigned;
}

// Splits the thresholds, which must be ascending, into half-open index runs with one decision
// each. The decision can change only where a best or rival score stops meeting the threshold, so
// testing the first threshold of a run settles all of it. With thresholds 2, 4, 6, a dam at 5, her
// rival at 3 and no sires, the cuts are 0, 1, 2, 3: Unassigned, then DamOnly, then Unassigned.
LoneRuns loneRuns(const LoneParents& parents, const std::vector<double>& minSingleScores) {
    const std::size_t count = minSingleScores.size();
    // The thresholds a score meets are those before this one.
    const auto met = [&](double score) {
        return static_cast<std::size_t>(
            std::upper_bound(minSingleScores.begin(), minSingleScores.end(), score) -
            minSingleScores.begin());
    };
    // Room for the start, the end and up to four scores. Slots left unused hold the end, so after
    // sorting they form empty runs that the loop skips.
    std::array<std::size_t, 6> cuts{};
    cuts.fill(count);
    cuts[0] = 0;
    std::size_t next = 1;
    for (const LoneList* list : {&parents.dams, &parents.sires}) {
        if (list->qualifiable) cuts[next++] = met(list->score);
        if (list->rivalled) cuts[next++] = met(list->rivalScore);
    }
    std::sort(cuts.begin(), cuts.end());
    LoneRuns runs;
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        if (cuts[c] == cuts[c + 1]) continue;
        runs.runs[runs.count++] = {cuts[c], cuts[c + 1],
                                   loneDecision(parents, minSingleScores[cuts[c]])};
    }
    return runs;
}

// Ambiguous is final as well: lone parents are weighed only after Unassigned. Taking the first dam
// or sire is valid because a lone status requires a qualifiable, hence non-empty, list.
DecisionKind decisionKind(const OffspringScores& scores, const AssignmentThresholds& thresholds) {
    const DecisionKind pair = pairDecision(scores, thresholds);
    if (pair.status != AssignmentStatus::Unassigned) return pair;
    switch (loneDecision(loneParents(scores, thresholds), thresholds.minSingleScore)) {
        case AssignmentStatus::DamOnly:
            return {AssignmentStatus::DamOnly, &scores.dams[0]};
        case AssignmentStatus::SireOnly:
            return {AssignmentStatus::SireOnly, &scores.sires[0]};
        default:
            return pair;
    }
}

// Both inputs must be ordered by fewest wrong, then most correct. The result keeps a choice only
// if it has more correct than all those before it. Merging held (0 wrong, 3 correct), (2, 5) with
// found (1, 3), (2, 6) leaves (0, 3), (2, 6). The merged vector is scratch space whose storage is
// swapped and reused between calls.
void mergeIntoFrontier(std::vector<KindChoice>& frontier, const std::vector<KindChoice>& found,
                       std::vector<KindChoice>& merged) {
    const auto before = [](const KindChoice& x, const KindChoice& y) {
        return x.outcome.wrong < y.outcome.wrong ||
               (x.outcome.wrong == y.outcome.wrong && x.outcome.correct > y.outcome.correct);
    };
    merged.clear();
    auto held = frontier.begin();
    auto next = found.begin();
    while (held != frontier.end() || next != found.end()) {
        // Among equals the one held goes first.
        const bool fromHeld =
            next == found.end() || (held != frontier.end() && !before(*next, *held));
        const KindChoice& c = fromHeld ? *held++ : *next++;
        if (merged.empty() || c.outcome.correct > merged.back().outcome.correct)
            merged.push_back(c);
    }
    frontier.swap(merged);
}

// Score thresholds must be descending, deltas and evidence steps ascending, since the searches
// below rely on it. The result has one frontier for each score threshold.
std::vector<std::vector<KindChoice>> kindFrontiers(const std::vector<PairTrial>& trials, bool clean,
                                                   const std::vector<double>& scores,
                                                   const std::vector<double>& deltas,
                                                   const std::vector<double>& evidenceSteps) {
    const std::size_t width = scores.size();
    // The trials of the kind that meet a score threshold, in their order,
    // each with its cell: how many delta thresholds it meets and the first
    // (highest) score threshold it meets. Summing cells instead of passing
    // over the trials for every delta keeps the choice as fast as one kind.
    struct KindTrial {
        std::size_t delta;
        std::size_t score;
        std::size_t steps;  // the evidence steps it meets, the lowest ones
        double weight;
        bool right;
    };
    std::vector<KindTrial> kind;
    // Whether a trial stops meeting the evidence thresholds at a step.
    std::vector<bool> dropsAt(evidenceSteps.size() + 1, false);
    for (const PairTrial& t : trials) {
        if (t.clean != clean) continue;
        // Finds the first threshold not above the score: among 9, 6, 3 a score of 7 gives index 1,
        // so it counts for 6 and 3. A trial below them all is dropped.
        const auto score = static_cast<std::size_t>(
            std::lower_bound(scores.begin(), scores.end(), t.score, std::greater<>()) -
            scores.begin());
        if (score >= width) continue;
        const auto delta = static_cast<std::size_t>(
            std::upper_bound(deltas.begin(), deltas.end(), t.delta) - deltas.begin());
        const auto steps = static_cast<std::size_t>(
            std::upper_bound(evidenceSteps.begin(), evidenceSteps.end(), t.evidence) -
            evidenceSteps.begin());
        kind.push_back({delta, score, steps, t.weight, t.right});
        // A trial meeting n steps is last counted at step n - 1, so the cells change at n. The
        // extra slot serves trials that meet every step.
        dropsAt[steps] = true;
    }
    std::vector<Outcome> grid((deltas.size() + 1) * width);
    // Each frontier starts with one default choice, and merging always keeps its first entry, so
    // none is ever empty.
    std::vector<std::vector<KindChoice>> frontiers(width, std::vector<KindChoice>(1));
    std::vector<KindChoice> found;
    std::vector<KindChoice> merged;
    for (std::size_t step = 0; step < evidenceSteps.size(); ++step) {
        // With the trials of the step before, the cells and the choices are
        // those of the step before too, which the frontiers hold already.
        if (step > 0 && !dropsAt[step]) continue;
        const double evidence = evidenceSteps[step];
        std::fill(grid.begin(), grid.end(), Outcome{});
        for (const KindTrial& t : kind) {
            if (t.steps > step) grid[t.delta * width + t.score].add(t.right, t.weight);
        }
        // Summed so that a cell holds what its delta and score thresholds let through.
        for (std::size_t d = deltas.size() + 1; d-- > 0;) {
            Outcome* row = &grid[d * width];
            for (std::size_t s = 1; s < width; ++s) row[s] = combined(row[s - 1], row[s]);
            if (d < deltas.size()) {
                const Outcome* above = &grid[(d + 1) * width];
                for (std::size_t s = 0; s < width; ++s) row[s] = combined(row[s], above[s]);
            }
        }
        for (std::size_t s = 0; s < width; ++s) {
            found.clear();
            double fewestWrong = std::numeric_limits<double>::infinity();
            for (std::size_t d = 0; d < deltas.size(); ++d) {
                // Passing deltas[d] means meeting at least d + 1 thresholds, hence the next row.
                // With deltas 0, 1, 2 a trial at 1.5 meets two, so it counts in rows 1 and 2, for
                // deltas 0 and 1.
                const Outcome& o = grid[(d + 1) * width + s];
                // A larger delta with as many wrong ones only has fewer right ones.
                if (o.wrong < fewestWrong) {
                    found.push_back({o, deltas[d], evidence});
                    fewestWrong = o.wrong;
                }
            }
            // Collected with wrong falling as delta grows; the merge needs it rising.
            std::reverse(found.begin(), found.end());
            mergeIntoFrontier(frontiers[s], found, merged);
        }
    }
    return frontiers;
}

namespace {

// Reports the best two of the list the decision came from; Ambiguous and Unassigned use the pairs.
// The delta is set only when there is a second entry.
OffspringAssignment decisionWithoutPairs(const OffspringScores& scores,
                                         const AssignmentThresholds& thresholds) {
    const DecisionKind kind = decisionKind(scores, thresholds);
    OffspringAssignment result;
    result.status = kind.status;
    const bool single =
        kind.status == AssignmentStatus::DamOnly || kind.status == AssignmentStatus::SireOnly;
    const std::span<const PairScore> list =
        !single                                    ? std::span<const PairScore>(scores.pairs)
        : kind.status == AssignmentStatus::DamOnly ? std::span<const PairScore>(scores.dams)
                                                   : std::span<const PairScore>(scores.sires);
    if (!list.empty()) result.best = list[0];
    if (list.size() > 1) {
        result.second = list[1];
        result.delta = list[0].score - list[1].score;
    }
    return result;
}

}  // namespace

OffspringAssignment decideOffspring(const OffspringScores& scores,
                                    const AssignmentThresholds& thresholds) {
    OffspringAssignment result = decisionWithoutPairs(scores, thresholds);
    result.rankedPairs = scores.pairs;
    return result;
}

OffspringAssignment decideOffspring(OffspringScores&& scores,
                                    const AssignmentThresholds& thresholds) {
    // The decision must come before the move, because it reads the pairs. Afterwards the caller's
    // scores are reset to a fresh value rather than left partly moved from.
    OffspringAssignment result = decisionWithoutPairs(scores, thresholds);
    result.rankedPairs = std::move(scores.pairs);
    scores = OffspringScores{};
    return result;
}

}  // namespace parentmatch
