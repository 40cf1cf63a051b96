#include <parentmatch/parentmatch.hpp>
#include <string>

#include "reports/text_writer.hpp"

namespace parentmatch {

void writeMarkerTable(std::ostream& out, std::span<const MarkerStatistics> loci,
                      std::span<const std::optional<double>> mismatchRates) {
    // Rates of another data set would be written beside the wrong loci, or lost.
    if (!mismatchRates.empty() && mismatchRates.size() != loci.size()) {
        throw Error("the marker table needs one mismatch rate per locus, or none");
    }
    out << "locus\ttyped\talleles\tHo\tHe\tPIC\tnull_freq\texcl1\texcl2\texcl_pair\tmismatch_"
           "rate\n";
    for (std::size_t i = 0; i < loci.size(); ++i) {
        const MarkerStatistics& locus = loci[i];
        out << locus.locus << '\t' << locus.typed << '\t' << locus.alleles;
        if (locus.typed == 0) {
            out << "\tNA\tNA\tNA\tNA\tNA\tNA\tNA";
        } else {
            for (const double value : {locus.observedHeterozygosity, locus.expectedHeterozygosity,
                                       locus.polymorphicInformationContent,
                                       locus.nullAlleleFrequency, locus.exclusionFirstParent,
                                       locus.exclusionSecondParent, locus.exclusionParentPair}) {
                out << '\t' << fixedDecimals(value, 4);
            }
        }
        const bool rated = !mismatchRates.empty() && mismatchRates[i].has_value();
        out << '\t' << (rated ? fixedDecimals(*mismatchRates[i], 4) : "NA") << '\n';
    }
    const CombinedExclusion combined = combinedExclusion(loci);
    out << "combined\tNA\tNA\tNA\tNA\tNA\tNA\t" << fixedDecimals(combined.firstParent, 4) << '\t'
        << fixedDecimals(combined.secondParent, 4) << '\t' << fixedDecimals(combined.parentPair, 4)
        << "\tNA\n";
}

}  // namespace parentmatch
