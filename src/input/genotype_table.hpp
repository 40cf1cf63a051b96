#pragma once

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <string_view>

namespace parentmatch {

// Stored in place of a negative value that is not the missing-value code, and
// of the value right after it.
inline constexpr std::int32_t unusableValue = -100000;

// The message for a value that does not convert to a non-zero integer.
inline constexpr std::string_view conversionFailureText =
    "There was a problem reading the input file. Check it is a plain text file and there are "
    "number instead of text inside.";

// The C library's base-10 rule on a value text read as a C string (it ends at
// the first NUL): leading white space, an optional sign, digits up to the first
// non-digit, the result clamped to the 32-bit range; 0 when there is no number.
std::int32_t convertValueText(std::string_view text);

}  // namespace parentmatch
