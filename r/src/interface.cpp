// The R entry points. Each one turns R vectors into the library's types, runs
// the library and turns its results back into R vectors. Every exception the
// library throws becomes an R error here; Ctrl-C is looked at between blocks
// of offspring, from R's thread only.

#include <Rcpp.h>

#include <cstdint>
#include <limits>
#include <new>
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
// tables, the line it adds on standard error; for other input the place first.
std::string describe(const Error& error) {
    if (const auto* fatal = dynamic_cast<const FatalError*>(&error)) {
        std::string text = withoutFinalNewline(fatal->what());
        if (!fatal->diagnostic().empty()) text += "\n" + fatal->diagnostic();
        return text;
    }
    if (error.file().empty()) return error.what();
    std::string place = error.file();
    if (error.line() != 0) place += ":" + std::to_string(error.line());
    if (error.column() != 0) place += ":" + std::to_string(error.column());
    return place + ": " + error.what();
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

}  // namespace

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
// the first row that differs) as an integer matrix, and each row's file line.
// [[Rcpp::export(.read_legacy_table)]]
Rcpp::List readLegacyTable(std::string path) {
    return guarded([&] {
        const RunParameters parameters;
        const GenotypeTable table = readGenotypeTable(path, parameters);
        if (table.rowCount() == 0) throw Error("the table holds no rows", path);
        const std::size_t width = table.row(0).size();
        Rcpp::IntegerMatrix values(static_cast<int>(table.rowCount()), static_cast<int>(width));
        Rcpp::NumericVector lines(static_cast<R_xlen_t>(table.rowCount()));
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
            lines[static_cast<R_xlen_t>(i)] = static_cast<double>(table.lineNumber(i));
        }
        return Rcpp::List::create(Rcpp::Named("values") = values, Rcpp::Named("lines") = lines);
    });
}
