#pragma once

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <string>

namespace parentmatch {

// Thrown by a stage that meets input it cannot analyse. what() is the text the
// program writes byte for byte to standard output; `diagnostic()` (if any) is
// the one line it adds on standard error, saying where and what.
class FatalError : public Error {
  public:
    explicit FatalError(const std::string& text, std::string diagnostic = {}, std::string file = {},
                        std::uint64_t line = 0);

    const std::string& diagnostic() const noexcept { return diagnostic_; }

  private:
    std::string diagnostic_;
};

}  // namespace parentmatch
