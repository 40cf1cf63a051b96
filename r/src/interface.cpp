// The R entry points. Each one turns R vectors into the library's types, runs
// the library and turns its results back into R vectors. Every exception the
// library throws becomes an R error here; Ctrl-C is looked at between blocks
// of offspring, from R's thread only.

#include <Rcpp.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"

namespace {

using namespace parentmatch;

std::string withoutFinalNewline(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The message as the program gives it: its console text and, for the legacy
// tables, the line it adds on standard error. The place goes first when the
// text does not already name it.
std::string describe(const Error& error) {
    if (const auto* fatal = dynamic_cast<const FatalError*>(&error)) {
        std::string text = withoutFinalNewline(fatal->what());
        if (!fatal->diagnostic().empty()) text += "\n" + fatal->diagnostic();
        return text;
    }
    std::string text = withoutFinalNewline(error.what());
    if (error.file().empty() || text.find(error.file()) != std::string::npos) return text;
    std::string place = error.file();
    if (error.line() != 0) place += ":" + std::to_string(error.line());
    if (error.column() != 0) place += ":" + std::to_string(error.column());
    return place + ": " + text;
}

// Runs `work`, turning the library's exceptions into R errors. An interrupt
// (Rcpp's own exception type) passes through to Rcpp, which hands it to R.
template <class Work>
auto guarded(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const Error& error) {
        Rcpp::stop(describe(error));
    } catch (const std::bad_alloc&) {
        Rcpp::stop("out of memory: the data set does not fit in this session");
    } catch (const Rcpp::exception&) {
        throw;
    } catch (const std::exception& error) {
        Rcpp::stop(std::string("the parentmatch engine failed unexpectedly (") + error.what() +
                   "); please report this with the data that caused it");
    }
}

// A progress callback for the library that, on R's thread, stops the run when
// the user pressed Ctrl-C. Worker threads never call into R.
std::function<void(std::size_t)> interruptCheck() {
    return [caller = std::this_thread::get_id()](std::size_t) {
        if (std::this_thread::get_id() == caller) Rcpp::checkUserInterrupt();
    };
}

RunParameters legacyParameters(int radius, int threads) {
    RunParameters parameters;
    parameters.radius = radius;
    parameters.threads = static_cast<unsigned>(threads);
    return parameters;
}

// Named texts as an R character vector, each text one element.
Rcpp::CharacterVector namedTexts(const std::vector<std::pair<const char*, std::string>>& texts) {
    Rcpp::CharacterVector result(static_cast<R_xlen_t>(texts.size()));
    Rcpp::CharacterVector names(static_cast<R_xlen_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i].second;
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            throw Error(std::string(texts[i].first) + " is larger than R can hold in one string");
        }
        SET_STRING_ELT(result, static_cast<R_xlen_t>(i),
                       Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_NATIVE));
        names[static_cast<R_xlen_t>(i)] = texts[i].first;
    }
    result.names() = names;
    return result;
}

std::vector<std::string> strings(const Rcpp::CharacterVector& values) {
    return std::vector<std::string>(values.begin(), values.end());
}

std::vector<std::int32_t> alleles(const Rcpp::IntegerVector& values) {
    return std::vector<std::int32_t>(values.begin(), values.end());
}

// Sex as R sees it: 0 female, 1 male, 2 unknown.
Sex sexFromCode(int code) { return code == 0 ? Sex::Female : code == 1 ? Sex::Male : Sex::Unknown; }
int codeOf(Sex sex) { return sex == Sex::Female ? 0 : sex == Sex::Male ? 1 : 2; }

// The data set from the list genotype_input() makes of two data frames: its
// values are checked there, and again by makeGenotypeMatrix and makeDataset.
Dataset datasetFrom(const Rcpp::List& input) {
    const std::vector<std::string> loci = strings(input["loci"]);
    const Rcpp::IntegerVector sexCodes = input["parent_sex"];
    std::vector<Sex> sex;
    sex.reserve(static_cast<std::size_t>(sexCodes.size()));
    for (const int code : sexCodes) sex.push_back(sexFromCode(code));
    return makeDataset(loci, makeGenotypeMatrix(loci.size(), alleles(input["parent_alleles"])),
                       strings(input["parent_ids"]), std::move(sex),
                       makeGenotypeMatrix(loci.size(), alleles(input["offspring_alleles"])),
                       strings(input["offspring_ids"]));
}

AssignmentParameters assignmentParameters(int radius, double errorRate,
                                          Rcpp::Nullable<int> maxMismatches, int threads) {
    AssignmentParameters parameters;
    parameters.tolerance = radius;
    parameters.errorRate = errorRate;
    if (maxMismatches.isNotNull()) parameters.maxMismatches = Rcpp::as<int>(maxMismatches);
    parameters.threads = static_cast<unsigned>(threads);
    return parameters;
}

