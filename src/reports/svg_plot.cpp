/*
 * Turns numeric series into small SVG plots written as text to a stream. Each public writer first
 * derives its axes from the data with niceAxis, joins them with the frame in a Layout, and from
 * then on places elements through that Layout's pixel mapping. Elements are written in painting
 * order: openSvg, the value axis with its grid, the data, the axis lines, the labels and the
 * legend where there is one, so later ones cover earlier ones. A series is known by its index
 * alone, which picks its style in the plot and again in the legend. No state is kept between
 * calls.
 */
#include "reports/svg_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/shown_text.hpp"

namespace parentmatch {

namespace {

// Pixels kept free around the plotting area: tick labels and the rotated label on the left, title
// and legend above, tick labels and the axis label below. The default 560 by 260 frame leaves 480
// by 166 pixels for data.
constexpr double marginLeft = 64;
constexpr double marginRight = 16;
constexpr double marginTop = 46;
constexpr double marginBottom = 48;

struct Style {
    const char* fill;  // a colour, or the name of one of the patterns below
    const char* stroke;
    const char* dash;  // empty: solid
    // writeMarkerShape tests for "circle" and "square"; any other name is drawn as a triangle.
    const char* marker;
};

// Grey levels far apart, each with its own pattern and dash style.
constexpr Style styles[] = {
    {"#4d4d4d", "#000000", "", "circle"},
    {"hatch", "#000000", "7 4", "square"},
    {"#d0d0d0", "#6e6e6e", "2 3", "triangle"},
};

// Styles repeat after the last one, so with three styles the series at index 3 looks like the
// series at index 0.
const Style& styleOf(std::size_t series) { return styles[series % std::size(styles)]; }

// The hatch is a reference to the pattern that openSvg defines under this frame's id, so it
// resolves only in a plot opened with the same frame.
std::string fillOf(const PlotFrame& frame, const Style& style) {
    if (std::string_view(style.fill) == "hatch") return "url(#" + frame.id + "-hatch)";
    return style.fill;
}

std::string number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // A value that rounds to zero is written without a sign.
    const std::string_view written = text;
    // Text made up of nothing but signs, zeros and points is a rounded zero: -0.04 with one
    // decimal prints as "-0.0" and is returned as plain "0", decimals dropped too.
    if (written.find_first_not_of("-0.") == std::string_view::npos) return std::string(1, '0');
    return std::string(written);
}

// Pixel positions are written to a tenth of a pixel.
std::string coordinate(double value) { return number(value, 1); }

// A scale whose ends, when made by niceAxis, are whole multiples of `step`; `decimals` is what the
// tick labels need to show that step.
struct Axis {
    double low = 0;
    double high = 1;
    double step = 1;
    int decimals = 0;
};

// Round tick steps of 1, 2 or 5 times a power of ten, about five ticks.
Axis niceAxis(double low, double high) {
    // A range within rounding of one value (the same terms summed in another
    // order) is that value, not a scale of a few ulps.
    const double scale = std::max({1.0, std::abs(low), std::abs(high)});
    // The negated test also catches a reversed range. Without the widening the raw step would be
    // zero or negative, and its logarithm would give no usable power of ten.
    if (!(high - low > 1e-12 * scale)) {
        high = low + 1;
    }
    // For 0 to 37 the raw step is 7.4 and the power 1; 1, 2 and 5 are too small, so the step is 10
    // and the axis runs from 0 to 40. The raw step lies between one and ten times the power, so
    // the factor 10 ends the search at the latest.
    const double raw = (high - low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= raw) break;
    }
    Axis axis;
    axis.step = step;
    // Rounding outwards to whole steps keeps the smallest and largest value inside the axis.
    axis.low = std::floor(low / step) * step;
    axis.high = std::ceil(high / step) * step;
    // A step of 0.2 needs one decimal, 0.05 needs two. The small subtraction stops a power of ten
    // whose logarithm comes out a hair too large from gaining a needless decimal.
    axis.decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return axis;
}

// Maps data values to pixels inside the margins. It holds the frame by reference, so the frame
// must outlive it, and both mappings divide by the axis length, so high and low must differ.
struct Layout {
    const PlotFrame& frame;
    Axis x;
    Axis y;
    double left() const { return marginLeft; }
    double right() const { return frame.width - marginRight; }
    double top() const { return marginTop; }
    double bottom() const { return frame.height - marginBottom; }
    double px(double value) const {
        return left() + (value - x.low) / (x.high - x.low) * (right() - left());
    }
    // SVG y grows downwards, so larger values are subtracted from the bottom edge. In the default
    // frame, with an axis from 0 to 10, the value 5 lands at 212 - 0.5 * 166 = 129.
    double py(double value) const {
        return bottom() - (value - y.low) / (y.high - y.low) * (bottom() - top());
    }
};

