#include "reports/text_writer.hpp"

namespace parentmatch {

TextWriter::TextWriter(std::ostream& out)
    : out_(out),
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

void TextWriter::leftAligned(std::int32_t value, std::size_t width) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto written = static_cast<std::size_t>(result.ptr - digits);
    *this << std::string_view(digits, written);
    for (std::size_t i = written; i < width; ++i) *this << ' ';
}

std::string intToText(std::int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

}  // namespace parentmatch
