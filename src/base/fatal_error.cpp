#include "base/fatal_error.hpp"

#include <utility>

namespace parentmatch {

Error::Error(const std::string& message, std::string file, std::uint64_t line, std::uint64_t column)
    : std::runtime_error(message), file_(std::move(file)), line_(line), column_(column) {}

FatalError::FatalError(const std::string& text, std::string diagnostic, std::string file,
                       std::uint64_t line)
    : Error(text, std::move(file), line), diagnostic_(std::move(diagnostic)) {}

}  // namespace parentmatch
