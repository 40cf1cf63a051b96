/*
 * Turns the text of a family table and of a truth table into numbers, joins the two by son number
 * and prints the resulting counts. Both parsers cut their text into views and stop at the first
 * problem by throwing InputError; their results hold only integers, so the text may go once they
 * return. The family table is checked line by line against one fixed layout, while the truth table
 * may have its columns in any order and blanks around its fields. The comparison relies on both
 * parsers letting a son number through only once. The writers only format the counts, apart from
 * the shares and the mean they derive from them.
 */
#include "assess/pedigree_assessment.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <unordered_map>

namespace parentmatch::assessment {

namespace {

std::string describe(const std::string& file, std::uint64_t line, const std::string& problem) {
    std::string text = file;
    if (line != 0) text.append(":").append(std::to_string(line));
    return text.append(": ").append(problem);
}

// The lines of a text, without their line feeds and without a carriage return
// right before one; a final line feed ends the last line.
std::vector<std::string_view> splitLines(std::string_view content) {
    // The views point into the caller's text and are valid only as long as it is.
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // Without a final line feed the rest is the last line: "a\nb" gives "a" and "b". "a\n"
        // gives only "a", because the loop ends on the empty rest, and an empty text gives no
        // lines at all.
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

// Gives one field more than there are separators, so an empty text gives one empty field and empty
// fields between separators are kept. The separator must not be empty, or the loop would never
// advance.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = text.find(separator);
        fields.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return fields;
        text.remove_prefix(end + separator.size());
    }
}

// Tabs are left alone because they separate fields. The carriage return matters for a last line
// without a line feed, where splitLines keeps it.
std::string_view trimBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \r");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \r") - begin + 1);
}

// A decimal integer in the 32-bit range with an optional "-" and nothing else.
std::optional<std::int32_t> parseInteger(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no "+", and it reports a value outside 32 bits as an
    // error. It accepts a number followed by other text, so "12x" is refused only because stop
    // falls short of the end.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string quoted(std::string_view text) {
    std::string result(1, '"');
    return result.append(text).append(1, '"');
}

constexpr std::string_view countLineMiddle = " sons with assigned family (R =";
constexpr std::string_view noFamilyLine = "0 No sons with assigned family!";
constexpr std::string_view familyHeader = "SON\t\tMOTHER\tFATHER";
const std::string separator(65, '-');

struct CountLine {
    std::int32_t count = 0;
    std::optional<std::int32_t> radius;
};

// "12 sons with assigned family (R =2):" gives count 12 and radius 2. The line for no families
// gives count 0 and no radius, which is how a missing radius arises in the table.
std::optional<CountLine> parseCountLine(std::string_view line) {
    if (line == noFamilyLine) return CountLine{};
    const std::size_t middle = line.find(countLineMiddle);
    if (middle == std::string_view::npos || !line.ends_with("):")) return std::nullopt;
    const std::size_t radiusStart = middle + countLineMiddle.size();
    // Keeps the unsigned length of the radius text below from wrapping round. An empty radius, "(R
    // =):", gets past this and is refused by parseInteger.
    if (radiusStart + 2 > line.size()) return std::nullopt;
    const auto count = parseInteger(line.substr(0, middle));
    const auto radius = parseInteger(line.substr(radiusStart, line.size() - 2 - radiusStart));
    // A count of 0 is refused in this form, since a table without families has its own line. The
    // radius may be any 32-bit integer.
    if (!count || *count <= 0 || !radius) return std::nullopt;
    return CountLine{*count, radius};
}

}  // namespace

// The base class is initialized before the members, so describe still sees the file name before it
// is moved into file_.
InputError::InputError(std::string file, std::uint64_t line, const std::string& problem)
    : std::runtime_error(describe(file, line, problem)), file_(std::move(file)), line_(line) {}

