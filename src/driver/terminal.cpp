#include "driver/terminal.hpp"

// The one query the standard library has no answer for; without POSIX the
// progress line is shown only on request.
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace parentmatch {

bool standardErrorIsTerminal() {
#if __has_include(<unistd.h>)
    return ::isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

}  // namespace parentmatch
