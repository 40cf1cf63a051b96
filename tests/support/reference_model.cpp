#include "support/reference_model.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace parentmatch::model {

namespace {

constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

std::int64_t held(std::int64_t value) { return std::min(value, int32Max); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::int64_t alleleDiff(std::int64_t x, std::int64_t y, std::int32_t missingCode) {
    if (x == missingCode || y == missingCode) return 0;
    return held(x > y ? x - y : y - x);
}

std::int32_t spread(std::span<const std::int32_t> alleles) {
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < alleles.size(); k += 2) {
        const std::int64_t a = alleles[k];
        const std::int64_t b = alleles[k + 1];
        sum = held(sum + held(a > b ? a - b : b - a));
    }
    return static_cast<std::int32_t>(sum);
}

// Sorted copies of both pairs, every locus, running sums held at 2147483647.
std::pair<std::int64_t, std::int64_t> distance(std::span<const std::int32_t> son,
                                               std::span<const std::int32_t> parent,
                                               std::int32_t missingCode) {
    std::int64_t smaller = 0;
    std::int64_t larger = 0;
    for (std::size_t k = 0; k < son.size(); k += 2) {
        const std::int64_t s1 = std::min(son[k], son[k + 1]);
        const std::int64_t s2 = std::max(son[k], son[k + 1]);
        const std::int64_t p1 = std::min(parent[k], parent[k + 1]);
        const std::int64_t p2 = std::max(parent[k], parent[k + 1]);
        if (s1 == missingCode || s2 == missingCode || p1 == missingCode || p2 == missingCode) {
            continue;
        }
        const auto d = [](std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; };
        const std::int64_t d1 = held(std::min(d(s1, p2), d(s1, p1)));
        const std::int64_t d2 = held(std::min(d(s2, p2), d(s2, p1)));
        smaller = held(smaller + std::min(d1, d2));
        larger = held(larger + std::max(d1, d2));
    }
    return {smaller, larger};
}

bool trio(std::span<const std::int32_t> son, std::span<const std::int32_t> mother,
          std::span<const std::int32_t> father, std::int64_t radius, std::int32_t missingCode) {
    for (std::size_t k = 0; k < son.size(); k += 2) {
        const auto fits = [&](std::int32_t allele, std::span<const std::int32_t> parent) {
            return alleleDiff(allele, parent[k], missingCode) <= radius ||
                   alleleDiff(allele, parent[k + 1], missingCode) <= radius;
        };
        const bool passes = (fits(son[k], mother) && fits(son[k + 1], father)) ||
                            (fits(son[k + 1], mother) && fits(son[k], father));
        if (!passes) return false;
    }
    return true;
}

std::vector<std::uint32_t> ranked(const AnalysisInput& input, const std::vector<Candidate>& a,
                                  const std::vector<Candidate>& b) {
    std::vector<std::uint32_t> list;
    for (const Candidate& c : a) list.push_back(c.parent);
    for (const Candidate& c : b) list.push_back(c.parent);
    const auto spreadOf = [&input](std::uint32_t p) {
        return spread(input.tables.parentAlleles(p));
    };
    // Insertion sort: stable by construction.
    for (std::size_t i = 1; i < list.size(); ++i) {
        for (std::size_t j = i; j > 0 && spreadOf(list[j]) < spreadOf(list[j - 1]); --j) {
            std::swap(list[j], list[j - 1]);
        }
    }
    return list;
}

}  // namespace

std::int32_t convertValue(std::string_view text) {
    const std::string terminated(text.substr(0, std::min(text.find('\0'), text.size())));
    const long long value = std::strtoll(terminated.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<Table> readTable(std::string_view content, std::int32_t missingCode) {
    Table table;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t feed = content.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.emplace_back(content.substr(start));
            break;
        }
        std::string line(content.substr(start, feed - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = feed + 1;
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        if (std::all_of(line.begin(), line.end(), isBlank)) continue;
        std::vector<std::int32_t> row;
        bool carry = false;
        bool hasMissing = false;
        bool comment = false;
        std::string text;
        for (std::size_t i = 0; i < line.size() && !comment; ++i) {
            if (isBlank(line[i])) continue;
            if (line[i] == '#') {
                comment = true;
                continue;
            }
            text += line[i];
            if (i + 1 < line.size() && !isBlank(line[i + 1]) && line[i + 1] != '\0') continue;
            const std::int32_t r = convertValue(text);
            text.clear();
            if (r == 0) return std::nullopt;
            const bool bad = r < 0 && r != missingCode;
            const std::int32_t stored = carry || bad ? -100000 : r;
            carry = bad;
            hasMissing = hasMissing || stored == missingCode;
            row.push_back(stored);
        }
        if (comment) continue;
        table.rows.push_back(row);
        table.missing.push_back(hasMissing);
        table.lines.push_back(l + 1);
    }
    return table;
}

std::vector<SonRecord> search(const AnalysisInput& input, std::int32_t radius,
                              std::int32_t missingCode) {
    const CheckedTables& tables = input.tables;
    std::vector<SonRecord> records;
    for (std::size_t s = 0; s < tables.sons().rowCount(); ++s) {
        SonRecord son;
        son.son = static_cast<std::uint32_t>(s);
        for (const Sex role : {Sex::Female, Sex::Male}) {
            for (std::size_t p = 0; p < tables.parents().rowCount(); ++p) {
                if (input.parentRoles[p] != role && input.parentRoles[p] != Sex::Unknown) continue;
                const auto [smaller, larger] =
                    distance(tables.sonAlleles(s), tables.parentAlleles(p), missingCode);
                Candidate candidate{static_cast<std::uint32_t>(p), MatchKind::Included,
                                    static_cast<std::int32_t>(smaller),
                                    static_cast<std::int32_t>(larger)};
                const bool included =
                    (smaller <= radius && larger <= 0) || (smaller <= 0 && larger <= radius);
                const bool semiIncluded = smaller <= radius || larger <= radius;
                const bool mother = role == Sex::Female;
                if (included) {
                    (mother ? son.mothersIncluded : son.fathersIncluded).push_back(candidate);
                } else if (semiIncluded) {
                    candidate.kind = smaller == 0 || larger == 0 ? MatchKind::TotalMatch
                                                                 : MatchKind::PartialMatch;
                    (mother ? son.mothersSemiIncluded : son.fathersSemiIncluded)
                        .push_back(candidate);
                }
            }
        }
        records.push_back(son);
    }
    return records;
}

std::vector<Family> families(const AnalysisInput& input, const std::vector<SonRecord>& sons,
                             std::int32_t radius, std::int32_t missingCode) {
    std::vector<Family> result;
    for (const SonRecord& son : sons) {
        for (const std::uint32_t mother :
             ranked(input, son.mothersIncluded, son.mothersSemiIncluded)) {
            for (const std::uint32_t father :
                 ranked(input, son.fathersIncluded, son.fathersSemiIncluded)) {
                if (mother == father) continue;
                if (!trio(input.tables.sonAlleles(son.son), input.tables.parentAlleles(mother),
                          input.tables.parentAlleles(father), radius, missingCode)) {
                    continue;
                }
                result.push_back({son.son, mother, father});
            }
        }
    }
    return result;
}

}  // namespace parentmatch::model