// Must come before everything else in a plot, and leaves the svg element open for the calling
// writer to close. The title is written twice: once as the accessible name that aria-labelledby
// points to, once as visible text.
void openSvg(std::ostream& out, const PlotFrame& frame) {
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" role=\"img\" width=\""
        << coordinate(frame.width) << "\" height=\"" << coordinate(frame.height)
        << "\" viewBox=\"0 0 " << coordinate(frame.width) << ' ' << coordinate(frame.height)
        << "\" aria-labelledby=\"" << escapeMarkup(frame.id) << "-title\">\n"
        << "<title id=\"" << escapeMarkup(frame.id) << "-title\">" << escapeMarkup(frame.title)
        << "</title>\n"
        << "<defs><pattern id=\"" << escapeMarkup(frame.id)
        << "-hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#ffffff\"/>"
           "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#000000\" stroke-width=\"2\"/>"
           "</pattern></defs>\n"
        << "<text class=\"plot-title\" x=\"" << coordinate(marginLeft) << "\" y=\"16\">"
        << escapeMarkup(frame.title) << "</text>\n";
}

void writeYAxis(std::ostream& out, const Layout& layout) {
    const Axis& y = layout.y;
    // Each tick is computed from its index instead of by repeated adding, so rounding errors do
    // not pile up. The half step of slack keeps the last tick when its sum lands slightly above
    // `high`, yet is too small to let a further one in.
    for (int k = 0; y.low + k * y.step <= y.high + y.step / 2; ++k) {
        const double tick = y.low + k * y.step;
        const double at = layout.py(tick);
        out << "<line class=\"grid\" x1=\"" << coordinate(layout.left()) << "\" y1=\""
            << coordinate(at) << "\" x2=\"" << coordinate(layout.right()) << "\" y2=\""
            << coordinate(at) << "\"/>\n"
            << "<text class=\"tick\" text-anchor=\"end\" x=\"" << coordinate(layout.left() - 6)
            << "\" y=\"" << coordinate(at + 4) << "\">" << number(tick, y.decimals) << "</text>\n";
    }
    // The translation moves the origin to the middle of the axis and the rotation then turns the
    // text about that point, so it reads upwards and stays centred.
    const double middle = (layout.top() + layout.bottom()) / 2;
    out << "<text class=\"axis-label\" text-anchor=\"middle\" transform=\"translate(14 "
        << coordinate(middle) << ") rotate(-90)\">" << escapeMarkup(layout.frame.yLabel)
        << "</text>\n";
}

void writeXLabel(std::ostream& out, const Layout& layout) {
    out << "<text class=\"axis-label\" text-anchor=\"middle\" x=\""
        << coordinate((layout.left() + layout.right()) / 2) << "\" y=\""
        << coordinate(layout.frame.height - 8) << "\">" << escapeMarkup(layout.frame.xLabel)
        << "</text>\n";
}

// Same tick loop as the value axis, but with short marks below the axis in place of grid lines.
// The tick positions come from px, so layout.x must be set to the real data axis.
void writeNumericXAxis(std::ostream& out, const Layout& layout) {
    const Axis& x = layout.x;
    for (int k = 0; x.low + k * x.step <= x.high + x.step / 2; ++k) {
        const double tick = x.low + k * x.step;
        const double at = layout.px(tick);
        out << "<line class=\"axis\" x1=\"" << coordinate(at) << "\" y1=\""
            << coordinate(layout.bottom()) << "\" x2=\"" << coordinate(at) << "\" y2=\""
            << coordinate(layout.bottom() + 4) << "\"/>\n"
            << "<text class=\"tick\" text-anchor=\"middle\" x=\"" << coordinate(at) << "\" y=\""
            << coordinate(layout.bottom() + 17) << "\">" << number(tick, x.decimals) << "</text>\n";
    }
}

// The writers call this after drawing the data, so the axis lines lie on top of the bars' lower
// edges.
void writeFrameLines(std::ostream& out, const Layout& layout) {
    out << "<line class=\"axis\" x1=\"" << coordinate(layout.left()) << "\" y1=\""
        << coordinate(layout.bottom()) << "\" x2=\"" << coordinate(layout.right()) << "\" y2=\""
        << coordinate(layout.bottom()) << "\"/>\n"
        << "<line class=\"axis\" x1=\"" << coordinate(layout.left()) << "\" y1=\""
        << coordinate(layout.top()) << "\" x2=\"" << coordinate(layout.left()) << "\" y2=\""
        << coordinate(layout.bottom()) << "\"/>\n";
}

