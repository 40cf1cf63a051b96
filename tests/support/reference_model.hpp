#pragma once

// The rules of the reader, the search and the family assembly followed
// literally, one value, one parent, one pair at a time, with none of the
// program's shortcuts. The tests and the fuzzers compare the program with it.

#include <cstdint>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string_view>
#include <vector>

namespace parentmatch::model {

struct Table {
    std::vector<std::vector<std::int32_t>> rows;
    std::vector<bool> missing;
    std::vector<std::uint64_t> lines;
};

// The C library's strtoll on the text up to its first NUL, clamped to 32 bits.
std::int32_t convertValue(std::string_view text);

// The table the reading rules give, or nothing when a value fails to convert.
// The comment marker is '#'.
std::optional<Table> readTable(std::string_view content, std::int32_t missingCode);

// One record per son, candidates in parents table order.
std::vector<SonRecord> search(const AnalysisInput& input, std::int32_t radius,
                              std::int32_t missingCode);

// Every compatible pair, by son, then ranked mother, then ranked father.
std::vector<Family> families(const AnalysisInput& input, const std::vector<SonRecord>& sons,
                             std::int32_t radius, std::int32_t missingCode);

}  // namespace parentmatch::model
