#pragma once

namespace parentmatch {

// Whether standard error goes to a terminal (false where that cannot be told).
bool standardErrorIsTerminal();

}  // namespace parentmatch
