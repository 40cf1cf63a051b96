#pragma once

#include <exception>
#include <string>

namespace parentmatch {

// Where the text of a fatal error goes: the console, or the error log file that
// the locus-count check writes.
enum class FatalDestination { StandardOutput, ErrorLog };

// Thrown by a stage that meets input it cannot analyse. The driver writes
// `text()` byte for byte to its destination, `diagnostic()` (if any) as one
// line on standard error, and ends the run with `status()`.
class FatalError : public std::exception {
  public:
    FatalError(std::string text, std::string diagnostic = {},
               FatalDestination destination = FatalDestination::StandardOutput, int status = 1);

    const std::string& text() const noexcept { return text_; }
    const std::string& diagnostic() const noexcept { return diagnostic_; }
    FatalDestination destination() const noexcept { return destination_; }
    int status() const noexcept { return status_; }
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
    std::string diagnostic_;
    FatalDestination destination_;
    int status_;
};

}  // namespace parentmatch
