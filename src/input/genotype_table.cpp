#include "input/genotype_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <utility>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/available_cores.hpp"
#include "base/fatal_error.hpp"
#include "base/parallel.hpp"

namespace parentmatch {

GenotypeTable::GenotypeTable(std::string fileName, std::string commentMarker)
    : fileName_(std::move(fileName)), commentMarker_(std::move(commentMarker)) {}

std::span<const std::int32_t> GenotypeTable::row(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : rowEnds_[index - 1];
    return {values_.data() + begin, rowEnds_[index] - begin};
}

std::vector<std::vector<std::int32_t>> GenotypeTable::rows() const {
    std::vector<std::vector<std::int32_t>> copy;
    copy.reserve(rowCount());
    for (std::size_t i = 0; i < rowCount(); ++i) {
        const auto r = row(i);
        copy.emplace_back(r.begin(), r.end());
    }
    return copy;
}

void GenotypeTable::appendRow(std::span<const std::int32_t> values, bool hasMissing,
                              std::uint64_t line) {
    values_.insert(values_.end(), values.begin(), values.end());
    rowEnds_.push_back(values_.size());
    missingFlags_.push_back(hasMissing);
    lineNumbers_.push_back(line);
}

void GenotypeTable::reserve(std::size_t rows, std::size_t values) {
    values_.reserve(values);
    rowEnds_.reserve(rows);
    missingFlags_.reserve(rows);
    lineNumbers_.reserve(rows);
}

void GenotypeTable::appendRows(std::span<const GenotypeTable> pieces, unsigned threads) {
    // Sized once and filled piece by piece on the threads: a table read in
    // pieces is joined in one copy, without growing it piece after piece.
    std::vector<std::size_t> valuesFrom{values_.size()};
    std::vector<std::size_t> rowsFrom{rowEnds_.size()};
    for (const GenotypeTable& piece : pieces) {
        valuesFrom.push_back(valuesFrom.back() + piece.values_.size());
        rowsFrom.push_back(rowsFrom.back() + piece.rowEnds_.size());
    }
    values_.resize(valuesFrom.back());
    rowEnds_.resize(rowsFrom.back());
    lineNumbers_.resize(rowsFrom.back());
    inParallel(pieces.size(), threads, [&](std::size_t k) {
        const GenotypeTable& piece = pieces[k];
        std::copy(piece.values_.begin(), piece.values_.end(),
                  values_.begin() + static_cast<std::ptrdiff_t>(valuesFrom[k]));
        std::transform(piece.rowEnds_.begin(), piece.rowEnds_.end(),
                       rowEnds_.begin() + static_cast<std::ptrdiff_t>(rowsFrom[k]),
                       [offset = valuesFrom[k]](std::size_t end) { return offset + end; });
        std::copy(piece.lineNumbers_.begin(), piece.lineNumbers_.end(),
                  lineNumbers_.begin() + static_cast<std::ptrdiff_t>(rowsFrom[k]));
    });
    missingFlags_.reserve(rowsFrom.back());
    for (const GenotypeTable& piece : pieces) {
        missingFlags_.insert(missingFlags_.end(), piece.missingFlags_.begin(),
                             piece.missingFlags_.end());
    }
}

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isValueBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string printable(std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xf];
        }
    }
    return shown;
}

// Whether the base-10 rule stops before the end of a value: "304.6", "304bp".
bool hasTrailingText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i < text.size();
}

// Most values are plain numbers of a few digits, with at most a leading "-";
// those are read here, everything else by the full rule, which also tells
// whether text trails the number.
std::int32_t convertValue(std::string_view text, bool& trailingText) {
    trailingText = false;
    const bool negative = text.front() == '-';
    const std::size_t digits = text.size() - (negative ? 1 : 0);
    const auto fullRule = [&] {
        trailingText = hasTrailingText(text);
        return convertValueText(text);
    };
    if (digits == 0 || digits > 9) return fullRule();
    std::int32_t magnitude = 0;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9) return fullRule();
        magnitude = magnitude * 10 + static_cast<std::int32_t>(digit);
    }
    return negative ? -magnitude : magnitude;
}

// A value as a warning shows it: escaped, and cut short when long.
std::string shownValue(std::string_view text) {
    constexpr std::size_t longest = 40;
    if (text.size() <= longest) return printable(text);
    return printable(text.substr(0, longest)) + "...";
}

// Keeps the notes of one line until the line turns out to be a data line.
struct LineNotes {
    std::vector<ValueNote> notes;
    std::uint64_t counts[2] = {0, 0};
    std::size_t pendingNegative = 0;  // 1 + index of the last negative value's note, or 0

