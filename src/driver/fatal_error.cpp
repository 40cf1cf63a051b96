#include "driver/fatal_error.hpp"

#include <utility>

namespace parentmatch {

FatalError::FatalError(std::string text, std::string diagnostic, FatalDestination destination,
                       int status)
    : text_(std::move(text)),
      diagnostic_(std::move(diagnostic)),
      destination_(destination),
      status_(status) {}

}  // namespace parentmatch