// Each shape is placed around (x, y), the data point itself; the square is therefore shifted by
// half of its 7 pixels.
void writeMarkerShape(std::ostream& out, const Style& style, double x, double y) {
    const std::string_view shape = style.marker;
    if (shape == "circle") {
        out << "<circle cx=\"" << coordinate(x) << "\" cy=\"" << coordinate(y)
            << "\" r=\"3.5\" fill=\"" << style.stroke << "\"/>\n";
    } else if (shape == "square") {
        out << "<rect x=\"" << coordinate(x - 3.5) << "\" y=\"" << coordinate(y - 3.5)
            << "\" width=\"7\" height=\"7\" fill=\"#ffffff\" stroke=\"" << style.stroke
            << "\" stroke-width=\"1.5\"/>\n";
    } else {
        out << "<path d=\"M" << coordinate(x) << ' ' << coordinate(y - 4.5) << " L"
            << coordinate(x + 4) << ' ' << coordinate(y + 3) << " L" << coordinate(x - 4) << ' '
            << coordinate(y + 3) << " Z\" fill=\"" << style.stroke << "\"/>\n";
    }
}

// Names of the series with their swatches, in one row above the plot.
void writeLegend(std::ostream& out, const PlotFrame& frame, const std::vector<PlotSeries>& series,
                 bool lines) {
    // A single series needs no key to tell it apart.
    if (series.size() < 2) return;
    double x = marginLeft;
    const double y = 36;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Style& style = styleOf(i);
        if (lines) {
            out << "<line x1=\"" << coordinate(x) << "\" y1=\"" << coordinate(y - 4) << "\" x2=\""
                << coordinate(x + 22) << "\" y2=\"" << coordinate(y - 4) << "\" stroke=\""
                << style.stroke << "\" stroke-width=\"2\"";
            // A solid line gets no dash attribute at all.
            if (*style.dash != '\0') out << " stroke-dasharray=\"" << style.dash << '"';
            out << "/>\n";
            // The marker sits in the middle of the 22 pixel line sample, as it sits on the points
            // in the plot.
            writeMarkerShape(out, style, x + 11, y - 4);
        } else {
            out << "<rect x=\"" << coordinate(x) << "\" y=\"" << coordinate(y - 10)
                << "\" width=\"14\" height=\"10\" fill=\"" << fillOf(frame, style)
                << "\" stroke=\"#000000\"/>\n";
        }
        const double textX = x + (lines ? 28 : 18);
        out << "<text class=\"legend\" x=\"" << coordinate(textX) << "\" y=\"" << coordinate(y)
            << "\">" << escapeMarkup(series[i].name) << "</text>\n";
        // Text width is estimated, not measured: 7 pixels per byte of the name plus a gap of 8. A
        // four-letter name after a bar swatch at 64 has its text at 82 and the next entry at 118.
        // Characters of several UTF-8 bytes get more room than they need.
        x = textX + 8 + 7.0 * static_cast<double>(series[i].name.size());
    }
}

// The top of the value axis: the largest value, or 1 when all are 0, so that
// an empty plot still has a readable scale.
double largestValue(const std::vector<PlotSeries>& series) {
    double largest = 0;
    for (const PlotSeries& one : series) {
        for (const double value : one.values) {
            // An infinity would leave no usable scale, so values that are not finite are passed
            // over here.
            if (std::isfinite(value)) largest = std::max(largest, value);
        }
    }
    return largest > 0 ? largest : 1.0;
}

void writeBar(std::ostream& out, const PlotFrame& frame, const Style& style, double x, double width,
              double top, double bottom) {
    // SVG does not allow a negative height, so a bar whose top would fall below the base line gets
    // height 0.
    out << "<rect x=\"" << coordinate(x) << "\" y=\"" << coordinate(top) << "\" width=\""
        << coordinate(width) << "\" height=\"" << coordinate(std::max(0.0, bottom - top))
        << "\" fill=\"" << fillOf(frame, style) << "\" stroke=\"#000000\" stroke-width=\"0.6\"/>\n";
}

