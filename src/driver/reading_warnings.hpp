#pragma once

#include <ostream>
#include <parentmatch/parentmatch.hpp>

namespace parentmatch {

// Writes to `err` one warning line for each value that the tables' lenient
// rules read otherwise than written (trailing text, a negative value), and,
// when the rows have the lengths the search needs, for each parent identifier
// that is not positive or listed twice: at most `notesShownPerKind` lines per
// kind, then one line with the count. The reports do not change.
void writeReadingWarnings(const GenotypeTable& parents, const GenotypeTable& sons,
                          std::ostream& err);

}  // namespace parentmatch
