#include "reports/text_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace parentmatch {

std::string fixedDecimals(double value, int decimals) {
    // As long as printf needs: a value near the largest double takes over 300 digits.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

void writeThousandths(TextWriter& out, double value) {
    const double scaled = value * 1000.0;
    // Off a half, the product's rounding cannot carry the value across it (a
    // half is a whole number of the product's ulps away, its error at most
    // half of one), so the rounded product is the number printf writes; an
    // exact half, a NaN or a size beyond the test takes printf's own path.
    if (std::fabs(scaled) < 0x1p50) {
        const double rounded = std::round(scaled);
        if (std::fabs(scaled - rounded) < 0.5) {
            const auto whole = static_cast<std::int64_t>(rounded);
            if (whole == 0) {
                out << "0.000";
                return;
            }
            if (whole < 0) out << '-';
            const std::uint64_t magnitude =
                whole < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(whole)
                          : static_cast<std::uint64_t>(whole);
            char digits[24];
            char* next = std::to_chars(digits, digits + sizeof digits, magnitude / 1000).ptr;
            const auto fraction = static_cast<unsigned>(magnitude % 1000);
            *next++ = '.';
            *next++ = static_cast<char>('0' + fraction / 100);
            *next++ = static_cast<char>('0' + fraction / 10 % 10);
            *next++ = static_cast<char>('0' + fraction % 10);
            out << std::string_view(digits, static_cast<std::size_t>(next - digits));
            return;
        }
    }
    out << fixedDecimals(value, 3);
}

TextWriter::TextWriter(std::ostream& out, std::size_t capacity)
    : out_(out),
      capacity_(std::max(capacity, static_cast<std::size_t>(maxDigits))),
      buffer_(new char[capacity_]),
      next_(buffer_.get()),
      end_(buffer_.get() + capacity_) {}

TextWriter::~TextWriter() { flush(); }

void TextWriter::flush() {
    if (next_ == buffer_.get()) return;
    out_.write(buffer_.get(), next_ - buffer_.get());
    next_ = buffer_.get();
}

void TextWriter::writeThrough(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TextWriter::leftAligned(std::string_view text, std::size_t width) {
    *this << text;
    for (std::size_t i = text.size(); i < width; ++i) *this << ' ';
}

}  // namespace parentmatch
