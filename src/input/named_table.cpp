// The strict reader of named genotype files: everything a spreadsheet export
// may hold is either read as the user meant it or named as a problem with its
// place and its fix. Problems are collected, so one run lists all of them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/shown_text.hpp"

namespace parentmatch {

namespace {

// Turns the bytes of one genotype file into a NamedTable, or throws one Error that carries the
// problems found. Bytes flow from parseNamedGenotypes through a Tokenizer, which cuts them into
// records, to readHeader, which gives the columns their kinds, and then row by row to readSize and
// parseSex. The stages share one Problems collector, and throwIfAny ends the run between stages
// wherever the next stage needs sound results from the last. The Tokenizer keeps a read position,
// so its calls depend on order: the sep= line first, then delimiter detection, then the header,
// then expectRows, then the rows.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Without the spaces, tabs and no-break spaces (U+00A0, or the byte 0xA0 of
// Windows-1252) a formatted sheet leaves around a number or a word, quoted or not.
std::string_view withoutBlanks(std::string_view text) {
    // Returns how many bytes to drop from the front, 0 to stop the loop below. The UTF-8 no-break
    // space is taken as two bytes at once; a lone 0xA0 at the front cannot begin a UTF-8
    // character, so there it is the Windows-1252 blank.
    const auto leadingBlank = [](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (isBlank(t[0])) return 1;
        if (t.starts_with("\xc2\xa0")) return 2;
        return t[0] == '\xa0' ? 1 : 0;
    };
    // The mirror image for the end of the text, where a lone 0xA0 is less clear: "à" in UTF-8 is
    // the bytes C3 A0, and cutting its last byte would break the letter. So the byte counts as a
    // blank after ASCII, or when it is the whole text.
    const auto trailingBlank = [](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (isBlank(t.back())) return 1;
        if (t.ends_with("\xc2\xa0")) return 2;
        // A lone 0xA0 after a byte of a UTF-8 sequence is part of a letter.
        const bool afterAscii = t.size() < 2 || static_cast<unsigned char>(t[t.size() - 2]) < 0x80;
        return t.back() == '\xa0' && afterAscii ? 1 : 0;
    };
    while (const std::size_t n = leadingBlank(text)) text.remove_prefix(n);
    while (const std::size_t n = trailingBlank(text)) text.remove_suffix(n);
    // The result points into the caller's text, so it must not outlive it; code that keeps the
    // value copies it into a string.
    return text;
}

// ASCII letters only and independent of the locale; the bytes of UTF-8 letters pass through
// unchanged, so "É" and "é" stay different.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowered(a[i]) != lowered(b[i])) return false;
    }
    return true;
}

std::string quoted(std::string_view text) { return '"' + withControlsEscaped(text) + '"'; }

// Long values are cut in messages, so one bad cell cannot flood the console.
std::string shownValue(std::string_view text) {
    constexpr std::size_t shownBytes = 60;
    // Up to 60 bytes the value is shown whole. Past that, text[60] exists, which the backward step
    // below relies on when it first looks at text[cut].
    if (text.size() <= shownBytes) return quoted(text);
    std::size_t cut = shownBytes;
    // Do not split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    // For a three-byte character that starts at byte 59, byte 60 is a continuation byte, so the
    // cut moves back to 59 and the whole character is left out.
    return quoted(text.substr(0, cut)) + "...";
}

struct Cell {
    std::string text;
    // Kept after the quotes are gone because it still matters: a quoted cell keeps its outer
    // blanks, and a row with a quoted empty cell is not taken for a blank spreadsheet row.
    bool quoted = false;
};

struct Record {
    // Holds at least one cell, since Tokenizer::next adds a cell before it looks for a line end;
    // code that reads cells[0] depends on that.
    std::vector<Cell> cells;
    std::uint64_t line = 0;  // where the record starts
};

// Every problem of one file, in the order found; the first locates the Error.
class Problems {
  public:
    explicit Problems(std::string file) : file_(std::move(file)) {}

    // A line of 0 means the problem concerns the file as a whole, and a column of 0 means no
    // single column. Both count from 1 otherwise. When a column name is given, the text shows the
    // name instead of the number, as in: file:12: column "Lm1_1": ..., while the number still goes
    // to the Error.
    void add(std::uint64_t line, std::uint64_t column, std::string_view columnName,
             std::string_view text) {
        // The place is taken from the first problem added, which is not always the lowest line:
        // the row number check, for one, runs after the rows and points back at the header.
        if (count_ == 0) {
            firstLine_ = line;
            firstColumn_ = column;
        }
        ++count_;
        // Problems past the limit are counted but no text is built for them, so a file with a
        // fault in each row costs little memory and the final message can still give the number
        // left out.
        if (count_ > maxListedProblems) return;
        std::string entry = file_;
        if (line != 0) {
            entry += ':';
            entry += std::to_string(line);
        }
        entry += ": ";
        if (!columnName.empty()) {
            entry += "column ";
            entry += shownValue(columnName);
            entry += ": ";
        } else if (column != 0) {
            entry += "column ";
            entry += std::to_string(column);
            entry += ": ";
        }
        entry += text;
        lines_.push_back(std::move(entry));
    }
    // Includes the problems past the listing limit. Callers compare it with 0 to learn whether a
    // later, more general complaint would still add something.
    std::size_t count() const { return count_; }

    // Does nothing when no problem was added, so it can stand after any stage. Once there is one
    // it does not return, and the code after a call may rely on what the stage has checked.
    void throwIfAny() const {
        if (count_ == 0) return;
        std::string message;
        for (const std::string& entry : lines_) {
            if (!message.empty()) message += '\n';
            message += entry;
        }
        if (count_ > maxListedProblems) {
            message += "\n";
            message += file_;
            message += ": ";
            message += std::to_string(count_ - maxListedProblems);
            message += " more problems not listed";
        }
        // The message may span several lines, one per listed problem, while file, line and column
        // are passed apart for callers that want the place without parsing the text.
        throw Error(message, file_, firstLine_, firstColumn_);
    }

  private:
    std::string file_;
    std::vector<std::string> lines_;
    std::size_t count_ = 0;
    std::uint64_t firstLine_ = 0;
    std::uint64_t firstColumn_ = 0;
};

