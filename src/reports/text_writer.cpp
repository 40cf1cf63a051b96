#include "reports/text_writer.hpp"

#include <charconv>

namespace parentmatch {

namespace {
constexpr std::size_t blockSize = std::size_t{1} << 20;
}

TextWriter::TextWriter(std::ostream& out) : out_(out) { buffer_.reserve(blockSize + 4096); }

TextWriter::~TextWriter() { flush(); }

void TextWriter::flushIfFull() {
    if (buffer_.size() >= blockSize) flush();
}

void TextWriter::flush() {
    if (buffer_.empty()) return;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

TextWriter& TextWriter::operator<<(std::string_view text) {
    buffer_.append(text);
    flushIfFull();
    return *this;
}

TextWriter& TextWriter::operator<<(char c) {
    buffer_.push_back(c);
    flushIfFull();
    return *this;
}

TextWriter& TextWriter::operator<<(std::int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
    flushIfFull();
    return *this;
}

void TextWriter::leftAligned(std::int32_t value, std::size_t width) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto written = static_cast<std::size_t>(result.ptr - digits);
    buffer_.append(digits, result.ptr);
    if (written < width) buffer_.append(width - written, ' ');
    flushIfFull();
}

std::string intToText(std::int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

}  // namespace parentmatch
