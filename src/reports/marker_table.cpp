#include <cstdio>
#include <parentmatch/parentmatch.hpp>
#include <string>

namespace parentmatch {

namespace {

std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    // A value that rounds to zero is written without a sign.
    if (std::string_view(text) == "-0.0000") return "0.0000";
    return text;
}

}  // namespace

void writeMarkerTable(std::ostream& out, std::span<const MarkerStatistics> loci,
                      std::span<const std::optional<double>> mismatchRates) {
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
                out << '\t' << fixed(value);
            }
        }
        const bool rated = i < mismatchRates.size() && mismatchRates[i].has_value();
        out << '\t' << (rated ? fixed(*mismatchRates[i]) : "NA") << '\n';
    }
    const CombinedExclusion combined = combinedExclusion(loci);
    out << "combined\tNA\tNA\tNA\tNA\tNA\tNA\t" << fixed(combined.firstParent) << '\t'
        << fixed(combined.secondParent) << '\t' << fixed(combined.parentPair) << "\tNA\n";
}

}  // namespace parentmatch
