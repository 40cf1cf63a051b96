#pragma once

// The checked tables and the search's input from the texts of a parents and
// a sons table, read and checked as a run reads them.

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <string>

namespace parentmatch::testing {

inline CheckedTables checkedTablesOf(const std::string& parents, const std::string& sons,
                                     const RunParameters& parameters = {}) {
    return checkTables(parseGenotypeTable(parents, "parents.PAR", parameters),
                       parseGenotypeTable(sons, "sons.PRO", parameters));
}

inline AnalysisInput legacyInputOf(const std::string& parents, const std::string& sons,
                                   const RunParameters& parameters = {}) {
    return legacyAnalysisInput(checkedTablesOf(parents, sons, parameters), parameters);
}

inline RunParameters withRadius(std::int32_t radius, unsigned threads = 0) {
    RunParameters parameters;
    parameters.radius = radius;
    parameters.threads = threads;
    return parameters;
}

}  // namespace parentmatch::testing