    void clear() {
        notes.clear();
        counts[0] = counts[1] = 0;
        pendingNegative = 0;
    }
    void note(const ReadingNotes& kept, LenientReading kind, std::uint64_t line,
              std::string_view text, std::int32_t readAs) {
        const auto k = static_cast<std::size_t>(kind);
        if (kept.counts[k] + counts[k] < notesShownPerKind) {
            notes.push_back({kind, line, shownValue(text), readAs, false});
            if (kind == LenientReading::NegativeValue) pendingNegative = notes.size();
        }
        ++counts[k];
    }
    void keepIn(ReadingNotes& kept) const {
        kept.shown.insert(kept.shown.end(), notes.begin(), notes.end());
        kept.counts[0] += counts[0];
        kept.counts[1] += counts[1];
    }
};

struct LineParser {
    std::int32_t missingValueCode;
    int marker;  // the comment character as an unsigned char, or -1 for none
    const std::string* fileName;
    const ReadingNotes* kept;
    std::vector<std::int32_t> row;
    LineNotes lineNotes;

    // Returns false for a comment line; fills `row` and `hasMissing` otherwise.
    bool parse(std::string_view line, std::uint64_t lineNumber, bool& hasMissing) {
        row.clear();
        lineNotes.clear();
        hasMissing = false;
        bool carry = false;
        const std::size_t n = line.size();
        std::size_t i = 0;
        while (i < n) {
            if (isValueBlank(line[i])) {
                ++i;
                continue;
            }
            // A value runs to a blank, the end of the line, or a NUL after
            // its first character; a marker anywhere on the way makes the
            // line a comment.
            const std::size_t valueStart = i;
            for (;;) {
                if (static_cast<unsigned char>(line[i]) == marker) return false;
                ++i;
                if (i == n || isValueBlank(line[i]) || line[i] == '\0') break;
            }
            const std::string_view text = line.substr(valueStart, i - valueStart);
            bool trailingText = false;
            const std::int32_t r = convertValue(text, trailingText);
            if (r == 0) {
                throw FatalError(std::string(conversionFailureText),
                                 *fileName + ":" + std::to_string(lineNumber) + ": value " +
                                     std::to_string(row.size() + 1) + ": \"" + printable(text) +
                                     "\" is not an allele size; write sizes as whole numbers "
                                     "above 0, and " +
                                     std::to_string(missingValueCode) + " for a missing allele",
                                 *fileName, lineNumber);
            }
            const bool bad = r < 0 && r != missingValueCode;
            const std::int32_t stored = (carry || bad) ? unusableValue : r;
            if (carry && lineNotes.pendingNegative != 0) {
                lineNotes.notes[lineNotes.pendingNegative - 1].nextValueToo = true;
            }
            lineNotes.pendingNegative = 0;
            if (trailingText) {
                lineNotes.note(*kept, LenientReading::TrailingText, lineNumber, text, r);
            }
            if (bad) lineNotes.note(*kept, LenientReading::NegativeValue, lineNumber, text, stored);
            carry = bad;
            if (stored == missingValueCode) hasMissing = true;
            row.push_back(stored);
        }
        return true;
    }
};

}  // namespace

std::int32_t convertValueText(std::string_view text) {
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t i = 0;
    while (i < end && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Past 2^31 the clamped result is fixed, so the magnitude stops growing there.
    constexpr std::int64_t cap = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(cap, magnitude * 10 + (text[i] - '0'));
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, lowest, highest));
}

