#pragma once

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <vector>

namespace parentmatch {

enum class LegacyTable : std::uint8_t { Parents, Sons };

// Why `row` of a legacy table, which should hold `expected` values, is
// refused, with its file and line: sons rows hold as many values as the
// first (on firstSonsLine), parents rows one more.
std::string rowLengthProblem(const GenotypeTable& table, LegacyTable kind, std::size_t row,
                             std::size_t expected, std::uint64_t firstSonsLine);

// Throws Error unless `input` has one role (female, male or unknown) and one
// label per parent and one label per son: a client may have filled them in itself.
void requireConsistent(const AnalysisInput& input);

// Throws Error unless every son and parent that the records or families name
// is a row of `input`'s tables: records of another input would be read past
// its end.
void requireRowsOf(const AnalysisInput& input, const std::vector<SonRecord>& sons);
void requireRowsOf(const AnalysisInput& input, const std::vector<Family>& families);

}  // namespace parentmatch