// Splits the content into records, RFC 4180 style: a quoted cell may hold the
// delimiter, line breaks and doubled quotes. Lines starting with "#" and empty
// lines are skipped.
class Tokenizer {
  public:
    // Keeps a view of the content and a reference to the collector, so both must outlive the
    // tokenizer. The cells it returns are copies and do not depend on either.
    Tokenizer(std::string_view content, Problems& problems)
        : content_(content), problems_(problems) {}

    // The delimiter a first line "sep=X" names, as Excel writes and reads it
    // (with X repeated when a sheet padded the line to its width); the line is
    // passed over.
    std::optional<char> separatorLine() {
        // Works at the very start of the content and nowhere else. If comments or empty lines have
        // already been passed over, the position is no longer 0, and a later "sep=" line is read
        // as an ordinary record.
        if (pos_ != 0 || content_.size() < 5 || !equalsIgnoringCase(content_.substr(0, 4), "sep="))
            return std::nullopt;
        const char named = content_[4];
        // A bare "sep=" names nothing; without this test the line break itself would become the
        // delimiter.
        if (named == '\n' || named == '\r') return std::nullopt;
        std::size_t end = 5;
        while (end < content_.size() && content_[end] == named) ++end;
        // "sep=;;;" is accepted as a padded line, but "sep=;x" is not. The position has not moved
        // yet, so such a line is still there to be read as the header.
        if (end < content_.size() && content_[end] != '\n' && content_[end] != '\r')
            return std::nullopt;
        pos_ = end;
        if (pos_ < content_.size()) skipLineEnd();
        return named;
    }

    // The delimiter the header uses most outside quotes; none when it uses
    // none, or two equally often.
    std::optional<char> detectDelimiter() {
        // Moves to the header row but not into it: the scan below uses its own index, so the
        // header can still be read by next afterwards.
        skipSkippableLines();
        std::array<std::size_t, 3> counts{};
        constexpr std::array<char, 3> candidates = {',', ';', '\t'};
        bool inQuotes = false;
        for (std::size_t i = pos_; i < content_.size(); ++i) {
            const char c = content_[i];
            // A doubled quote inside a quoted cell flips the state twice and so leaves it as it
            // was. The state also keeps a line break inside a quoted name from ending the scan.
            if (c == '"') inQuotes = !inQuotes;
            if (inQuotes) continue;
            if (c == '\n' || c == '\r') break;
            // For the header id;Lm1_1;Lm1_2;"weight, g" the counts are 0 commas, 3 semicolons and
            // 0 tabs, because the comma stands inside quotes, so the semicolon wins.
            for (std::size_t k = 0; k < candidates.size(); ++k) counts[k] += c == candidates[k];
        }
        const auto most = std::max_element(counts.begin(), counts.end());
        // A tie such as two commas and two semicolons gives no answer, since a guess would split
        // the header at the wrong places and lead to misleading messages about its columns.
        if (*most == 0 || std::count(counts.begin(), counts.end(), *most) > 1) return std::nullopt;
        return candidates[static_cast<std::size_t>(most - counts.begin())];
    }

    // From here on, comment lines with this many cells are recorded.
    void expectRows(char delimiter, std::size_t cells) {
        // Call it right after the header has been read and before atEnd, line or next. Comments
        // below the header are passed over by those calls, not by the read of the header, so
        // calling it later would miss them. Comments above the header are never recorded, as the
        // cell count is still 0 then.
        rowDelimiter_ = delimiter;
        rowCells_ = cells;
    }

    struct RowLikeComment {
        std::uint64_t line = 0;
        std::string firstCell;
    };
    const std::vector<RowLikeComment>& rowLikeComments() const { return rowLikeComments_; }

    // The rest of the file went into one cell, so it tells nothing more.
    bool unclosedQuote() const { return unclosedQuote_; }

    // Skips ahead first, so it gives the line on which the next record starts and not the line of
    // the last one. For a file whose header follows "sep=;" and one comment line, that is 3.
    std::uint64_t line() {
        skipSkippableLines();
        return line_;
    }

    // Comments and empty lines at the end of the file do not count as content, so a false result
    // means that next has a record to read.
    bool atEnd() {
        skipSkippableLines();
        return pos_ >= content_.size();
    }

    // Call it after atEnd has returned false; at the end of the content it would give a record
    // with one empty cell. A delimiter just before the line end opens one more, empty cell, so
    // "A1,152," has three cells.
    Record next(char delimiter) {
        skipSkippableLines();
        Record record;
        record.line = line_;
        while (true) {
            Cell cell;
            // Remembered because the blanks are passed over only to look for a quote. An unquoted
            // cell is read again from here, and finished trims it. With a tab file the extra test
            // against the delimiter keeps an empty cell from being swallowed as a blank.
            const std::size_t start = pos_;
            // Blanks before an opening quote do not make the cell unquoted.
            while (pos_ < content_.size() && isBlank(content_[pos_]) && content_[pos_] != delimiter)
                ++pos_;
            if (pos_ < content_.size() && content_[pos_] == '"') {
                readQuoted(cell, record.line, record.cells.size() + 1, delimiter);
            } else {
                std::size_t end = start;
                while (end < content_.size() && content_[end] != delimiter &&
                       content_[end] != '\n' && content_[end] != '\r')
                    ++end;
                cell.text.assign(content_.substr(start, end - start));
                pos_ = end;
            }
            record.cells.push_back(finished(std::move(cell)));
            // The end must be tested before the character is looked at, since the last line may
            // have no line break.
            if (pos_ >= content_.size()) break;
            // Both ways of reading a cell stop at a delimiter, a line end or the end of the
            // content, so what is left here is a line end.
            if (content_[pos_] != delimiter) {
                skipLineEnd();
                break;
            }
            ++pos_;
        }
        return record;
    }

