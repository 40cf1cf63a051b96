#include "reports/text_writer.hpp"

#include <cstdio>

namespace parentmatch {

std::string fixedDecimals(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    const std::string_view written = text;
    if (written.starts_with('-') && written.find_first_not_of("0.", 1) == std::string_view::npos) {
        return std::string(written.substr(1));
    }
    return std::string(written);
}

TextWriter::TextWriter(std::ostream& out, std::size_t capacity)
    : out_(out),
      capacity_(capacity),
      buffer_(new char[capacity]),
      next_(buffer_.get()),
      end_(buffer_.get() + capacity) {}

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
