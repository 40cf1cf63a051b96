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

// Decides the parents of every son and writes the pedigree and pairs files
// that `settings` name into `outputs`. Returns the summary of the decisions;
// nothing, after saying why on `console.err`, when the tables cannot be
// analysed.
std::optional<AssignmentSummary> writeAssignmentOutputs(OutputSet& outputs,
                                                        const RunSettings& settings,
                                                        const CheckedTables& tables,
                                                        const RunParameters& parameters,
                                                        Console console);
// The same on a data set already built, such as the one of named input.
std::optional<AssignmentSummary> writeAssignmentOutputs(OutputSet& outputs,
                                                        const RunSettings& settings,
                                                        const Dataset& data,
                                                        const RunParameters& parameters,
                                                        Console console);

// The thresholds, counts per status and the estimated share of sons with a
// parent not sampled, for the console.
void writeAssignmentSummary(std::ostream& err, const AssignmentSummary& summary);

}  // namespace parentmatch