  private:
    // Trims spaces and tabs around unquoted cells and leaves quoted ones as written. No-break
    // spaces stay in both; sizes, the sex and header names are handled with withoutBlanks where
    // they are read.
    static Cell finished(Cell cell) {
        if (!cell.quoted) {
            const auto first = cell.text.find_first_not_of(" \t");
            if (first == std::string::npos) {
                cell.text.clear();
            } else {
                cell.text.erase(0, first);
                // Some character other than a blank was found above, so the search from the end
                // succeeds too and the sum is a valid position.
                cell.text.erase(cell.text.find_last_not_of(" \t") + 1);
            }
        }
        return cell;
    }

    void skipLineEnd() {
        // Takes \r\n, \n and a lone \r as one line end each, so line numbers agree for files from
        // different systems. The position must be on a line end character, which the callers
        // check.
        if (content_[pos_] == '\r' && pos_ + 1 < content_.size() && content_[pos_ + 1] == '\n') {
            ++pos_;
        }
        ++pos_;
        ++line_;
    }

    // Runs before each look at the next record and may be called again freely, because a second
    // call finds nothing left to skip. That is also why a comment that looks like a row is
    // recorded once. A line of blanks is not skipped here; it becomes a record with one empty
    // cell, which the row loop drops.
    void skipSkippableLines() {
        while (pos_ < content_.size()) {
            const char c = content_[pos_];
            // The # counts in the first position of a line only. A quoted cell such as "#12"
            // starts with the quote, so its row is read as data.
            if (c == '#') {
                const std::size_t start = pos_;
                std::size_t cells = 1;
                std::size_t firstEnd = std::string_view::npos;
                bool inQuotes = false;
                while (pos_ < content_.size() && content_[pos_] != '\n' && content_[pos_] != '\r') {
                    if (content_[pos_] == '"') inQuotes = !inQuotes;
                    if (!inQuotes && rowDelimiter_ != 0 && content_[pos_] == rowDelimiter_) {
                        if (cells == 1) firstEnd = pos_;
                        ++cells;
                    }
                    ++pos_;
                }
                // With a header of three cells, the line #A1;152;154 is recorded with the first
                // cell #A1. At least two cells are required, so firstEnd has been set by the time
                // it is used here.
                if (rowCells_ > 1 && cells == rowCells_) {
                    rowLikeComments_.push_back(
                        {line_, std::string(content_.substr(start, firstEnd - start))});
                }
                if (pos_ < content_.size()) skipLineEnd();
            } else if (c == '\n' || c == '\r') {
                skipLineEnd();
            } else {
                return;
            }
        }
    }

