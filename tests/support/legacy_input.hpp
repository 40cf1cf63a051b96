#pragma once

// The search's input from the texts of a parents and a sons table, read and
// checked as a run reads them.

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <string>

namespace parentmatch::testing {

inline AnalysisInput legacyInputOf(const std::string& parents, const std::string& sons,
                                   const RunParameters& parameters = {}) {
    return legacyAnalysisInput(checkTables(parseGenotypeTable(parents, "parents.PAR", parameters),
                                           parseGenotypeTable(sons, "sons.PRO", parameters)),
                               parameters);
}

inline RunParameters withRadius(std::int32_t radius, unsigned threads = 0) {
    RunParameters parameters;
    parameters.radius = radius;
    parameters.threads = threads;
    return parameters;
}

}  // namespace parentmatch::testing
