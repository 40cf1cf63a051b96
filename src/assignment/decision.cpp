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

OffspringAssignment decideOffspring(const OffspringScores& scores,
                                    const AssignmentThresholds& thresholds) {
    OffspringAssignment result;
    result.rankedPairs = scores.pairs;
    if (!scores.pairs.empty()) result.best = scores.pairs[0];
    if (scores.pairs.size() > 1) {
        result.second = scores.pairs[1];
        result.delta = scores.pairs[0].score - scores.pairs[1].score;
    }
    // A pair one of whose parents adds too little to the other is no pair
    // decision: the lone parents are weighed instead.
    if (result.best && qualifies(*result.best, thresholds.minScore, thresholds) &&
        parentEvidence(scores, 0) >= thresholds.minParentEvidence) {
        const bool clear = !result.delta || *result.delta >= thresholds.minDelta;
        result.status = clear ? AssignmentStatus::Assigned : AssignmentStatus::Ambiguous;
        return result;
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
    const PairScore* single = dam != nullptr ? dam : sire;
    if (single == nullptr) return result;
    result.status = dam != nullptr ? AssignmentStatus::DamOnly : AssignmentStatus::SireOnly;
    const std::vector<PairScore>& list = dam != nullptr ? scores.dams : scores.sires;
    result.best = *single;
    result.second.reset();
    result.delta.reset();
    if (list.size() > 1) {
        result.second = list[1];
        result.delta = list[0].score - list[1].score;
    }
    return result;
}

}  // namespace parentmatch
