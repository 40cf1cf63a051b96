#pragma once

#include <optional>
#include <parentmatch/parentmatch.hpp>

#include "driver/output_set.hpp"
#include "driver/run_driver.hpp"

namespace parentmatch {

// Reads and checks the two named files of `named` (relative to the current
// directory) into a data set. Notes and the count of rounded sizes go to
// `console.err`; so does every problem, and then the result is empty.
std::optional<Dataset> readNamedInput(const NamedSettings& named, Console console);

// Writes parents.csv and offspring.csv in `named.convertDirectory` from the
// legacy tables there, as one set. Returns the exit status.
int convertToNamed(const NamedSettings& named, Console console, PendingFiles& pending);

}  // namespace parentmatch
