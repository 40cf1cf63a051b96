#pragma once

#include <string>
#include <string_view>

namespace parentmatch {

// `text` with each control character written as \xHH, for messages: one line
// that no byte of the input can break or use to steer a terminal.
std::string withControlsEscaped(std::string_view text);

}  // namespace parentmatch