Rcpp::List summaryOf(const AssignmentSummary& s) {
    const AssignmentThresholds& t = s.thresholds;
    Rcpp::List thresholds = Rcpp::List::create(
        Rcpp::Named("min_score") = t.minScore, Rcpp::Named("min_delta") = t.minDelta,
        Rcpp::Named("min_single_score") = t.minSingleScore,
        Rcpp::Named("max_mismatches") = t.maxMismatches,
        Rcpp::Named("min_loci_compared") = t.minLociCompared);
    Rcpp::NumericVector counts = Rcpp::NumericVector::create(
        Rcpp::Named("assigned") = static_cast<double>(s.assigned),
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

// The decision for every offspring: the pedigree and pairs tables as the
// program writes them, and the summary.
// [[Rcpp::export(.assign_parents)]]
Rcpp::List assignParentsEntry(Rcpp::List input, int radius, double errorRate,
                              Rcpp::Nullable<int> maxMismatches, int threads) {
    return guarded([&] {
        const Dataset data = datasetFrom(input);
        const Assignment assignment =
            assignParents(data, assignmentParameters(radius, errorRate, maxMismatches, threads));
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

// [[Rcpp::export(.legacy_reports)]]
Rcpp::CharacterVector legacyReports(std::string parentsPath, std::string sonsPath, int radius,
                                    int threads) {
    return guarded([&] {
        const RunParameters parameters = legacyParameters(radius, threads);
        GenotypeTable parents = readGenotypeTable(parentsPath, parameters);
        GenotypeTable sons = readGenotypeTable(sonsPath, parameters);
        const AnalysisInput input =
            legacyAnalysisInput(checkTables(std::move(parents), std::move(sons)), parameters);
        const std::vector<SonRecord> records =
            findCandidateParents(input, parameters, interruptCheck());
        Rcpp::checkUserInterrupt();
        const std::vector<Family> families = assembleFamilies(input, records, parameters);

        std::ostringstream parentReport;
        std::ostringstream familyTable;
        std::ostringstream genotypes;
        writeParentReport(parentReport, input, records, parameters);
        writeFamilyReport(familyTable, genotypes, input, families, parameters);
        return namedTexts({{"Parent.out", parentReport.str()},
                           {"Fam.out", familyTable.str()},
                           {"Famgenotypes.out", genotypes.str()}});
    });
}

// One legacy table as read: its rows (all of one length, or an error naming
// the first row that differs) as an integer matrix.
// [[Rcpp::export(.read_legacy_table)]]
Rcpp::IntegerMatrix readLegacyTable(std::string path) {
    return guarded([&] {
        const RunParameters parameters;
        const GenotypeTable table = readGenotypeTable(path, parameters);
        if (table.rowCount() == 0) throw Error("the table holds no rows", path);
        const std::size_t width = table.row(0).size();
        Rcpp::IntegerMatrix values(static_cast<int>(table.rowCount()), static_cast<int>(width));
        for (std::size_t i = 0; i < table.rowCount(); ++i) {
            const auto row = table.row(i);
            if (row.size() != width) {
                throw Error(std::to_string(row.size()) + " values, expected " +
                                std::to_string(width) + " as on the first row",
                            path, table.lineNumber(i));
            }
            for (std::size_t v = 0; v < width; ++v) {
                values(static_cast<int>(i), static_cast<int>(v)) = row[v];
            }
        }
        return values;
    });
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
            const Assignment assignment = assignParents(
                data, assignmentParameters(radius, errorRate, maxMismatches, threads));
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
        const std::optional<double> power = assignmentPower(combined, design.dams, design.sires);
        Rcpp::DataFrame table = Rcpp::DataFrame::create(
            Rcpp::Named("locus") = names, Rcpp::Named("typed") = typed,
            Rcpp::Named("alleles") = alleleCount, Rcpp::Named("Ho") = ho, Rcpp::Named("He") = he,
            Rcpp::Named("PIC") = pic, Rcpp::Named("null_freq") = nullFrequency,
            Rcpp::Named("excl1") = excl1, Rcpp::Named("excl2") = excl2,
            Rcpp::Named("excl_pair") = exclPair, Rcpp::Named("mismatch_rate") = mismatchRate,
            Rcpp::Named("stringsAsFactors") = false);
        return Rcpp::List::create(
            Rcpp::Named("table") = table,
            Rcpp::Named("combined") = Rcpp::NumericVector::create(
                Rcpp::Named("excl1") = combined.firstParent,
                Rcpp::Named("excl2") = combined.secondParent,
                Rcpp::Named("excl_pair") = combined.parentPair),
            Rcpp::Named("suspicious") = Rcpp::LogicalVector(suspicious.begin(), suspicious.end()),
            Rcpp::Named("power") = power.value_or(NA_REAL),
            Rcpp::Named("dams") = static_cast<double>(design.dams),
            Rcpp::Named("sires") = static_cast<double>(design.sires));
    });
}