// Bars of each bin or category side by side, series after series.
void writeGroupedBars(std::ostream& out, const Layout& layout,
                      const std::vector<PlotSeries>& series, double groupStart, double groupWidth,
                      std::size_t group) {
    // Nine tenths of the group hold bars, with a twentieth left free on either side. In a group
    // 100 pixels wide, two series get bars of 45 pixels starting at 5 and 50.
    const double inner = groupWidth * 0.9;
    const double barWidth = inner / static_cast<double>(std::max<std::size_t>(1, series.size()));
    for (std::size_t s = 0; s < series.size(); ++s) {
        // A series with fewer values than there are groups leaves its slot blank, without the NA
        // that marks a value that is present but not finite.
        if (group >= series[s].values.size()) continue;
        const double x = groupStart + groupWidth * 0.05 + barWidth * static_cast<double>(s);
        const double value = series[s].values[group];
        if (!std::isfinite(value)) {
            out << "<text class=\"tick\" text-anchor=\"middle\" x=\""
                << coordinate(x + barWidth / 2) << "\" y=\"" << coordinate(layout.bottom() - 4)
                << "\">NA</text>\n";
            continue;
        }
        writeBar(out, layout.frame, styleOf(s), x, barWidth, layout.py(value), layout.bottom());
    }
}

}  // namespace

std::string escapeMarkup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // never pass the test.
        if (static_cast<unsigned char>(c) >= 0x80) {
            // The return value is how far to move on in the input, so it has to be at least 1 for
            // the loop to end.
            i += appendUtf8Sequence(escaped, text.substr(i));
            continue;
        }
        // Input is taken as plain text, so an entity already in it is escaped again ("&lt;"
        // becomes "&amp;lt;"); apply this once per text.
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
        ++i;
    }
    return escaped;
}

void writeBarChart(std::ostream& out, const PlotFrame& frame,
                   const std::vector<std::string>& categories,
                   const std::vector<PlotSeries>& series) {
    Layout layout{frame, {}, niceAxis(0, largestValue(series))};
    // Counting at least one group keeps the division below valid; with no categories the empty
    // axes are still drawn.
    const double groups = static_cast<double>(std::max<std::size_t>(1, categories.size()));
    layout.x = {0, groups, 1, 0};
    openSvg(out, frame);
    writeYAxis(out, layout);
    // Groups share the width equally. Four categories in the default frame get 120 pixels each, so
    // the second starts at 184 and its label is centred at 244.
    const double groupWidth = (layout.right() - layout.left()) / groups;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const double start = layout.left() + groupWidth * static_cast<double>(c);
        writeGroupedBars(out, layout, series, start, groupWidth, c);
        out << "<text class=\"tick\" text-anchor=\"middle\" x=\""
            << coordinate(start + groupWidth / 2) << "\" y=\"" << coordinate(layout.bottom() + 17)
            << "\">" << escapeMarkup(categories[c]) << "</text>\n";
    }
    writeFrameLines(out, layout);
    writeXLabel(out, layout);
    writeLegend(out, frame, series, false);
    out << "</svg>\n";
}

void writeHistogram(std::ostream& out, const PlotFrame& frame,
                    const std::vector<PlotSeries>& series, std::size_t binCount,
                    const std::optional<PlotMarker>& marker) {
    // At least one bin is needed, both for the division and for `binCount - 1`, which would wrap
    // around at zero.
    binCount = std::max<std::size_t>(1, binCount);
    // The range starts from the marker, so its line falls inside the plot even when all values lie
    // to one side of it.
    double low = marker ? marker->x : 0;
    double high = low;
    // Tells whether low and high already hold a real position; without it the initial 0 would be
    // pulled into every range.
    bool any = marker.has_value();
    for (const PlotSeries& one : series) {
        for (const double value : one.values) {
            if (!std::isfinite(value)) continue;
            low = any ? std::min(low, value) : value;
            high = any ? std::max(high, value) : value;
            any = true;
        }
    }
    const Axis xAxis = niceAxis(low, high);
    // Bins divide the rounded axis, not the bare data range. Values from 3 to 37 give an axis from
    // 0 to 40, and ten bins are then 4 wide.
    const double binWidth = (xAxis.high - xAxis.low) / static_cast<double>(binCount);
    std::vector<PlotSeries> counts;
    for (const PlotSeries& one : series) {
        PlotSeries binned{one.name, std::vector<double>(binCount, 0)};
        for (const double value : one.values) {
            if (!std::isfinite(value)) continue;
            // Clamping comes before the conversion because a double outside the integer's range
            // must not be converted. It also puts a value on the upper end into the last bin: with
            // the bins above, 40 gives 10 and is counted in bin 9.
            const auto bin = static_cast<std::size_t>(
                std::clamp((value - xAxis.low) / binWidth, 0.0, static_cast<double>(binCount - 1)));
            binned.values[bin] += 1;
        }
        // The counts keep the order of the input series, so the bars match the legend, which is
        // written from the input.
        counts.push_back(std::move(binned));
    }
    Layout layout{frame, xAxis, niceAxis(0, largestValue(counts))};
    openSvg(out, frame);
    writeYAxis(out, layout);
    const double binPixels = (layout.right() - layout.left()) / static_cast<double>(binCount);
    for (std::size_t bin = 0; bin < binCount; ++bin) {
        writeGroupedBars(out, layout, counts, layout.left() + binPixels * static_cast<double>(bin),
                         binPixels, bin);
    }
    writeFrameLines(out, layout);
    writeNumericXAxis(out, layout);
    // Drawn after the bars so that they do not hide it, and placed with the same x axis that the
    // bins divide.
    if (marker) {
        const double at = layout.px(marker->x);
        out << "<line class=\"threshold\" x1=\"" << coordinate(at) << "\" y1=\""
            << coordinate(layout.top()) << "\" x2=\"" << coordinate(at) << "\" y2=\""
            << coordinate(layout.bottom())
            << "\" stroke=\"#000000\" stroke-width=\"2\" "
               "stroke-dasharray=\"8 3 2 3\"/>\n"
            << "<text class=\"legend\" x=\"" << coordinate(at + 4) << "\" y=\""
            << coordinate(layout.top() + 12) << "\">" << escapeMarkup(marker->label) << "</text>\n";
    }
    writeXLabel(out, layout);
    writeLegend(out, frame, series, false);
    out << "</svg>\n";
}

