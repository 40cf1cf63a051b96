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

void TextWriter::leftAligned(std::string_view text, std::size_t width) {
    *this << text;
    for (std::size_t i = text.size(); i < width; ++i) *this << ' ';
}

}  // namespace parentmatch
