#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parentmatch {

// Small plots as inline SVG for the HTML report. Series are told apart by fill
// pattern and dash style as well as by grey level, so a plot survives a
// greyscale printer. Every text is escaped; ids start with `id` so several
// plots can share one page.
struct PlotFrame {
    std::string id;
    std::string title;
    std::string xLabel;
    std::string yLabel;
    double width = 560;
    double height = 260;
};

struct PlotSeries {
    std::string name;
    std::vector<double> values;
};

// A vertical line across the plot at `x`, with its label.
struct PlotMarker {
    double x = 0;
    std::string label;
};

// One group of bars per category, one bar per series; a value that is not
// finite (nothing to show) is written NA in place of its bar.
void writeBarChart(std::ostream& out, const PlotFrame& frame,
                   const std::vector<std::string>& categories,
                   const std::vector<PlotSeries>& series);

// Counts of each series' values in `binCount` equal bins over the range of
// all values, the series drawn over each other as outlined steps.
void writeHistogram(std::ostream& out, const PlotFrame& frame,
                    const std::vector<PlotSeries>& series, std::size_t binCount,
                    const std::optional<PlotMarker>& marker);

// Counts per whole-number size (one bar per bp), for distributions of sizes.
void writeSizeHistogram(std::ostream& out, const PlotFrame& frame,
                        const std::vector<std::pair<std::int32_t, std::size_t>>& counts);

// One line per series over the shared x values.
void writeLinePlot(std::ostream& out, const PlotFrame& frame, const std::vector<double>& x,
                   const std::vector<PlotSeries>& series);

// Text escaped for XML and HTML content and attribute values.
std::string escapeMarkup(std::string_view text);

}  // namespace parentmatch