// After four fixed lines come the groups, one per son. A group opens with a line such as
// "3<tab><tab>10<tab><tab>20", and further pairs of the same son follow with an empty label, as in
// "<tab><tab>11<tab><tab>21". An empty line stands before the group of each son except son 1.
FamilyTable parseFamilyTable(std::string_view content, const std::string& fileName) {
    const std::vector<std::string_view> lines = splitLines(content);
    // Takes a zero-based index and reports it as a line number from 1. It never returns, so the
    // code after a failed check can rely on the value being there.
    const auto fail = [&](std::size_t index, const std::string& problem) {
        throw InputError(fileName, index + 1, problem);
    };
    const auto expectLine = [&](std::size_t index, std::string_view expected,
                                std::string_view what) {
        if (index >= lines.size()) fail(index, "the file ends before the " + std::string(what));
        if (lines[index] != expected) {
            fail(index, "expected the " + std::string(what) + ", found " + quoted(lines[index]));
        }
    };

    if (lines.empty()) fail(0, "empty file: expected a family table");
    const std::optional<CountLine> countLine = parseCountLine(lines[0]);
    if (!countLine) {
        fail(0, "expected \"N sons with assigned family (R =R):\" or \"" +
                    std::string(noFamilyLine) + "\", found " + quoted(lines[0]));
    }
    expectLine(1, "", "empty line after the count line");
    expectLine(2, familyHeader, "header line SON<tab><tab>MOTHER<tab>FATHER");
    expectLine(3, separator, "separator line of 65 dashes");

    FamilyTable table;
    table.radius = countLine->radius;
    // Tells whether the line just read was empty. It starts as false, so son 1 must follow the
    // dashes directly, while a table whose first son is 3 needs an empty line after them.
    bool afterEmptyLine = false;
    for (std::size_t index = 4; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        if (line.empty()) {
            if (afterEmptyLine) fail(index, "two empty lines in a row");
            afterEmptyLine = true;
            continue;
        }
        // The columns are two tabs apart here, although the header has a single tab between MOTHER
        // and FATHER.
        const std::vector<std::string_view> fields = split(line, "\t\t");
        if (fields.size() != 3) {
            fail(index, "expected son<tab><tab>mother<tab><tab>father, found " + quoted(line));
        }
        std::string_view label = fields[0];
        // The mark is taken off before the label is read, so "3*" is son 3 with missing data, and
        // "*" alone is a marked further line of the current son.
        const bool marked = label.ends_with('*');
        if (marked) label.remove_suffix(1);
        const auto mother = parseInteger(fields[1]);
        const auto father = parseInteger(fields[2]);
        if (!mother) fail(index, "the mother " + quoted(fields[1]) + " is not an integer");
        if (!father) fail(index, "the father " + quoted(fields[2]) + " is not an integer");

        if (label.empty()) {
            if (table.sons.empty())
                fail(index, "a family line without a son number opens the table");
            if (afterEmptyLine) fail(index, "a son's group opens without his number");
        } else {
            const auto son = parseInteger(label);
            if (!son || *son <= 0)
                fail(index, "the son " + quoted(fields[0]) + " is not a son number");
            // Strictly ascending numbers also rule out a repeated son, so assess can count each
            // group as one son.
            if (!table.sons.empty() && *son <= table.sons.back().son) {
                fail(index, "son " + std::to_string(*son) + " follows son " +
                                std::to_string(table.sons.back().son) +
                                ": sons must be listed once each, in ascending order");
            }
            if (*son == 1 && afterEmptyLine) fail(index, "son 1 is preceded by an empty line");
            if (*son > 1 && !afterEmptyLine) {
                fail(index, "son " + std::to_string(*son) + " is not preceded by an empty line");
            }
            // The line number is kept for assess, which names it when the son is not in the truth
            // table. The mark and the first pair are filled in below, by the same code that
            // handles further lines.
            table.sons.push_back(SonFamilies{*son, index + 1, false, {}});
        }
        afterEmptyLine = false;

        // There is a group by now: either this line opened one, or the check for an empty label
        // made sure of an earlier one. The reference must not be kept beyond this pass, since
        // adding a son can move the groups.
        SonFamilies& group = table.sons.back();
        // Two parents rows with one identifier give the same pair twice: both lines count.
        const ParentPair pair{*mother, *father};
        group.families.push_back(pair);
        // One marked line is enough to mark the whole group; later lines without a mark do not
        // clear it.
        group.missingData = group.missingData || marked;
    }
    // An empty line is accepted only as a lead-in to the next son, so one still pending at the end
    // is an error.
    if (afterEmptyLine) fail(lines.size() - 1, "the file ends with an empty line");
    // Catches a table cut off between two groups, which the checks on single lines cannot notice.
    // The line for no families has count 0 and so allows no groups.
    if (static_cast<std::size_t>(countLine->count) != table.sons.size()) {
        fail(0, "the count line gives " + std::to_string(countLine->count) +
                    " sons with a family, the table lists " + std::to_string(table.sons.size()));
    }
    return table;
}

