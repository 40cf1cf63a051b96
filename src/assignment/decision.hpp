#pragma once

#include <array>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <vector>

#include "assignment/pair_search.hpp"

namespace parentmatch {

// The status of an offspring's decision and the pair or lone parent it
// names (the best pair, or none, when it names nobody).
struct DecisionKind {
    AssignmentStatus status = AssignmentStatus::Unassigned;
    const PairScore* best = nullptr;
};

// The decision without copying any scores: what the thresholds are chosen by.
DecisionKind decisionKind(const OffspringScores& scores, const AssignmentThresholds& thresholds);

// The part of it the best pair decides: Assigned or Ambiguous, or Unassigned
// when the lone parents are weighed instead. The single score threshold plays
// no part in it.
DecisionKind pairDecision(const OffspringScores& scores, const AssignmentThresholds& thresholds);

// One list of lone parents with every threshold but the single score applied,
// so that the rest of the decision can be weighed at many single thresholds.
struct LoneList {
    bool qualifiable = false;  // the best one meets the mismatch and loci thresholds
    double score = 0;
    bool rivalled = false;  // so does the second one
    double rivalScore = 0;
};

struct LoneParents {
    LoneList dams;
    LoneList sires;
};

LoneParents loneParents(const OffspringScores& scores, const AssignmentThresholds& thresholds);

// The lone-parent part of the decision at a single score threshold: DamOnly
// (the best lone dam), SireOnly (the best lone sire) or Unassigned.
AssignmentStatus loneDecision(const LoneParents& parents, double minSingleScore);

// Runs [from, to) of single score thresholds, given in ascending order, with
// the lone-parent decision each run makes alike: in order, covering them all.
// The decision changes only where a threshold passes one of the lone scores.
struct LoneRun {
    std::size_t from = 0;
    std::size_t to = 0;
    AssignmentStatus status = AssignmentStatus::Unassigned;
};

struct LoneRuns {
    std::array<LoneRun, 5> runs;
    std::size_t count = 0;
};

LoneRuns loneRuns(const LoneParents& parents, const std::vector<double>& minSingleScores);

// The weighted right and wrong decisions of simulated offspring that a
// choice of thresholds lets through.
struct Outcome {
    double correct = 0;
    double wrong = 0;
    double wrongSquares = 0;  // sum of the squared weights of the wrong ones
    void add(bool right, double weight) {
        if (right) {
            correct += weight;
        } else {
            wrong += weight;
            wrongSquares += weight * weight;
        }
    }
};

inline Outcome combined(const Outcome& a, const Outcome& b) {
    return {a.correct + b.correct, a.wrong + b.wrong, a.wrongSquares + b.wrongSquares};
}

// A simulated best pair reduced to what the pair thresholds look at.
struct PairTrial {
    double score;
    double delta;
    double evidence;
    double weight;
    bool right;
    bool clean;  // without a mismatch
};

// The delta and parent thresholds of the pairs with or without mismatches,
// and the simulated decisions they let through.
struct KindChoice {
    Outcome outcome;
    double delta = std::numeric_limits<double>::infinity();
    double evidence = std::numeric_limits<double>::infinity();
};

// Adds choices found together, fewest wrong first, then most right, to a
// frontier held the same way (`merged` is room for the work): it then holds
// what sorting every choice found so far by fewest wrong, then most right,
// then the first found, and keeping each with more right ones than all
// before it, would keep.
void mergeIntoFrontier(std::vector<KindChoice>& frontier, const std::vector<KindChoice>& found,
                       std::vector<KindChoice>& merged);

// Per score threshold, the delta and parent thresholds of one kind of pair
// (clean: those without a mismatch) that no other one beats on both right and
// wrong decisions, fewest wrong first; letting none of the kind through is
// one of them. The score thresholds go highest first, the delta and evidence
// ones ascending.
std::vector<std::vector<KindChoice>> kindFrontiers(const std::vector<PairTrial>& trials, bool clean,
                                                   const std::vector<double>& scores,
                                                   const std::vector<double>& deltas,
                                                   const std::vector<double>& evidenceSteps);

// One offspring's decision from its ranked pairs and lone parents.
OffspringAssignment decideOffspring(const OffspringScores& scores,
                                    const AssignmentThresholds& thresholds);
// The same, taking the ranked pairs over and releasing the rest of the scores.
OffspringAssignment decideOffspring(OffspringScores&& scores,
                                    const AssignmentThresholds& thresholds);

// What the weaker parent of a ranked pair adds to the other's lone score
// (infinite when the lone scores are not known).
double parentEvidence(const OffspringScores& scores, std::size_t pair);

// The mismatches weighed by default at a number of loci.
std::int32_t defaultMaxMismatches(std::size_t loci);
std::int32_t defaultMinLociCompared(std::size_t loci);

}  // namespace parentmatch