void writeSizeHistogram(std::ostream& out, const PlotFrame& frame,
                        const std::vector<std::pair<std::int32_t, std::size_t>>& counts) {
    // These stand for an empty list, which still yields a plot with axes. `largest` never drops
    // below 1, so the count axis always has some height.
    double low = 0, high = 1, largest = 1;
    if (!counts.empty()) {
        low = counts.front().first;
        high = counts.front().first;
        for (const auto& [size, count] : counts) {
            low = std::min(low, static_cast<double>(size));
            high = std::max(high, static_cast<double>(size));
            largest = std::max(largest, static_cast<double>(count));
        }
    }
    // One unit of room on each side keeps the outermost bars, which are centred on their sizes,
    // inside the frame.
    Layout layout{frame, niceAxis(low - 1, high + 1), niceAxis(0, largest)};
    openSvg(out, frame);
    writeYAxis(out, layout);
    // A bar is as wide as one size unit, but at least a pixel, so that bars stay visible over a
    // wide range of sizes, where neighbours may then overlap.
    const double barWidth = std::max(1.0, layout.px(layout.x.low + 1) - layout.px(layout.x.low));
    for (const auto& [size, count] : counts) {
        writeBar(out, frame, styleOf(0), layout.px(size) - barWidth / 2, barWidth,
                 layout.py(static_cast<double>(count)), layout.bottom());
    }
    writeFrameLines(out, layout);
    writeNumericXAxis(out, layout);
    writeXLabel(out, layout);
    out << "</svg>\n";
}

void writeLinePlot(std::ostream& out, const PlotFrame& frame, const std::vector<double>& x,
                   const std::vector<PlotSeries>& series) {
    // Without x values the range is the single value 0, which niceAxis widens to 0 to 1.
    double low = x.empty() ? 0 : x.front(), high = low;
    for (const double value : x) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    Layout layout{frame, niceAxis(low, high), niceAxis(0, largestValue(series))};
    openSvg(out, frame);
    writeYAxis(out, layout);
    for (std::size_t s = 0; s < series.size(); ++s) {
        const Style& style = styleOf(s);
        // Points need both coordinates, so the shorter list decides how many are drawn.
        const std::size_t points = std::min(x.size(), series[s].values.size());
        out << "<polyline fill=\"none\" stroke=\"" << style.stroke << "\" stroke-width=\"2\"";
        if (*style.dash != '\0') out << " stroke-dasharray=\"" << style.dash << '"';
        out << " points=\"";
        // Points are joined in the order given, without sorting; the line runs from left to right
        // only if x ascends.
        for (std::size_t i = 0; i < points; ++i) {
            out << (i == 0 ? "" : " ") << coordinate(layout.px(x[i])) << ','
                << coordinate(layout.py(series[s].values[i]));
        }
        out << "\"/>\n";
        // Markers follow their own line so that they cover it, the white square included.
        for (std::size_t i = 0; i < points; ++i) {
            writeMarkerShape(out, style, layout.px(x[i]), layout.py(series[s].values[i]));
        }
    }
    writeFrameLines(out, layout);
    writeNumericXAxis(out, layout);
    writeXLabel(out, layout);
    writeLegend(out, frame, series, true);
    out << "</svg>\n";
}

}  // namespace parentmatch
