#include "assignment/decision.hpp"

#include <algorithm>
#include <limits>

namespace parentmatch {

namespace {

bool qualifies(const PairScore& score, double minScore, const AssignmentThresholds& thresholds) {
    return score.score >= minScore && score.mismatches <= thresholds.maxMismatches &&
           score.lociCompared >= thresholds.minLociCompared;
}

// The best lone parent when it is the only one of its list that qualifies.
const PairScore* onlyQualifying(const std::vector<PairScore>& singles,
                                const AssignmentThresholds& thresholds) {
    const double minScore = thresholds.minSingleScore;
    if (singles.empty() || !qualifies(singles[0], minScore, thresholds)) return nullptr;
    if (singles.size() > 1 && qualifies(singles[1], minScore, thresholds)) return nullptr;
    return &singles[0];
}

}  // namespace

double parentEvidence(const OffspringScores& scores, std::size_t pair) {
    if (pair >= scores.pairAlone.size()) return std::numeric_limits<double>::infinity();
    const auto& [dam, sire] = scores.pairAlone[pair];
    return scores.pairs[pair].score - std::max(dam, sire);
}

std::int32_t defaultMaxMismatches(std::size_t loci) {
    return static_cast<std::int32_t>(std::max<std::size_t>(2, loci / 6));
}

std::int32_t defaultMinLociCompared(std::size_t loci) {
    return static_cast<std::int32_t>(std::max<std::size_t>(1, (loci + 1) / 2));
}

DecisionKind decisionKind(const OffspringScores& scores, const AssignmentThresholds& thresholds) {
    // A pair one of whose parents adds too little to the other is no pair
    // decision: the lone parents are weighed instead.
    const bool mismatched = !scores.pairs.empty() && scores.pairs[0].mismatches > 0;
    const double minDelta = mismatched ? thresholds.minDeltaWithMismatches : thresholds.minDelta;
    const double minEvidence =
        mismatched ? thresholds.minParentEvidenceWithMismatches : thresholds.minParentEvidence;
    if (!scores.pairs.empty() && qualifies(scores.pairs[0], thresholds.minScore, thresholds) &&
        parentEvidence(scores, 0) >= minEvidence) {
        const bool clear =
            scores.pairs.size() < 2 || scores.pairs[0].score - scores.pairs[1].score >= minDelta;
        return {clear ? AssignmentStatus::Assigned : AssignmentStatus::Ambiguous, &scores.pairs[0]};
    }
    const PairScore* dam = onlyQualifying(scores.dams, thresholds);
    const PairScore* sire = onlyQualifying(scores.sires, thresholds);
    if (dam != nullptr && sire != nullptr) {
        // Both stand alone but not as a pair: the stronger one is kept.
        if (sire->score > dam->score)
            dam = nullptr;
        else
            sire = nullptr;
    }
    if (dam != nullptr) return {AssignmentStatus::DamOnly, dam};
    if (sire != nullptr) return {AssignmentStatus::SireOnly, sire};
    return {AssignmentStatus::Unassigned, scores.pairs.empty() ? nullptr : &scores.pairs[0]};
}

namespace {

OffspringAssignment decisionWithoutPairs(const OffspringScores& scores,
                                         const AssignmentThresholds& thresholds) {
    const DecisionKind kind = decisionKind(scores, thresholds);
    OffspringAssignment result;
    result.status = kind.status;
    const bool single =
        kind.status == AssignmentStatus::DamOnly || kind.status == AssignmentStatus::SireOnly;
    const std::vector<PairScore>& list = !single                                    ? scores.pairs
                                         : kind.status == AssignmentStatus::DamOnly ? scores.dams
                                                                                    : scores.sires;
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
    OffspringAssignment result = decisionWithoutPairs(scores, thresholds);
    result.rankedPairs = std::move(scores.pairs);
    scores = OffspringScores{};
    return result;
}

}  // namespace parentmatch