std::vector<TrueParents> parseTruthTable(std::string_view content, const std::string& fileName) {
    const std::vector<std::string_view> lines = splitLines(content);
    const auto fail = [&](std::size_t index, const std::string& problem) {
        throw InputError(fileName, index + 1, problem);
    };
    if (lines.empty()) fail(0, "empty file: expected a header line naming son, mother and father");

    const std::vector<std::string_view> header = split(lines[0], "\t");
    // Goes through the whole header even after a match, so that a name given twice is refused
    // instead of one column being picked silently. Only the three names asked for are checked this
    // way; other columns may repeat.
    const auto columnOf = [&](std::string_view name) {
        std::optional<std::size_t> column;
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (trimBlanks(header[i]) != name) continue;
            if (column) fail(0, "the header names the column " + quoted(name) + " twice");
            column = i;
        }
        if (!column) {
            fail(0, "the header has no column " + quoted(name) +
                        " (it needs son, mother and father, tab-separated)");
        }
        return *column;
    };
    const std::size_t sonColumn = columnOf("son");
    const std::size_t motherColumn = columnOf("mother");
    const std::size_t fatherColumn = columnOf("father");

    std::vector<TrueParents> truth;
    std::unordered_map<std::int32_t, std::size_t> lineOfSon;
    for (std::size_t index = 1; index < lines.size(); ++index) {
        // Lines of spaces are skipped anywhere below the header. A line of tabs is not blank here
        // and goes on to the checks of its fields.
        if (trimBlanks(lines[index]).empty()) continue;
        const std::vector<std::string_view> fields = split(lines[index], "\t");
        // The count must match the header exactly, which also lets number index the fields by
        // header column without a bounds check.
        if (fields.size() != header.size()) {
            fail(index, "expected " + std::to_string(header.size()) +
                            " tab-separated fields, found " + std::to_string(fields.size()));
        }
        const auto number = [&](std::size_t column, std::string_view name) {
            const auto value = parseInteger(trimBlanks(fields[column]));
            if (!value) {
                fail(index, "the " + std::string(name) + " " + quoted(fields[column]) +
                                " is not an integer");
            }
            return *value;
        };
        // Values in braces are evaluated from left to right, so with several bad fields the son is
        // reported first, then the mother, then the father.
        const TrueParents parents{number(sonColumn, "son"), number(motherColumn, "mother"),
                                  number(fatherColumn, "father")};
        if (parents.son <= 0) fail(index, "the son number must be positive");
        if (parents.mother < 0 || parents.father < 0) {
            fail(index, "a parent must be an identifier, or 0 for one outside the candidates");
        }
        // emplace leaves an existing entry as it is, so for a repeated son it yields the line
        // where he was first listed.
        const auto [seen, inserted] = lineOfSon.emplace(parents.son, index + 1);
        if (!inserted) {
            fail(index, "son " + std::to_string(parents.son) + " is already listed on line " +
                            std::to_string(seen->second));
        }
        truth.push_back(parents);
    }
    // A header alone is an error, so a table returned from here has at least one son.
    if (truth.empty()) fail(0, "no sons below the header line");
    return truth;
}

// Divides by all sons of the truth table, those without a family included: 12 families over 10
// sons give 1.2, even if only 8 of them have a family.
double Assessment::meanFamilies() const {
    return sons == 0 ? 0.0 : static_cast<double>(families) / static_cast<double>(sons);
}

// Works in two passes: over the table's groups for what was found, then over the truth for what
// was missed. For a true pair (10, 20), the families (10, 20) and (11, 20) count as a listed true
// pair but as neither kind of unique; (11, 20) alone counts as unique and wrong.
Assessment assess(const FamilyTable& table, const std::vector<TrueParents>& truth,
                  const std::string& familyFileName) {
    // Both maps hold pointers into the arguments, which stay unchanged during the call.
    std::unordered_map<std::int32_t, const TrueParents*> truthOfSon;
    for (const TrueParents& parents : truth) truthOfSon.emplace(parents.son, &parents);

    Assessment result;
    result.sons = static_cast<std::int64_t>(truth.size());
    std::unordered_map<std::int32_t, const SonFamilies*> familiesOfSon;
    for (const SonFamilies& group : table.sons) {
        const auto known = truthOfSon.find(group.son);
        if (known == truthOfSon.end()) {
            throw InputError(familyFileName, group.line,
                             "son " + std::to_string(group.son) + " is not in the truth table");
        }
        familiesOfSon.emplace(group.son, &group);
        const TrueParents& parents = *known->second;
        const std::int64_t count = static_cast<std::int64_t>(group.families.size());
        // Mother and father must match within the same line; the right mother with a wrong father
        // does not count.
        const bool listed =
            std::find(group.families.begin(), group.families.end(),
                      ParentPair{parents.mother, parents.father}) != group.families.end();
        ++result.sonsWithFamily;
        result.families += count;
        result.maxFamilies = std::max(result.maxFamilies, count);
        if (listed) ++result.truePairListed;
        // Picks the counter to raise. A unique true pair has been counted as listed too, so
        // uniqueTrue is part of truePairListed. A son with a parent outside the candidates can
        // still count as unique and wrong.
        if (count == 1) ++(listed ? result.uniqueTrue : result.uniqueWrong);
    }
    // Runs over the truth because a son without a family has no group in the table. A son with
    // either parent 0 is left out, since his true pair could not have been found among the
    // candidates.
    for (const TrueParents& parents : truth) {
        if (parents.mother == 0 || parents.father == 0) continue;
        ++result.parentsPresent;
        if (!familiesOfSon.contains(parents.son)) ++result.missedWithParentsPresent;
    }
    return result;
}

