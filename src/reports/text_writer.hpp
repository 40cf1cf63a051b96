#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace parentmatch {

// Collects report text in a large buffer and hands it to the stream in big
// blocks; the bytes are those of writing piece by piece.
class TextWriter {
public:
    explicit TextWriter(std::ostream& out);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    TextWriter& operator<<(std::string_view text);
    TextWriter& operator<<(char c);
    TextWriter& operator<<(std::int32_t value);
    // Pads with blanks on the right up to `width` characters.
    void leftAligned(std::int32_t value, std::size_t width);
    // Hands everything buffered to the stream.
    void flush();

private:
    void flushIfFull();

    std::ostream& out_;
    std::string buffer_;
};

// Decimal digits, with "-" for a negative value.
std::string intToText(std::int32_t value);

}  // namespace parentmatch