    // From the opening quote to the delimiter or line end after the closing one.
    void readQuoted(Cell& cell, std::uint64_t recordLine, std::size_t column, char delimiter) {
        cell.quoted = true;
        // A quoted cell may begin some lines below the start of its record, so the unclosed quote
        // is reported where it was opened, which is where the user has to look.
        const std::uint64_t openedOn = line_;
        ++pos_;
        while (true) {
            if (pos_ >= content_.size()) {
                problems_.add(openedOn, column, {},
                              "a quoted cell is never closed; end it with a double quote (\")");
                // The position is at the end of the content now, so next still returns a record.
                // The flag tells the row loop to drop it, as it would otherwise add a wrong cell
                // count to the messages.
                unclosedQuote_ = true;
                return;
            }
            const char c = content_[pos_];
            if (c == '"') {
                // The pair must be tested before a single quote is taken as the end: "a""b" gives
                // a"b, where otherwise the cell would end after the a.
                if (pos_ + 1 < content_.size() && content_[pos_ + 1] == '"') {
                    cell.text += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            // Line breaks inside a quoted cell are kept in its text and still counted, or later
            // messages would give lines that are too low. In \r\n the \n counts and the \r does
            // not, so the pair is one line.
            if (c == '\n') ++line_;
            if (c == '\r' && !(pos_ + 1 < content_.size() && content_[pos_ + 1] == '\n')) ++line_;
            cell.text += c;
            ++pos_;
        }
        std::size_t after = pos_;
        while (after < content_.size() && isBlank(content_[after]) && content_[after] != delimiter)
            ++after;
        if (after < content_.size() && content_[after] != delimiter && content_[after] != '\n' &&
            content_[after] != '\r') {
            problems_.add(recordLine, column, {},
                          "text after the closing quote of a quoted cell; inside quotes write a "
                          "double quote as two (\"\")");
            // The stray text is dropped up to the next delimiter or line end, so the cells that
            // follow keep their column numbers and can still be checked in the same run.
            while (after < content_.size() && content_[after] != delimiter &&
                   content_[after] != '\n' && content_[after] != '\r')
                ++after;
        }
        pos_ = after;
    }

    std::string_view content_;
    Problems& problems_;
    // With 0 no delimiter is known yet and comments are not split into cells.
    char rowDelimiter_ = 0;
    std::size_t rowCells_ = 0;
    std::vector<RowLikeComment> rowLikeComments_;
    bool unclosedQuote_ = false;
    // Between records this is the start of a line, and line_ is the number of that line. The two
    // have to move together: code that passes a line end must also count it.
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
};

enum class ColumnKind : std::uint8_t { Identifier, Sex, FirstAllele, SecondAllele, Ignored };

struct Column {
    // Ignored is the default, so a column that readHeader does not claim is left out of the table
    // without further handling.
    ColumnKind kind = ColumnKind::Ignored;
    std::size_t locus = 0;  // for the allele columns
};

struct Layout {
    std::vector<Column> columns;
    std::vector<std::string> locusNames;
    std::vector<std::size_t> locusColumns;  // 1-based, the first of each pair
    // Counted from 0, unlike locusColumns. It is also set for an offspring file, where the column
    // itself is ignored, so its presence alone does not mean that sexes are read.
    std::optional<std::size_t> sexColumn;
};

// The locus two adjacent header cells name, if they are a pair.
std::optional<std::string> pairedLocus(std::string_view first, std::string_view second) {
    if (first.empty()) return std::nullopt;
    // Covers the style in which both columns carry the bare locus name, as in Lm1,Lm1. It comes
    // first because the checks below need two names that differ in their last character.
    if (first == second) return std::string(first);
    if (first.size() != second.size() || first.size() < 2) return std::nullopt;
    const std::string_view base = first.substr(0, first.size() - 1);
    if (second.substr(0, second.size() - 1) != base) return std::nullopt;
    const char a = first.back();
    const char b = second.back();
    // Lm1_1 and Lm1_2 share the base Lm1_, from which the separator is cut to give Lm1. The
    // separator is required with digits, since Lm11 and Lm12 may well be two different loci.
    if (base.size() >= 2 && (base.back() == '_' || base.back() == '.') && a == '1' && b == '2') {
        return std::string(base.substr(0, base.size() - 1));
    }
    // The order matters: a before b, in the same case. Lm1b,Lm1a gives nothing here, and
    // readHeader calls this again with the names swapped to tell a wrong order from no pair.
    if ((a == 'a' && b == 'b') || (a == 'A' && b == 'B')) return std::string(base);
    return std::nullopt;
}

// A header cell that reads as one allele column of a locus, so that it must
// not be dropped as an unknown column.
bool looksLikeAlleleColumn(std::string_view name) {
    // Needs at least one character before the separator and the digit. The endings a and b are not
    // tested, since ordinary column names such as "area" end that way too.
    if (name.size() < 3) return false;
    const char separator = name[name.size() - 2];
    const char copy = name.back();
    return (separator == '_' || separator == '.') && (copy == '1' || copy == '2');
}

// Walks the header from the second column on and takes one or two cells per step. Faults go to
// problems and ignored columns to notes, and the layout returned after a fault may be incomplete,
// so the caller must call throwIfAny before it uses it.
Layout readHeader(const Record& header, NamedRole role, Problems& problems,
                  std::vector<std::string>& notes, const std::string& fileName) {
    Layout layout;
    const auto& cells = header.cells;
    layout.columns.resize(cells.size());
    // The first column is the identifier whatever its name says, so the loop below starts at 1.
    layout.columns[0].kind = ColumnKind::Identifier;
    std::unordered_map<std::string, std::size_t> locusColumn;
    bool blankedSex = false;
    const auto trimmedName = [&](std::size_t c) {
        // Gives an empty name for the identifier and past either end, which pairedLocus never
        // pairs with anything. The checks of both neighbours below therefore need no bounds of
        // their own.
        return c >= 1 && c < cells.size() ? withoutBlanks(cells[c].text) : std::string_view();
    };
    for (std::size_t c = 1; c < cells.size(); ++c) {
        const std::string& name = cells[c].text;
        // Quoted or no-break blanks around a name would drop its column; a pair
        // whose names keep the blanks alike is read as it stands.
        const bool pairAsWritten = c + 1 < cells.size() && pairedLocus(name, cells[c + 1].text);
        if (const std::string_view trimmed = trimmedName(c); trimmed != name && !pairAsWritten) {
            const bool sex = equalsIgnoringCase(trimmed, "sex");
            if (sex || looksLikeAlleleColumn(trimmed) || pairedLocus(trimmed, trimmedName(c + 1)) ||
                pairedLocus(trimmedName(c - 1), trimmed)) {
                problems.add(header.line, c + 1, name,
                             std::string("the column name has blanks around it; remove them, so "
                                         "that it is read as ") +
                                 (sex ? "sex" : "an allele column"));
                // Remembered so that the check at the end does not also say that the sex column is
                // missing, when it is there under a name with blanks.
                blankedSex = blankedSex || sex;
                // A partner without blanks has been told about with it.
                if (c + 1 < cells.size() && trimmedName(c + 1) == cells[c + 1].text &&
                    pairedLocus(trimmed, trimmedName(c + 1)))
                    ++c;
                continue;
            }
        }
        if (equalsIgnoringCase(name, "sex")) {
            if (layout.sexColumn) {
                problems.add(header.line, c + 1, name,
                             "a second sex column (the first is column " +
                                 std::to_string(*layout.sexColumn + 1) + "); keep only one");
            } else if (role == NamedRole::Parents) {
                layout.sexColumn = c;
                layout.columns[c].kind = ColumnKind::Sex;
            } else {
                notes.push_back(fileName + ": column " + quoted(name) +
                                " is ignored (the sex of offspring is not used)");
                layout.columns[c].kind = ColumnKind::Ignored;
                // Set for offspring as well, though the kind stays Ignored, so that a second sex
                // column is reported for both roles.
                layout.sexColumn = c;
            }
            continue;
        }
        if (c + 1 < cells.size()) {
            // A pair is looked for before a lone name is judged, because Lm1_1 is a valid start of
            // a pair but a fault when it stands alone.
            if (auto locus = pairedLocus(name, cells[c + 1].text)) {
                if (hasControlCharacter(*locus)) {
                    problems.add(header.line, c + 1, name,
                                 "the locus name holds a line break, tab or other control "
                                 "character; remove it");
                } else if (const auto seen = locusColumn.find(*locus); seen != locusColumn.end()) {
                    // The map holds the position of the first column counted from 0, so +1 and +2
                    // are the two column numbers as a user counts them.
                    problems.add(header.line, c + 1, name,
                                 "locus " + quoted(*locus) + " is also in columns " +
                                     std::to_string(seen->second + 1) + " and " +
                                     std::to_string(seen->second + 2) +
                                     "; give each locus one pair of columns");
                } else {
                    locusColumn.emplace(*locus, c);
                    const std::size_t index = layout.locusNames.size();
                    layout.locusNames.push_back(std::move(*locus));
                    layout.locusColumns.push_back(c + 1);
                    // Both columns get the index of the same locus, so the rows can be filled
                    // without looking at names again. Indexes follow the order of the loci in the
                    // header.
                    layout.columns[c] = {ColumnKind::FirstAllele, index};
                    layout.columns[c + 1] = {ColumnKind::SecondAllele, index};
                }
                // Together with the step of the loop this passes both columns, also after a fault.
                // The second one would otherwise be reported again as an allele column without a
                // partner.
                ++c;
                continue;
            }
            if (auto locus = pairedLocus(cells[c + 1].text, name)) {
                problems.add(header.line, c + 1, name,
                             "the two allele columns of locus " + quoted(*locus) +
                                 " are in the wrong order; put " +
                                 withControlsEscaped(cells[c + 1].text) + " before " +
                                 withControlsEscaped(name));
                ++c;
                continue;
            }
        }
        if (name.empty()) {
            notes.push_back(fileName + ": column " + std::to_string(c + 1) +
                            " has no name and is ignored");
        } else if (looksLikeAlleleColumn(name)) {
            problems.add(header.line, c + 1, name,
                         "one allele column of a locus without its partner; put the two columns "
                         "of a locus side by side, named like Lm1_1,Lm1_2");
        } else {
            notes.push_back(fileName + ": column " + quoted(name) +
                            " is ignored (not the identifier, sex or an allele column)");
        }
    }
    // Without loci the row is likely no header at all (a title, locus names
    // over the columns), so the layout is told, not the missing sex column.
    if (layout.locusNames.empty() && problems.count() == 0) {
        problems.add(header.line, 0, {},
                     std::string("no locus columns found; the header row names the identifier, ") +
                         (role == NamedRole::Parents ? "sex, " : "") +
                         "then the two columns of each locus like Lm1_1,Lm1_2 (also Lm1a,Lm1b, "
                         "Lm1.1,Lm1.2 or Lm1,Lm1); the first row that is no # comment is the "
                         "header, and it is the only one: no title row, and no row of locus "
                         "names above it");
    } else if (role == NamedRole::Parents && !layout.sexColumn && !blankedSex) {
        // Left out when loci are missing or a sex name had blanks, since the message above it or
        // the one about the blanks already names the cause.
        problems.add(header.line, 0, {},
                     "no column named sex; add one with F (dam), M (sire) or U (either) for "
                     "every parent");
    }
    return layout;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits written with a thousands separator, as a formatted sheet saves them:
// 1 523, 1'523, 1.523,5, and, with the thousands separator of the file's
// locale, 1,523 in a comma or tab file or 1.523 in a semicolon file (which
// may also be 1.523 bp). The other mark is the locale's decimal one.
enum class Grouping : std::uint8_t { None, Ambiguous, Certain };

// Looks for one to three digits followed by groups of exactly three, all with the same separator.
// Certain and Ambiguous make readSize refuse the cell; None lets it go on and read the text as a
// plain or decimal number.
Grouping digitGrouping(std::string_view text, char delimiter) {
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    // A leading 0 rules out grouping: 0.152 is a decimal. The limit of three digits also keeps the
    // conversion below within range.
    if (i == 0 || i > 3 || text[0] == '0') return Grouping::None;
    std::int64_t grouped = std::stoll(std::string(text.substr(0, i)));
    std::size_t groups = 0;
    char separator = 0;
    while (i < text.size()) {
        std::size_t width = 1;
        if (text.substr(i).starts_with("\xc2\xa0")) width = 2;
        const char c = text[i];
        const bool groupSeparator =
            c == ',' || c == '.' || c == ' ' || c == '\'' || c == '\xa0' || width == 2;
        // A different mark ends the groups instead of failing at once, because it may be the
        // decimal mark, as the comma in 1.523,5.
        if (!groupSeparator || (separator != 0 && c != separator)) break;
        const std::size_t start = i + width;
        if (start + 3 > text.size() || !isDigit(text[start]) || !isDigit(text[start + 1]) ||
            !isDigit(text[start + 2]) || (start + 3 < text.size() && isDigit(text[start + 3])))
            break;
        separator = c;
        ++groups;
        // Stops growing once the value is past the limit, so a long run of groups cannot overflow,
        // and the value stays too large for the test below.
        if (grouped <= largestNamedSize)
            grouped = grouped * 1000 + std::stoll(std::string(text.substr(start, 3)));
        i = start + 3;
    }
    // 152.375 is no 152375 bp, nor "150 152" a size: both are too large.
    if (groups == 0 || grouped > largestNamedSize) return Grouping::None;
    if (i < text.size()) {
        // Only a decimal part, with the other separator, may follow the groups.
        const char decimal = text[i];
        // In 1.523,5 the comma differs from the group separator and a digit follows, so the
        // reading is Certain. In 1.523.5 the point comes back with a single digit, so this is no
        // grouping.
        if ((decimal != ',' && decimal != '.') || decimal == separator || i + 1 == text.size())
            return Grouping::None;
        for (std::size_t j = i + 1; j < text.size(); ++j) {
            if (!isDigit(text[j])) return Grouping::None;
        }
        return Grouping::Certain;
    }
    const char localeSeparator = delimiter == ';' ? '.' : ',';
    // One group with a comma or point can be read in two ways. In a semicolon file 1.523 is
    // Ambiguous, while 1,523 is None there, as the comma is that locale's decimal mark. Two
    // groups, or a space or apostrophe, leave no such doubt and are Certain.
    if (groups == 1 && (separator == ',' || separator == '.')) {
        return separator == localeSeparator ? Grouping::Ambiguous : Grouping::None;
    }
    return Grouping::Certain;
}

// A number such as 1.52E+02, as a narrow or Scientific column saves it.
bool inScientificNotation(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == 0) return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    // Without an exponent this is an ordinary number and is left to the other checks. The mark
    // before it may be a point or a comma, so 1,52E+02 is found as well, and so is 2e2.
    if (i == text.size() || (text[i] != 'E' && text[i] != 'e')) return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return false;
    }
    return true;
}

struct SizeReading {
    // Starts as missing, so a return without further changes means a missing allele. The value
    // counts only when problem is empty.
    std::int32_t value = missingAllele;
    bool rounded = false;
    std::string problem;  // empty when the cell was read
};

// How to write a missing allele with the codes in use: the defaults' words
// where NA and the empty cell are among them.
std::string missingAdvice(const std::vector<std::string>& codes) {
    const auto has = [&](const char* code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    if (has("NA") && has("")) return "write missing alleles as NA or leave the cell empty";
    if (codes.empty()) return "give every allele its size, as --missing lists no missing code";
    // With the single code -9 the result is: write missing alleles as -9, the code of --missing.
    std::string advice = "write missing alleles as ";
    for (std::size_t k = 0; k < codes.size(); ++k) {
        if (k > 0) advice += " or ";
        advice += codes[k].empty() ? "an empty cell" : codes[k];
    }
    return advice + (codes.size() == 1 ? ", the code of --missing" : ", the codes of --missing");
}

// A cell of an allele column: a missing code, or a whole or decimal number of
// base pairs.
SizeReading readSize(const Cell& cell, char delimiter, const NamedInputOptions& options) {
    SizeReading reading;
    const std::string text(withoutBlanks(cell.text));
    // Compared before any number is read, so a code that looks like a number, such as 0 or -9,
    // counts as missing and not as a bad size. The comparison is exact, including upper and lower
    // case.
    if (std::find(options.missingCodes.begin(), options.missingCodes.end(), text) !=
        options.missingCodes.end()) {
        return reading;
    }
    if (text.empty()) {
        reading.problem =
            "the cell is empty; write a size, or one of the missing codes of --missing";
        return reading;
    }
    // Must come before the plain reading of digits, which would stop at the E and call the cell
    // text, a message that does not lead the user to the cell format.
    if (inScientificNotation(text)) {
        reading.problem = shownValue(cell.text) +
                          ": a size in scientific notation, which can have lost digits; format "
                          "the allele columns as Number and save again";
        return reading;
    }
    if (const Grouping grouping = digitGrouping(text, delimiter); grouping == Grouping::Certain) {
        reading.problem = shownValue(cell.text) +
                          ": a size with a thousands separator; write sizes without one (format "
                          "the allele columns as Number without the 1000 separator)";
        return reading;
    } else if (grouping == Grouping::Ambiguous) {
        // An Ambiguous text ends in one separator of one byte and three digits, so these cuts are
        // exact: 1.523 gives 1 and 523, and the message offers 1523 or 1.523.
        const std::string lead = text.substr(0, text.size() - 4);
        const std::string last = text.substr(text.size() - 3);
        reading.problem = shownValue(cell.text) + ": " + lead + last +
                          " with a thousands separator, or " + lead + '.' + last +
                          " bp? write sizes without thousands separators, and decimals with at "
                          "most two digits";
        return reading;
    }
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') ++i;
    std::int64_t whole = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // Stops growing once past the limit, so a cell with a hundred digits cannot overflow and
        // still fails the size test below.
        if (whole <= largestNamedSize) whole = whole * 10 + (text[i] - '0');
    }
    bool roundUp = false;
    bool hasFraction = false;
    if (digits > 0 && i + 1 < text.size() && (text[i] == '.' || text[i] == ',')) {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        // The mark counts as a decimal one only if digits fill the rest of the cell. In "152.5 bp"
        // the index stays on the point, and the test below reports the cell as text.
        if (j == text.size()) {
            hasFraction = true;
            // The first decimal digit decides: 152.5 and 152.75 become 153, and 152.49 becomes
            // 152.
            roundUp = text[i + 1] >= '5';
            i = j;
        }
    }
    if (digits == 0 || i != text.size()) {
        reading.problem = shownValue(cell.text) +
                          ": sizes are base pairs such as 152; this cell holds text (" +
                          missingAdvice(options.missingCodes) + ")";
        return reading;
    }
    // Comes after the test for text, so "-5" is told that sizes are positive, while a lone "-" is
    // reported as text.
    if (text[0] == '-') {
        reading.problem = shownValue(cell.text) + ": sizes are positive base pairs such as 152; " +
                          missingAdvice(options.missingCodes);
        return reading;
    }
    // Rounding comes before the range tests, so 0.6 becomes 1 and is accepted, while 0.4 becomes 0
    // and is refused.
    const std::int64_t value = whole + (roundUp ? 1 : 0);
    if (value > largestNamedSize) {
        reading.problem = shownValue(cell.text) + ": larger than " +
                          std::to_string(largestNamedSize) +
                          " bp, so not an allele size; check that the column holds sizes";
        return reading;
    }
    if (value == 0) {
        reading.problem = shownValue(cell.text) +
                          ": a size of 0 bp; write missing alleles as NA or leave the cell empty";
        return reading;
    }
    reading.value = static_cast<std::int32_t>(value);
    // Set for a cell with a decimal part, whichever way it was rounded; the caller adds these up
    // for the table.
    reading.rounded = hasFraction;
    return reading;
}

// R's write.csv and pandas' to_csv write the row numbers as a first column
// without a name ("" or, read back and written again, "Unnamed: 0").
bool holdsRowNumbers(std::string_view header, const std::vector<std::string>& names) {
    // A named first column is never questioned: animals called 1, 2, 3 under "id" are accepted.
    if (!header.empty() && header != "Unnamed: 0") return false;
    if (names.empty() || (names[0] != "0" && names[0] != "1")) return false;
    const std::size_t first = names[0] == "1" ? 1 : 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The names must run on without a gap from 0 or 1, as in 1, 2, 3. Rows refused for their
        // cell count are not among the names, so after such a row the numbers may no longer match.
        if (names[i] != std::to_string(first + i)) return false;
    }
    return true;
}

