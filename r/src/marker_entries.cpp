// Marker statistics.

#include <optional>
#include <vector>

#include "r_support.h"

using namespace parentmatch;
using namespace parentmatch::r;

// The marker table from the candidate parents, with the mismatch rates of the
// decision's trios when `withDecision` (the offspring are then real), the
// combined exclusion probabilities and the assignment power of the design.
// [[Rcpp::export(.marker_stats)]]
Rcpp::List markerStatsEntry(Rcpp::List input, bool withDecision, int radius, double errorRate,
                            Rcpp::Nullable<int> maxMismatches, int threads) {
    return guarded([&] {
        const Dataset data = datasetFrom(input);
        const std::vector<MarkerStatistics> loci = markerStatistics(data);
        std::vector<std::optional<double>> rates(loci.size());
        if (withDecision) {
            const Assignment assignment =
                assignParents(data, assignmentParameters(radius, errorRate, maxMismatches, threads),
                              interruptCheck());
            rates = locusMismatchRates(data, assignment.offspring, radius);
        }
        const std::size_t n = loci.size();
        Rcpp::CharacterVector names(n);
        Rcpp::NumericVector typed(n), alleleCount(n), ho(n), he(n), pic(n), nullFrequency(n),
            excl1(n), excl2(n), exclPair(n), mismatchRate(n);
        for (std::size_t l = 0; l < n; ++l) {
            const MarkerStatistics& m = loci[l];
            names[l] = m.locus;
            typed[l] = static_cast<double>(m.typed);
            alleleCount[l] = static_cast<double>(m.alleles);
            ho[l] = m.observedHeterozygosity;
            he[l] = m.expectedHeterozygosity;
            pic[l] = m.polymorphicInformationContent;
            nullFrequency[l] = m.nullAlleleFrequency;
            excl1[l] = m.exclusionFirstParent;
            excl2[l] = m.exclusionSecondParent;
            exclPair[l] = m.exclusionParentPair;
            mismatchRate[l] = rates[l].value_or(NA_REAL);
        }
        const std::vector<bool> suspicious = suspiciousMismatchLoci(rates);
        const CombinedExclusion combined = combinedExclusion(loci);
        const DesignSize design = designSize(data);
        const std::optional<double> power = designAssignmentPower(data, combined);
        Rcpp::DataFrame table = Rcpp::DataFrame::create(
            Rcpp::Named("locus") = names, Rcpp::Named("typed") = typed,
            Rcpp::Named("alleles") = alleleCount, Rcpp::Named("Ho") = ho, Rcpp::Named("He") = he,
            Rcpp::Named("PIC") = pic, Rcpp::Named("null_freq") = nullFrequency,
            Rcpp::Named("excl1") = excl1, Rcpp::Named("excl2") = excl2,
            Rcpp::Named("excl_pair") = exclPair, Rcpp::Named("mismatch_rate") = mismatchRate,
            Rcpp::Named("stringsAsFactors") = false);
        return Rcpp::List::create(
            Rcpp::Named("table") = table,
            Rcpp::Named("combined") =
                Rcpp::NumericVector::create(Rcpp::Named("excl1") = combined.firstParent,
                                            Rcpp::Named("excl2") = combined.secondParent,
                                            Rcpp::Named("excl_pair") = combined.parentPair),
            Rcpp::Named("suspicious") = Rcpp::LogicalVector(suspicious.begin(), suspicious.end()),
            Rcpp::Named("power") = power.value_or(NA_REAL),
            Rcpp::Named("dams") = static_cast<double>(design.dams),
            Rcpp::Named("sires") = static_cast<double>(design.sires));
    });
}
