#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parentmatch {

// `text` with each control character written as \xHH, for messages: one line
// that no byte of the input can break or use to steer a terminal.
std::string withControlsEscaped(std::string_view text);

// Whether `text` holds a line break, tab or other control character.
bool hasControlCharacter(std::string_view text);

// For outputs that must be UTF-8: appends the well-formed UTF-8 sequence
// (RFC 3629) that `text` starts with to `out`, or U+FFFD when its first byte
// starts none; returns the bytes of `text` (not empty) taken, at least one.
std::size_t appendUtf8Sequence(std::string& out, std::string_view text);

}  // namespace parentmatch
