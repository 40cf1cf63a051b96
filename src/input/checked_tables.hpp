#pragma once

#include <parentmatch/parentmatch.hpp>
#include <vector>

namespace parentmatch {

// Throws Error unless `input` has one role (female, male or unknown) and one
// label per parent and one label per son: a client may have filled them in itself.
void requireConsistent(const AnalysisInput& input);

// Throws Error unless every son and parent that the records or families name
// is a row of `input`'s tables: records of another input would be read past
// its end.
void requireRowsOf(const AnalysisInput& input, const std::vector<SonRecord>& sons);
void requireRowsOf(const AnalysisInput& input, const std::vector<Family>& families);

}  // namespace parentmatch
