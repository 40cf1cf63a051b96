#pragma once

#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string>

#include "driver/run_driver.hpp"

namespace parentmatch {

bool wantsAssignment(const RunSettings& settings);

// What is wrong when a pedigree or pairs file named in `settings` is one of the
// tables, one of the reports or the other file; nothing when none is.
std::optional<std::string> assignmentFileClash(const RunSettings& settings);

// Decides the parents of every son and writes the pedigree and pairs files
// that `settings` name, with a summary on `console.err`. False, after saying
// why on `console.err`, when the tables cannot be analysed or a file cannot be
// written.
bool writeAssignmentOutputs(const RunSettings& settings, const CheckedTables& tables,
                            const RunParameters& parameters, Console console);

}  // namespace parentmatch
