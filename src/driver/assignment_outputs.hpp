#pragma once

#include "driver/run_driver.hpp"
#include <parentmatch/parentmatch.hpp>

namespace parentmatch {

bool wantsAssignment(const RunSettings& settings);

// Decides the parents of every son and writes the pedigree and pairs files
// that `settings` name, with a summary on `console.err`. False, after saying
// why on `console.err`, when the tables cannot be analysed or a file cannot be
// written.
bool writeAssignmentOutputs(const RunSettings& settings, const CheckedTables& tables,
                            const RunParameters& parameters, Console console);

}  // namespace parentmatch