void writeAssessment(std::ostream& out, const Assessment& result,
                     std::optional<std::int32_t> radius) {
    constexpr int labelWidth = 52;
    // Prints a count and its share of all sons, so 45 of 60 gives 0.750; without sons the share is
    // left out. The width holds for one output only and is set again each time, whereas alignment,
    // fixed notation and precision stay on the stream.
    const auto row = [&](std::string_view label, std::int64_t count) {
        out << std::left << std::setw(labelWidth) << label << std::right << std::setw(8) << count;
        if (result.sons != 0) {
            out << "  " << std::fixed << std::setprecision(3)
                << static_cast<double>(count) / static_cast<double>(result.sons);
        }
        out << '\n';
    };
    // The 6 is the length of "radius", so the value ends in the same column as the counts below.
    out << "radius" << std::string(labelWidth - 6, ' ') << std::right << std::setw(8)
        << (radius ? std::to_string(*radius) : std::string("-")) << '\n';
    out << std::left << std::setw(labelWidth) << "sons" << std::right << std::setw(8) << result.sons
        << '\n';
    row("sons with both true parents candidates", result.parentsPresent);
    row("sons with at least one family", result.sonsWithFamily);
    row("sons with the true pair among their families", result.truePairListed);
    row("sons with one family, the true one", result.uniqueTrue);
    row("sons with one family, a wrong one", result.uniqueWrong);
    row("sons with no family, both true parents candidates", result.missedWithParentsPresent);
    // The precision is set anew because row leaves it at 3.
    out << std::left << std::setw(labelWidth) << "families per son, mean" << std::right
        << std::setw(8) << std::fixed << std::setprecision(2) << result.meanFamilies() << '\n';
    out << std::left << std::setw(labelWidth) << "families per son, maximum" << std::right
        << std::setw(8) << result.maxFamilies << '\n';
}

// The names must stay in the order in which writeAssessmentTsv writes its values; a column added
// or moved in one has to change in the other.
void writeAssessmentHeaderTsv(std::ostream& out) {
    out << "radius\tsons\twith_family\ttrue_pair_listed\tunique_true\tunique_wrong"
           "\tmissed_parents_present\tfamilies\tmax_families\tparents_present\n";
}

// The mean and the shares are not written, as they follow from the counts. A missing radius
// becomes "-", so the number of fields stays the same.
void writeAssessmentTsv(std::ostream& out, const Assessment& result,
                        std::optional<std::int32_t> radius) {
    out << (radius ? std::to_string(*radius) : std::string("-")) << '\t' << result.sons << '\t'
        << result.sonsWithFamily << '\t' << result.truePairListed << '\t' << result.uniqueTrue
        << '\t' << result.uniqueWrong << '\t' << result.missedWithParentsPresent << '\t'
        << result.families << '\t' << result.maxFamilies << '\t' << result.parentsPresent << '\n';
}

std::string readTextFile(const std::string& path) {
    std::error_code error;
    // With the error code a path that does not exist gives false instead of an exception, and is
    // then reported by the failed open. Directories are caught first because on some platforms
    // opening one succeeds and only reading fails.
    if (std::filesystem::is_directory(path, error)) {
        throw InputError(path, 0, "is a directory, not a file");
    }
    // Binary mode keeps carriage returns on every platform; splitLines deals with them.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(path, 0, "cannot open the file for reading");
    std::ostringstream content;
    // An empty file sets the fail state of content, not of in, so it comes back as an empty string
    // and the parsers report it.
    content << in.rdbuf();
    if (in.bad()) throw InputError(path, 0, "cannot read the file");
    return std::move(content).str();
}

}  // namespace parentmatch::assessment
