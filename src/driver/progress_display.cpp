#include "driver/progress_display.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace parentmatch {

namespace {

constexpr auto refreshInterval = std::chrono::milliseconds(100);
constexpr auto slowRunThreshold = std::chrono::seconds(1);

std::string clockText(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string rateText(double sonsPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, sonsPerSecond >= 100 ? "%.0f" : "%.1f", sonsPerSecond);
    return text;
}

}  // namespace

std::string progressLine(std::size_t searched, std::size_t total,
                         std::chrono::duration<double> elapsed) {
    const std::size_t percent =
        total == 0 ? 100
                   : static_cast<std::size_t>(100.0 * static_cast<double>(searched) /
                                              static_cast<double>(total));
    std::string line = "searched " + std::to_string(searched) + " of " + std::to_string(total) +
                       " sons (" + std::to_string(percent) + "%)";
    const double seconds = elapsed.count();
    if (searched == 0 || seconds <= 0) return line;
    const double rate = static_cast<double>(searched) / seconds;
    const double left = static_cast<double>(total > searched ? total - searched : 0) / rate;
    return line + ", " + rateText(rate) + " sons/s, " + clockText(left) + " left";
}

ProgressDisplay::ProgressDisplay(std::ostream& out, std::size_t total, ProgressMode mode,
                                 Clock::time_point start)
    : out_(out), total_(total), mode_(mode), start_(start), lastDrawn_(start) {
    if (mode_ == ProgressMode::Always) draw(start);
}

ProgressDisplay::~ProgressDisplay() {
    if (drawnWidth_ == 0) return;
    out_ << '\r' << std::string(drawnWidth_, ' ') << '\r';
    out_.flush();
}

void ProgressDisplay::add(std::size_t sons, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    searched_ += sons;
    if (now - lastDrawn_ < refreshInterval) return;
    if (mode_ == ProgressMode::WhenSlow && now - start_ < slowRunThreshold) return;
    draw(now);
}

void ProgressDisplay::draw(Clock::time_point now) {
    const std::string line = progressLine(searched_, total_, now - start_);
    out_ << '\r' << line;
    // Blank out what is left of a longer line drawn before.
    if (line.size() < drawnWidth_) out_ << std::string(drawnWidth_ - line.size(), ' ');
    out_.flush();
    drawnWidth_ = std::max(drawnWidth_, line.size());
    lastDrawn_ = now;
}

}  // namespace parentmatch
