#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace parentmatch {

// 65 dashes, under the header of the reports.
inline constexpr std::string_view separatorLine =
    "-----------------------------------------------------------------";

// `value` rounded to `decimals` places; one that rounds to zero has no sign.
std::string fixedDecimals(double value, int decimals);

// Collects report text in a large buffer and hands it to the stream in big
// blocks; the bytes are those of writing piece by piece. The appends are
// inline: the reports make hundreds of millions of them.
class TextWriter {
  public:
    // `capacity` bytes (at least a number's widest) are collected before they are handed over.
    explicit TextWriter(std::ostream& out, std::size_t capacity = std::size_t{1} << 20);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    TextWriter& operator<<(std::string_view text) {
        // An empty view may hold no pointer at all, which memcpy must not see.
        if (text.empty()) return *this;
        if (text.size() > static_cast<std::size_t>(end_ - next_)) {
            flush();
            if (text.size() > capacity_) {
                writeThrough(text);
                return *this;
            }
        }
        std::memcpy(next_, text.data(), text.size());
        next_ += text.size();
        return *this;
    }
    TextWriter& operator<<(const char* text) { return *this << std::string_view(text); }
    TextWriter& operator<<(char c) {
        if (next_ == end_) flush();
        *next_++ = c;
        return *this;
    }
    TextWriter& operator<<(std::int32_t value) {
        if (end_ - next_ < maxDigits) flush();
        next_ = std::to_chars(next_, end_, value).ptr;
        return *this;
    }
    // Pads with blanks on the right up to `width` characters.
    void leftAligned(std::string_view text, std::size_t width);
    // Hands everything buffered to the stream.
    void flush();

  private:
    static constexpr std::ptrdiff_t maxDigits = 11;  // "-2147483648"

    void writeThrough(std::string_view text);

    std::ostream& out_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    char* next_;
    char* end_;
};

// What fixedDecimals(value, 3) writes: the pedigree tables write millions of
// these, so the usual sizes take a short exact path.
void writeThousandths(TextWriter& out, double value);

}  // namespace parentmatch