namespace {

// Room in `table` for the lines of `rest` as long as its first row, so that
// it is not grown (copied, and new pages touched) row after row. Blank and
// comment lines hold no row, so the room is kept to a few bytes of table per
// byte of text (a table of numbers takes less).
void reserveForRest(GenotypeTable& table, std::string_view rest, std::size_t rowLength) {
    constexpr std::size_t tableBytesPerTextByte = 3;
    const std::size_t rowBytes =
        sizeof(std::size_t) + sizeof(std::uint64_t) + rowLength * sizeof(std::int32_t);
    const auto lines = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
    const std::size_t rows = std::min(lines, tableBytesPerTextByte * rest.size() / rowBytes);
    table.reserve(table.rowCount() + rows, rowLength * (1 + rows));
}

// The rows of the lines of `content` into `table`, the first line numbered `firstLine`.
void parseLines(std::string_view content, std::uint64_t firstLine, std::int32_t missingValueCode,
                GenotypeTable& table) {
    LineParser parser{missingValueCode,
                      table.commentMarker().empty()
                          ? -1
                          : int{static_cast<unsigned char>(table.commentMarker().front())},
                      &table.fileName(),
                      &table.notes(),
                      {},
                      {}};
    std::uint64_t lineNumber = firstLine - 1;
    std::size_t pos = 0;
    while (pos < content.size()) {
        ++lineNumber;
        const std::size_t feed = content.find('\n', pos);
        std::string_view line;
        if (feed == std::string_view::npos) {
            line = content.substr(pos);
            pos = content.size();
        } else {
            line = content.substr(pos, feed - pos);
            // Text mode: a carriage return right before a line feed belongs to the line end.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            pos = feed + 1;
        }
        bool hasMissing = false;
        // A blank line yields no value; any other line that is not a comment
        // yields at least one.
        if (parser.parse(line, lineNumber, hasMissing) && !parser.row.empty()) {
            table.appendRow(parser.row, hasMissing, lineNumber);
            parser.lineNotes.keepIn(table.notes());
            if (table.rowCount() == 1)
                reserveForRest(table, content.substr(pos), parser.row.size());
        }
    }
}

// Below this many bytes per thread a table is read on one.
constexpr std::size_t bytesPerChunk = std::size_t{1} << 18;

// The starts of `chunks` pieces of `content` that begin at line starts, and its end.
std::vector<std::size_t> chunkStarts(std::string_view content, std::size_t chunks) {
    std::vector<std::size_t> starts{0};
    for (std::size_t k = 1; k < chunks; ++k) {
        const std::size_t from = std::max(starts.back(), k * (content.size() / chunks));
        const std::size_t feed = content.find('\n', from);
        starts.push_back(feed == std::string_view::npos ? content.size() : feed + 1);
    }
    starts.push_back(content.size());
    return starts;
}

// Adds the notes of `piece`, which follows what `table` holds in the file,
// keeping only the first notes of each kind.
void appendNotes(ReadingNotes& notes, const ReadingNotes& piece) {
    // The piece's notes of a kind are the next ones of that kind in the file.
    std::uint64_t before[2] = {notes.counts[0], notes.counts[1]};
    for (const ValueNote& note : piece.shown) {
        if (before[static_cast<std::size_t>(note.kind)]++ < notesShownPerKind) {
            notes.shown.push_back(note);
        }
    }
    for (std::size_t k = 0; k < 2; ++k) notes.counts[k] += piece.counts[k];
}

}  // namespace

