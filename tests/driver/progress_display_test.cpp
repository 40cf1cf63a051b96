#include "driver/progress_display.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>

namespace parentmatch {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressDisplay::Clock;

struct LineCase {
    std::size_t searched;
    std::size_t total;
    std::chrono::duration<double> elapsed;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.line; }

class ProgressLineText : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineText, ShowsCountRateAndTimeLeft) {
    const LineCase& c = GetParam();
    EXPECT_EQ(c.line, progressLine(c.searched, c.total, c.elapsed));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineText,
    ::testing::Values(
        LineCase{0, 100000, 0s, "searched 0 of 100000 sons (0%)"},
        LineCase{0, 100000, 5s, "searched 0 of 100000 sons (0%)"},
        LineCase{12345, 100000, 2.5s,
                 "searched 12345 of 100000 sons (12%), 4938 sons/s, 0:18 left"},
        LineCase{999, 1000, 1s, "searched 999 of 1000 sons (99%), 999 sons/s, 0:01 left"},
        LineCase{1000, 1000, 4s, "searched 1000 of 1000 sons (100%), 250 sons/s, 0:00 left"},
        LineCase{64, 100000, 1s, "searched 64 of 100000 sons (0%), 64.0 sons/s, 26:02 left"},
        LineCase{5, 100005, 10s, "searched 5 of 100005 sons (0%), 0.5 sons/s, 55:33:20 left"}));

// What clears a drawn line of `width` characters.
std::string clearing(std::size_t width) {
    std::string text(width + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    return text;
}

// Times relative to the start of the search.
struct Display {
    explicit Display(ProgressMode mode, std::size_t total = 1000) {
        display.emplace(out, total, mode, start);
    }
    void add(std::size_t sons, Clock::duration at) { display->add(sons, start + at); }
    // What was written since the last call.
    std::string written() {
        std::string text = out.str().substr(seen);
        seen = out.str().size();
        return text;
    }
    std::string writtenAtEnd() {
        display.reset();
        return written();
    }

    std::ostringstream out;
    Clock::time_point start = Clock::now();
    std::optional<ProgressDisplay> display;
    std::size_t seen = 0;
};

TEST(ProgressDisplay, AlwaysDrawsAtOnceAtMostTenTimesASecondAndClears) {
    Display d(ProgressMode::Always);
    const std::string first = "searched 0 of 1000 sons (0%)";
    EXPECT_EQ("\r" + first, d.written());
    d.add(64, 50ms);
    EXPECT_EQ("", d.written());
    d.add(64, 200ms);
    const std::string second = "searched 128 of 1000 sons (12%), 640 sons/s, 0:02 left";
    EXPECT_EQ("\r" + second, d.written());
    d.add(64, 250ms);
    EXPECT_EQ("", d.written());
    EXPECT_EQ(clearing(second.size()), d.writtenAtEnd());
}

TEST(ProgressDisplay, ShorterLineBlanksTheRestOfTheLongerOne) {
    Display d(ProgressMode::Always, 100000);
    d.written();
    d.add(50000, 1s);
    const std::string longer = "searched 50000 of 100000 sons (50%), 50000 sons/s, 0:01 left";
    EXPECT_EQ("\r" + longer, d.written());
    d.add(1, 100s);
    const std::string shorter = "searched 50001 of 100000 sons (50%), 500 sons/s, 1:40 left";
    EXPECT_EQ("\r" + shorter + "  ", d.written());
    EXPECT_EQ(clearing(longer.size()), d.writtenAtEnd());
}

TEST(ProgressDisplay, WhenSlowWaitsForTheFirstSecond) {
    Display d(ProgressMode::WhenSlow);
    d.add(64, 500ms);
    d.add(64, 999ms);
    EXPECT_EQ("", d.written());
    d.add(64, 1200ms);
    const std::string line = "searched 192 of 1000 sons (19%), 160 sons/s, 0:06 left";
    EXPECT_EQ("\r" + line, d.written());
    EXPECT_EQ(clearing(line.size()), d.writtenAtEnd());
}

TEST(ProgressDisplay, WhenSlowWritesNothingForAFastSearch) {
    Display d(ProgressMode::WhenSlow);
    d.add(1000, 300ms);
    EXPECT_EQ("", d.writtenAtEnd());
}

}  // namespace
}  // namespace parentmatch
