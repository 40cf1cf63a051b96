// Named genotype files.

#include <string>
#include <string_view>

#include "r_support.h"

using namespace parentmatch;
using namespace parentmatch::r;

// The sex codes of texts such as "F", "male" or "dam"; NA for a text that
// names no sex.
// [[Rcpp::export(.parse_sex)]]
Rcpp::IntegerVector parseSexCodes(Rcpp::CharacterVector texts) {
    Rcpp::IntegerVector codes(texts.size());
    for (R_xlen_t i = 0; i < texts.size(); ++i) {
        const std::optional<Sex> sex =
            texts[i] == NA_STRING ? std::nullopt : parseSex(std::string(texts[i]));
        codes[i] = sex ? codeOf(*sex) : NA_INTEGER;
    }
    return codes;
}

// One named file, read with the program's strict rules: identifiers, sex codes
// (parents), locus names, the alleles one row per individual (0 missing), how
// many sizes were rounded and the notes for the user.
// [[Rcpp::export(.read_named_table)]]
Rcpp::List readNamedTable(Rcpp::RawVector content, std::string fileName, bool parents) {
    return guarded([&] {
        const std::string_view text(reinterpret_cast<const char*>(content.begin()),
                                    static_cast<std::size_t>(content.size()));
        const NamedTable table =
            parseNamedGenotypes(text, fileName, parents ? NamedRole::Parents : NamedRole::Offspring,
                                NamedInputOptions{});
        const GenotypeMatrix& genotypes = table.genotypes();
        const std::size_t width = 2 * genotypes.locusCount();
        Rcpp::IntegerMatrix values(static_cast<int>(genotypes.individualCount()),
                                   static_cast<int>(width));
        for (std::size_t i = 0; i < genotypes.individualCount(); ++i) {
            const auto row = genotypes.row(i);
            for (std::size_t v = 0; v < width; ++v) {
                values(static_cast<int>(i), static_cast<int>(v)) = row[v];
            }
        }
        Rcpp::IntegerVector sex(static_cast<R_xlen_t>(table.sex().size()));
        for (std::size_t i = 0; i < table.sex().size(); ++i) {
            sex[static_cast<R_xlen_t>(i)] = codeOf(table.sex()[i]);
        }
        return Rcpp::List::create(
            Rcpp::Named("ids") = table.names(), Rcpp::Named("sex") = sex,
            Rcpp::Named("loci") = table.locusNames(), Rcpp::Named("alleles") = values,
            Rcpp::Named("rounded") = static_cast<double>(table.roundedSizes()),
            Rcpp::Named("notes") = table.notes());
    });
}