GenotypeTable parseGenotypeTable(std::string_view content, std::string fileName,
                                 std::int32_t missingValueCode, std::string commentMarker,
                                 unsigned threads) {
    const std::size_t chunks = std::min<std::size_t>(threads, content.size() / bytesPerChunk);
    if (chunks <= 1) {
        GenotypeTable table(std::move(fileName), std::move(commentMarker));
        parseLines(content, 1, missingValueCode, table);
        return table;
    }
    // Pieces of whole lines are read on the threads, each numbering its lines
    // from where the lines before it end; the first failure in the file is
    // the one reported, as if it had been read line by line.
    const std::vector<std::size_t> starts = chunkStarts(content, chunks);
    const auto piece = [&](std::size_t k) {
        return content.substr(starts[k], starts[k + 1] - starts[k]);
    };
    std::vector<std::uint64_t> lineFeeds(chunks);
    inParallel(chunks, threads, [&](std::size_t k) {
        const std::string_view text = piece(k);
        lineFeeds[k] = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    });
    std::vector<GenotypeTable> pieces;
    pieces.reserve(chunks);
    for (std::size_t k = 0; k < chunks; ++k) pieces.emplace_back(fileName, commentMarker);
    std::vector<std::exception_ptr> failures(chunks);
    inParallel(chunks, threads, [&](std::size_t k) {
        std::uint64_t firstLine = 1;
        for (std::size_t j = 0; j < k; ++j) firstLine += lineFeeds[j];
        try {
            parseLines(piece(k), firstLine, missingValueCode, pieces[k]);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    });
    for (std::size_t k = 0; k < chunks; ++k) {
        if (failures[k]) std::rethrow_exception(failures[k]);
    }
    GenotypeTable table(std::move(fileName), std::move(commentMarker));
    table.appendRows(pieces, threads);
    for (const GenotypeTable& piece : pieces) appendNotes(table.notes(), piece.notes());
    return table;
}

namespace {

// A file's bytes, in room that was not cleared first.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
    int openError = 0;
    bool notRegular = false;  // what was opened is no longer a regular file
    int readError = 0;        // the first failed read's errno
    std::string_view text() const { return {data.get(), size}; }
    // Room for more when full: twice as much, what was read kept.
    char* room() {
        if (size == capacity) {
            capacity = std::max<std::size_t>(2 * capacity, std::size_t{1} << 16);
            std::unique_ptr<char[]> larger(new char[capacity]);
            if (size > 0) std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
        }
        return data.get() + size;
    }
};

// Reads a whole file through one descriptor: the `hint` bytes it had when
// looked at in pieces on the threads, so the copies from the page cache run
// side by side, then whatever follows up to its end (the size is a hint only).
FileBytes readWholeFile(const std::string& fileName, std::size_t hint, unsigned threads) {
    FileBytes bytes;
    // Room past the hint, so that a file whose size says nothing (those of
    // /proc say 0, and some give their content only to a read from the start)
    // is read whole by the first read after it.
    bytes.capacity = hint + (std::size_t{1} << 16);
    bytes.data.reset(new char[bytes.capacity]);
#if defined(__unix__)
    // Opened without waiting and looked at again: a FIFO put in the file's
    // place since it was looked at would wait for a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        bytes.openError = errno;
        return bytes;
    }
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        bytes.openError = errno;
        return bytes;
    }
    if (!S_ISREG(opened.st_mode)) {
        bytes.notRegular = true;
        return bytes;
    }
    // Fewer bytes than asked for only at the end of the file.
    const auto readAt = [fd](char* into, std::size_t count, std::size_t at, int& failed) {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got =
                ::pread(fd, into + done, count - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failed = errno;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    };
    const std::size_t pieces =
        std::max<std::size_t>(1, std::min<std::size_t>(threads, hint / bytesPerChunk));
    const std::size_t share = hint / pieces;
    std::vector<std::size_t> got(pieces, 0);
    std::vector<int> failed(pieces, 0);
    inParallel(pieces, threads, [&](std::size_t k) {
        const std::size_t begin = k * share;
        const std::size_t count = k + 1 == pieces ? hint - begin : share;
        got[k] = readAt(bytes.data.get() + begin, count, begin, failed[k]);
    });
    // Up to the first piece the file ended in, should it have shrunk since.
    for (std::size_t k = 0; k < pieces; ++k) {
        if (bytes.readError == 0) bytes.readError = failed[k];
        bytes.size += got[k];
        if (got[k] < (k + 1 == pieces ? hint - k * share : share)) break;
    }
    while (bytes.readError == 0) {
        char* room = bytes.room();
        const std::size_t count =
            readAt(room, bytes.capacity - bytes.size, bytes.size, bytes.readError);
        if (count == 0) break;
        bytes.size += count;
    }
#else
    (void)threads;
    errno = 0;
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file) {
        bytes.openError = errno != 0 ? errno : EACCES;
        return bytes;
    }
    // Each read is tested, so a file that fails mid-read ends the loop.
    for (bool more = true; more;) {
        char* room = bytes.room();
        more = static_cast<bool>(
            file.read(room, static_cast<std::streamsize>(bytes.capacity - bytes.size)));
        bytes.size += static_cast<std::size_t>(file.gcount());
    }
    if (file.bad()) bytes.readError = EIO;
#endif
    return bytes;
}

}  // namespace

GenotypeTable readGenotypeTable(const std::string& fileName, std::int32_t missingValueCode,
                                std::string commentMarker, unsigned threads) {
    const auto cannotFind = [&fileName](const std::string& reason) {
        return FatalError("can not find " + fileName + " input file\n", fileName + ": " + reason,
                          fileName);
    };
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (error) throw cannotFind(error.message());
    if (!std::filesystem::is_regular_file(status)) throw cannotFind("not a regular file");

    const auto size = std::filesystem::file_size(fileName, error);
    const FileBytes content =
        readWholeFile(fileName, error ? 0 : static_cast<std::size_t>(size), threads);
    if (content.openError != 0) throw cannotFind(std::strerror(content.openError));
    if (content.notRegular) throw cannotFind("not a regular file");
    if (content.readError != 0) throw cannotFind(std::strerror(content.readError));
    return parseGenotypeTable(content.text(), fileName, missingValueCode, std::move(commentMarker),
                              threads);
}

namespace {

unsigned threadsOf(const RunParameters& parameters) {
    return parameters.threads == 0 ? availableCores() : parameters.threads;
}

}  // namespace

GenotypeTable parseGenotypeTable(std::string_view content, std::string fileName,
                                 const RunParameters& parameters) {
    return parseGenotypeTable(content, std::move(fileName), parameters.missingValueCode,
                              parameters.commentMarker, threadsOf(parameters));
}

GenotypeTable readGenotypeTable(const std::string& fileName, const RunParameters& parameters) {
    return readGenotypeTable(fileName, parameters.missingValueCode, parameters.commentMarker,
                             threadsOf(parameters));
}

}  // namespace parentmatch
