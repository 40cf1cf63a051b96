#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "matching/genotype.hpp"

namespace parentmatch {

// 65 dashes, under the header of both reports.
inline constexpr std::string_view separatorLine =
    "-----------------------------------------------------------------";

// Writes "Parent.out": every son with a candidate, his mothers and fathers side
// by side with their kind of match. Neither opens, closes nor checks `out`.
void writeParentReport(std::ostream& out, const std::vector<SonRecord>& sons);

}  // namespace parentmatch
