#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace parentmatch {

enum class ProgressMode {
    Never,
    WhenSlow,  // from one second after the search began
    Always,
};

// The text of the progress line, such as
// "searched 12345 of 100000 sons (12%), 4567 sons/s, 0:19 left".
std::string progressLine(std::size_t searched, std::size_t total,
                         std::chrono::duration<double> elapsed);

// A single line on `out` (standard error) that is rewritten in place while the
// sons are searched and cleared at the end. `add` may be called from several
// threads at once.
class ProgressDisplay {
  public:
    using Clock = std::chrono::steady_clock;

    // `mode` is WhenSlow or Always; Always draws the line at once.
    ProgressDisplay(std::ostream& out, std::size_t total, ProgressMode mode,
                    Clock::time_point start);
    // Clears the line, if it was drawn.
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Counts `sons` more searched sons at time `now`; redraws the line at most
    // ten times a second.
    void add(std::size_t sons, Clock::time_point now);

  private:
    void draw(Clock::time_point now);

    std::mutex mutex_;
    std::ostream& out_;
    std::size_t total_;
    ProgressMode mode_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    std::size_t searched_ = 0;
    std::size_t drawnWidth_ = 0;
};

}  // namespace parentmatch
