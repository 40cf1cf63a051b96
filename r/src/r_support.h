#pragma once

// What the R entry points share: the library's errors as R errors, Ctrl-C
// between blocks of offspring, and data frames as a data set.

#include <Rcpp.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <utility>
#include <vector>

namespace parentmatch::r {

// The message of a library error as the program gives it.
std::string describe(const Error& error);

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
std::function<void(std::size_t)> interruptCheck();

// Named texts as an R character vector, each text one element.
Rcpp::CharacterVector namedTexts(const std::vector<std::pair<const char*, std::string>>& texts);

// Sex as R sees it: 0 female, 1 male, 2 unknown.
Sex sexFromCode(int code);
int codeOf(Sex sex);

// The data set from the list genotype_input() makes of two data frames: its
// values are checked there, and again by makeGenotypeMatrix and makeDataset.
Dataset datasetFrom(const Rcpp::List& input);

AssignmentParameters assignmentParameters(int radius, double errorRate,
                                          Rcpp::Nullable<int> maxMismatches, int threads);

}  // namespace parentmatch::r
