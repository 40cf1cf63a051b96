#include "r_support.h"

#include <cstdint>
#include <limits>
#include <thread>

#include "base/fatal_error.hpp"

namespace parentmatch::r {

namespace {

std::string withoutFinalNewline(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::vector<std::string> strings(const Rcpp::CharacterVector& values) {
    return std::vector<std::string>(values.begin(), values.end());
}

std::vector<std::int32_t> alleles(const Rcpp::IntegerVector& values) {
    return std::vector<std::int32_t>(values.begin(), values.end());
}

}  // namespace

// Legacy tables: the console text and the line the program adds on standard
// error. Other input: the place goes first when the text does not name it.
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

std::function<void(std::size_t)> interruptCheck() {
    return [caller = std::this_thread::get_id()](std::size_t) {
        if (std::this_thread::get_id() == caller) Rcpp::checkUserInterrupt();
    };
}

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

Sex sexFromCode(int code) { return code == 0 ? Sex::Female : code == 1 ? Sex::Male : Sex::Unknown; }

int codeOf(Sex sex) { return sex == Sex::Female ? 0 : sex == Sex::Male ? 1 : 2; }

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

}  // namespace parentmatch::r