std::string_view withoutByteOrderMark(std::string_view content) {
    constexpr std::string_view utf8Mark = "\xef\xbb\xbf";
    // Taken off before anything is matched, as the mark would otherwise hide a "sep=" at the start
    // and become part of the first column name.
    if (content.starts_with(utf8Mark)) content.remove_prefix(utf8Mark.size());
    return content;
}

// Files that are no delimited text at all get one clear word.
std::optional<std::string> wrongKindOfFile(std::string_view content) {
    if (content.starts_with("PK\x03\x04")) {
        return "this is a spreadsheet workbook (such as .xlsx), not delimited text; save the "
               "sheet as CSV (comma-separated values)";
    }
    // Tested before the NUL bytes, because plain letters in UTF-16 hold NUL bytes too and would
    // get the less helpful message below.
    if (content.starts_with("\xff\xfe") || content.starts_with("\xfe\xff")) {
        return "this text is in UTF-16; save it as UTF-8 CSV";
    }
    if (content.find('\0') != std::string_view::npos) {
        return "the file holds NUL bytes, so it is no text file; save the sheet as CSV";
    }
    return std::nullopt;
}

std::string delimiterName(char delimiter, bool plural) {
    // Knows the three supported delimiters, and anything else would be called a tab. The caller
    // has refused other characters by then.
    std::string name = delimiter == ',' ? "comma" : delimiter == ';' ? "semicolon" : "tab";
    return plural ? name + 's' : "the " + name;
}

