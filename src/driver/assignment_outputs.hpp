#pragma once

#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string>

#include "driver/output_set.hpp"
#include "driver/run_driver.hpp"

namespace parentmatch {

bool wantsAssignment(const RunSettings& settings);

// What is wrong when a pedigree or pairs file named in `settings` is one of the
// tables, one of the reports or the other file; nothing when none is.
std::optional<std::string> assignmentFileClash(const RunSettings& settings);

// The decision's parameters from the command line and the run.
AssignmentParameters assignmentParameters(const RunSettings& settings,
                                          const RunParameters& parameters);

// Writes the pedigree and pairs files that `settings` name into `outputs`.
void writeAssignmentOutputs(OutputSet& outputs, const RunSettings& settings, const Dataset& data,
                            const Assignment& assignment);

// The thresholds, counts per status and the estimated share of sons with a
// parent not sampled, for the console.
void writeAssignmentSummary(std::ostream& err, const AssignmentSummary& summary);

}  // namespace parentmatch
