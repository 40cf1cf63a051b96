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

// The decision's parameters from the command line and the run.
AssignmentParameters assignmentParameters(const RunSettings& settings,
                                          const RunParameters& parameters);

// Writes the pedigree and pairs files that `settings` name, with a summary of
// the decision on `console.err`. False, after saying why on `console.err`,
// when a file cannot be written.
bool writeAssignmentOutputs(const RunSettings& settings, const Dataset& data,
                            const Assignment& assignment, Console console);

}  // namespace parentmatch
