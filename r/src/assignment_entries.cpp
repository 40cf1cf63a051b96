// One decision per offspring.

#include <sstream>

#include "r_support.h"

using namespace parentmatch;
using namespace parentmatch::r;

namespace {

Rcpp::List summaryOf(const AssignmentSummary& s) {
    const AssignmentThresholds& t = s.thresholds;
    Rcpp::List thresholds = Rcpp::List::create(
        Rcpp::Named("min_score") = t.minScore, Rcpp::Named("min_delta") = t.minDelta,
        Rcpp::Named("min_delta_with_mismatches") = t.minDeltaWithMismatches,
        Rcpp::Named("min_parent_evidence") = t.minParentEvidence,
        Rcpp::Named("min_parent_evidence_with_mismatches") = t.minParentEvidenceWithMismatches,
        Rcpp::Named("min_single_score") = t.minSingleScore,
        Rcpp::Named("max_mismatches") = t.maxMismatches,
        Rcpp::Named("min_loci_compared") = t.minLociCompared);
    Rcpp::NumericVector counts =
        Rcpp::NumericVector::create(Rcpp::Named("assigned") = static_cast<double>(s.assigned),
                                    Rcpp::Named("ambiguous") = static_cast<double>(s.ambiguous),
                                    Rcpp::Named("dam-only") = static_cast<double>(s.damOnly),
                                    Rcpp::Named("sire-only") = static_cast<double>(s.sireOnly),
                                    Rcpp::Named("unassigned") = static_cast<double>(s.unassigned));
    Rcpp::List summary = Rcpp::List::create(
        Rcpp::Named("counts") = counts, Rcpp::Named("unsampled_share") = s.unsampledShare,
        Rcpp::Named("method") = s.method, Rcpp::Named("typing_error_rate") = s.typingErrorRate,
        Rcpp::Named("deviation_rate") = s.deviationRate,
        Rcpp::Named("simulated_offspring") = static_cast<double>(s.simulatedOffspring),
        Rcpp::Named("expected_wrong_share") = s.expectedWrongShare,
        Rcpp::Named("expected_correct_share") = s.expectedCorrectShare);
    return Rcpp::List::create(Rcpp::Named("thresholds") = thresholds,
                              Rcpp::Named("summary") = summary);
}

}  // namespace

// The decision for every offspring: the pedigree and pairs tables as the
// program writes them, and the summary.
// [[Rcpp::export(.assign_parents)]]
Rcpp::List assignParentsEntry(Rcpp::List input, int radius, double errorRate,
                              Rcpp::Nullable<int> maxMismatches, int threads) {
    return guarded([&] {
        const Dataset data = datasetFrom(input);
        const Assignment assignment =
            assignParents(data, assignmentParameters(radius, errorRate, maxMismatches, threads),
                          interruptCheck());
        std::ostringstream pedigree;
        std::ostringstream pairs;
        writePedigreeTable(pedigree, data, assignment);
        writePairsTable(pairs, data, assignment);
        Rcpp::List result = summaryOf(assignment.summary);
        result["pedigree"] = pedigree.str();
        result["pairs"] = pairs.str();
        return result;
    });
}
