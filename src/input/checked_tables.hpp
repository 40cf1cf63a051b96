#pragma once

#include <parentmatch/parentmatch.hpp>

namespace parentmatch {

// Throws Error unless `input` has one role and one label per parent and one
// label per son: a client may have filled them in itself.
void requireConsistent(const AnalysisInput& input);

}  // namespace parentmatch