std::string_view roleWord(NamedRole role) {
    return role == NamedRole::Parents ? "parent" : "offspring";
}

}  // namespace

// The text must match a word as a whole, in any case, so blanks have to be removed first. An
// unknown word or an empty text gives no value, which is not the same as Sex::Unknown, the answer
// for an animal that may be either.
std::optional<Sex> parseSex(std::string_view text) {
    struct Word {
        std::string_view text;
        Sex sex;
    };
    constexpr Word words[] = {
        {"f", Sex::Female},  {"female", Sex::Female},   {"dam", Sex::Female},
        {"m", Sex::Male},    {"male", Sex::Male},       {"sire", Sex::Male},
        {"u", Sex::Unknown}, {"unknown", Sex::Unknown}, {"hermaphrodite", Sex::Unknown},
    };
    for (const Word& word : words) {
        if (equalsIgnoringCase(text, word.text)) return word.sex;
    }
    return std::nullopt;
}

NamedTable parseNamedGenotypes(std::string_view content, std::string fileName, NamedRole role,
                               const NamedInputOptions& options) {
    // Copies the name, since it is still needed for notes and is moved into the table at the end.
    Problems problems(fileName);
    if (const auto wrong = wrongKindOfFile(content)) {
        problems.add(0, 0, {}, *wrong);
        problems.throwIfAny();
    }
    Tokenizer tokens(withoutByteOrderMark(content), problems);
    // On a file that starts with content this leaves the position at 0, so the test for the sep=
    // line below still works.
    if (tokens.atEnd()) {
        problems.add(0, 0, {},
                     "the file is empty; it needs a header row naming the columns, then one row "
                     "per animal");
        problems.throwIfAny();
    }
    const std::optional<char> named = tokens.separatorLine();
    const std::optional<char> delimiter = tokens.detectDelimiter();
    // Checked before a missing delimiter: a file with "sep=|" often has no comma, semicolon or tab
    // in its header, and the named character is then the better explanation.
    if (named && *named != ',' && *named != ';' && *named != '\t') {
        problems.add(1, 0, {},
                     "the first line " + quoted(std::string("sep=") + *named) +
                         " names a delimiter this program does not read; save the sheet with "
                         "commas, semicolons or tabs");
        problems.throwIfAny();
    }
    if (named && delimiter && *named != *delimiter) {
        problems.add(1, 0, {},
                     "the first line " + quoted(std::string("sep=") + *named) + " names " +
                         delimiterName(*named, false) +
                         " as the delimiter, but the header row "
                         "on line " +
                         std::to_string(tokens.line()) + " uses " +
                         delimiterName(*delimiter, true) +
                         "; delete the first line, or make it "
                         "sep=" +
                         *delimiter);
        problems.throwIfAny();
    }
    // The throw below makes it certain that delimiter holds a value in the rest of the function.
    if (!delimiter) {
        problems.add(tokens.line(), 0, {},
                     "cannot tell the delimiter from the header row; separate its cells with "
                     "commas, semicolons or tabs (one kind)");
        problems.throwIfAny();
    }
    Record header = tokens.next(*delimiter);
    // Some exports quote the first cell with the byte order mark inside.
    header.cells[0].text = std::string(withoutByteOrderMark(header.cells[0].text));
    // Stops before the header is interpreted if a quote in it was faulty, as an unclosed quote
    // would have put the rest of the file into one column name.
    problems.throwIfAny();
    std::vector<std::string> notes;
    const Layout layout = readHeader(header, role, problems, notes, fileName);
    // Past this point the layout has at least one locus, because readHeader reports a header
    // without any. The second header check below reads locusColumns[0] on that ground.
    problems.throwIfAny();

    tokens.expectRows(*delimiter, header.cells.size());

    const std::size_t locusCount = layout.locusNames.size();
    // One flat list with two values per locus, animal after animal. It grows in step with names,
    // sexes and lines, so the same index means the same animal in all of them.
    std::vector<std::int32_t> alleles;
    std::vector<std::string> names;
    std::vector<Sex> sexes;
    std::vector<std::uint64_t> lines;
    std::unordered_map<std::string, std::uint64_t> lineOfName;
    std::size_t rounded = 0;
    // Refers into header, which therefore must stay unchanged until the end of the function.
    const std::string& idColumn = header.cells[0].text;
    while (!tokens.atEnd()) {
        const Record record = tokens.next(*delimiter);
        if (tokens.unclosedQuote()) break;
        const auto& cells = record.cells;
        // Blanks in unquoted cells were trimmed by the tokenizer, so a row such as " ; ;" counts
        // as empty. A quoted empty cell shows that something was written and keeps the row.
        const bool allEmpty = std::all_of(cells.begin(), cells.end(), [](const Cell& cell) {
            return cell.text.empty() && !cell.quoted;
        });
        if (allEmpty) continue;  // a blank spreadsheet row
        if (cells.size() != header.cells.size()) {
            // The first column the row misses, or the first it has too many.
            const std::size_t column = std::min(cells.size(), header.cells.size());
            problems.add(record.line, column + 1,
                         column < header.cells.size() ? header.cells[column].text : "",
                         "the row has " + std::to_string(cells.size()) + " cells, the header " +
                             std::to_string(header.cells.size()) +
                             "; check for a missing or extra delimiter, and quote cells that "
                             "hold one");
            // The row is not read further, as with a shifted cell the sizes would be matched with
            // the wrong loci and give a string of false messages.
            continue;
        }
        // Tested on the first row with the right cell count, and only while nothing has gone
        // wrong.
        if (names.empty() && problems.count() == 0) {
            // Words in every allele column of the first row: a second header row.
            const auto isWord = [&](std::size_t c) {
                const ColumnKind kind = layout.columns[c].kind;
                if (kind != ColumnKind::FirstAllele && kind != ColumnKind::SecondAllele)
                    return true;
                const char first = cells[c].text.empty() ? '\0' : lowered(cells[c].text[0]);
                // A missing code such as NA starts with a letter but is no word here, so a first
                // animal without any genotype is not mistaken for a header.
                return first >= 'a' && first <= 'z' &&
                       std::find(options.missingCodes.begin(), options.missingCodes.end(),
                                 cells[c].text) == options.missingCodes.end();
            };
            bool allWords = true;
            for (std::size_t c = 1; c < cells.size() && allWords; ++c) allWords = isWord(c);
            if (allWords) {
                problems.add(record.line, 0, {},
                             "this row reads as a second header row (" + shownValue(cells[0].text) +
                                 ", ..., " + shownValue(cells[layout.locusColumns[0] - 1].text) +
                                 ", ...); the file has one header row: delete this row, or "
                                 "merge its names into the header");
                continue;
            }
        }
        const std::string& name = cells[0].text;
        if (name.empty()) {
            // A bad identifier does not end the row: its sex and sizes are still checked, so one
            // run shows their problems too.
            problems.add(record.line, 1, idColumn,
                         "the identifier is empty; give every animal a name in the first "
                         "column");
        } else if (name.size() > maxNameBytes) {
            problems.add(record.line, 1, idColumn,
                         shownValue(name) + ": the identifier is " + std::to_string(name.size()) +
                             " bytes long; shorten it to at most " + std::to_string(maxNameBytes) +
                             " bytes");
        } else if (hasControlCharacter(name)) {
            problems.add(record.line, 1, idColumn,
                         shownValue(name) +
                             ": the identifier holds a line break, tab or other control "
                             "character; remove it");
        } else if (const auto [seen, fresh] = lineOfName.emplace(name, record.line); !fresh) {
            problems.add(record.line, 1, idColumn,
                         shownValue(name) + ": the identifier is also used on line " +
                             std::to_string(seen->second) +
                             "; give every animal its own identifier");
        }
        std::optional<Sex> sex;
        if (layout.sexColumn && role == NamedRole::Parents) {
            const Cell& cell = cells[*layout.sexColumn];
            sex = parseSex(withoutBlanks(cell.text));
            if (!sex) {
                problems.add(record.line, *layout.sexColumn + 1,
                             header.cells[*layout.sexColumn].text,
                             shownValue(cell.text) +
                                 ": sex must be F, M or U (also female, male, unknown, dam, "
                                 "sire)");
            }
        }
        const std::size_t rowStart = alleles.size();
        // Filled with missing values first, so a cell that fails below leaves a hole of the right
        // size and later rows still start at the right place.
        alleles.resize(rowStart + 2 * locusCount, missingAllele);
        for (std::size_t c = 1; c < cells.size(); ++c) {
            const Column& column = layout.columns[c];
            if (column.kind != ColumnKind::FirstAllele && column.kind != ColumnKind::SecondAllele)
                continue;
            const SizeReading reading = readSize(cells[c], *delimiter, options);
            if (!reading.problem.empty()) {
                problems.add(record.line, c + 1, header.cells[c].text, reading.problem);
                continue;
            }
            rounded += reading.rounded;
            // With three loci the second animal starts at 6, and the second allele of the third
            // locus (index 2) goes to 6 + 2 * 2 + 1 = 11.
            alleles[rowStart + 2 * column.locus + (column.kind == ColumnKind::SecondAllele)] =
                reading.value;
        }
        // Added for faulty rows as well, which keeps the lists equally long. No table is built
        // from them, because a recorded problem makes the last throwIfAny throw.
        names.push_back(name);
        sexes.push_back(sex.value_or(Sex::Unknown));
        lines.push_back(record.line);
    }
    // Needs all the names, so it runs after the rows, and it runs even when some of them had
    // problems.
    if (holdsRowNumbers(idColumn, names)) {
        const std::string first = names[0];
        problems.add(header.line, 1, idColumn,
                     "the first column has no name and holds the row numbers " + first + ", " +
                         std::to_string(std::stoul(first) + 1) +
                         ", ...; the first column must hold the identifiers: write the file "
                         "without row names (in R write.csv(x, row.names = FALSE), in pandas "
                         "to_csv(index=False)) or delete the column");
    }
    if (names.empty() && problems.count() == 0) {
        problems.add(
            0, 0, {},
            "the file has a header but no rows; add one row per " + std::string(roleWord(role)));
    }
    // The last exit for problems. What follows adds notes at most, and notes do not stop the file
    // from being read.
    problems.throwIfAny();

    for (const auto& comment : tokens.rowLikeComments()) {
        notes.push_back(fileName + ':' + std::to_string(comment.line) +
                        ": warning: this line starts with # and is skipped as a comment, though "
                        "it holds the " +
                        std::to_string(header.cells.size()) +
                        " cells of a row; to read it as an animal, quote its identifier (" +
                        shownValue(withoutBlanks(comment.firstCell)) + ")");
    }
    // An animal of unknown sex can serve as dam or sire, so a single U among the parents silences
    // both warnings.
    if (role == NamedRole::Parents) {
        const auto any = [&](Sex wanted) {
            return std::any_of(sexes.begin(), sexes.end(),
                               [&](Sex s) { return s == wanted || s == Sex::Unknown; });
        };
        if (!any(Sex::Female)) {
            notes.push_back(fileName +
                            ": warning: no parent is F or U, so no offspring can be given a dam");
        }
        if (!any(Sex::Male)) {
            notes.push_back(fileName +
                            ": warning: no parent is M or U, so no offspring can be given a sire");
        }
    }

    NamedTable table;
    table.fileName_ = std::move(fileName);
    table.role_ = role;
    table.locusNames_ = layout.locusNames;
    table.names_ = std::move(names);
    // For offspring the sexes were filled in as Unknown just to keep the lists in step, and they
    // are not passed on.
    if (role == NamedRole::Parents) table.sex_ = std::move(sexes);
    // Relies on the list holding exactly 2 * locusCount values per animal, in the order of names.
    table.genotypes_ = makeGenotypeMatrix(locusCount, std::move(alleles));
    table.lines_ = std::move(lines);
    table.headerLine_ = header.line;
    table.locusColumns_ = layout.locusColumns;
    table.roundedSizes_ = rounded;
    table.notes_ = std::move(notes);
    return table;
}

}  // namespace parentmatch
