#include "input/checked_tables.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <utility>

#include "base/fatal_error.hpp"

namespace parentmatch {

namespace {

void checkRowLengths(const GenotypeTable& table, LegacyTable kind, std::size_t expected,
                     std::uint64_t firstSonsLine, const char* message) {
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        if (table.row(i).size() == expected) continue;
        throw FatalError(message, rowLengthProblem(table, kind, i, expected, firstSonsLine),
                         table.fileName(), table.lineNumber(i));
    }
}

// Candidates and families name rows in 32 bits; a table that large would not
// fit in memory anyway.
void checkRowCount(const GenotypeTable& table) {
    if (table.rowCount() <= std::numeric_limits<std::uint32_t>::max()) return;
    std::string text = "TOO MANY ROWS IN ";
    text += table.fileName();
    text += '\n';
    throw FatalError(text, table.fileName() + ": more than 4294967295 rows", table.fileName());
}

std::string decimal(std::int32_t value) { return std::to_string(value); }

}  // namespace

std::string rowLengthProblem(const GenotypeTable& table, LegacyTable kind, std::size_t row,
                             std::size_t expected, std::uint64_t firstSonsLine) {
    std::string problem = table.fileName() + ":" + std::to_string(table.lineNumber(row)) + ": " +
                          std::to_string(table.row(row).size()) + " values, expected " +
                          std::to_string(expected) + " (two allele sizes per locus, ";
    problem += kind == LegacyTable::Sons
                   ? "as on line " + std::to_string(firstSonsLine) + ")"
                   : std::string("as in the sons table, then the identifier)");
    return problem;
}

CheckedTables::CheckedTables(GenotypeTable parents, GenotypeTable sons, std::size_t locusCount)
    : parents_(std::move(parents)), sons_(std::move(sons)), locusCount_(locusCount) {}

CheckedTables checkTables(GenotypeTable parents, GenotypeTable sons) {
    if (parents.rowCount() == 0) throw FatalError("EMPTY PARENTS FILE\n");
    if (sons.rowCount() == 0) throw FatalError("EMPTY SONS FILE\n");
    const std::size_t valuesPerSon = sons.row(0).size();
    if (valuesPerSon % 2 != 0) {
        throw FatalError("WRONG NUMBER OF COLUMNS IN SONS FILE\n",
                         sons.fileName() + ":" + std::to_string(sons.lineNumber(0)) + ": " +
                             std::to_string(valuesPerSon) +
                             " values, expected an even number (two per locus)",
                         sons.fileName(), sons.lineNumber(0));
    }
    checkRowLengths(sons, LegacyTable::Sons, valuesPerSon, sons.lineNumber(0),
                    "WRONG NUMBER OF COLUMNS IN SONS FILE\n");
    checkRowLengths(parents, LegacyTable::Parents, valuesPerSon + 1, sons.lineNumber(0),
                    "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n");
    checkRowCount(parents);
    checkRowCount(sons);
    return CheckedTables(std::move(parents), std::move(sons), valuesPerSon / 2);
}

AnalysisInput legacyAnalysisInput(CheckedTables tables, const RunParameters& parameters) {
    AnalysisInput input{std::move(tables), {}, {}, {}};
    const std::size_t parentCount = input.tables.parents().rowCount();
    input.parentRoles.reserve(parentCount);
    input.parentLabels.reserve(parentCount);
    for (std::size_t p = 0; p < parentCount; ++p) {
        const std::int32_t id = input.tables.parentIdentifier(p);
        input.parentRoles.push_back(id < parameters.motherIdLimit ? Sex::Female : Sex::Male);
        input.parentLabels.push_back(decimal(id));
    }
    const std::size_t sonCount = input.tables.sons().rowCount();
    input.sonLabels.reserve(sonCount);
    for (std::size_t s = 0; s < sonCount; ++s) {
        input.sonLabels.push_back(decimal(static_cast<std::int32_t>(s + 1)));
    }
    return input;
}

void requireConsistent(const AnalysisInput& input) {
    const std::size_t parents = input.tables.parents().rowCount();
    if (input.parentRoles.size() != parents || input.parentLabels.size() != parents ||
        input.sonLabels.size() != input.tables.sons().rowCount()) {
        throw Error(
            "an analysis input needs one role and one label per parent and one label per son");
    }
    if (std::any_of(input.parentRoles.begin(), input.parentRoles.end(),
                    [](Sex role) { return role > Sex::Unknown; })) {
        throw Error("a parent's role is female, male or unknown");
    }
}

namespace {

[[noreturn]] void throwRowsOfAnotherInput() {
    throw Error("the records or families name sons or parents that the analysis input lacks");
}

}  // namespace

void requireRowsOf(const AnalysisInput& input, const std::vector<SonRecord>& sons) {
    const std::size_t sonCount = input.tables.sons().rowCount();
    const std::size_t parentCount = input.tables.parents().rowCount();
    const auto inTable = [parentCount](const std::vector<Candidate>& list) {
        return std::all_of(list.begin(), list.end(),
                           [parentCount](const Candidate& c) { return c.parent < parentCount; });
    };
    for (const SonRecord& son : sons) {
        if (son.son >= sonCount || !inTable(son.mothersIncluded) ||
            !inTable(son.mothersSemiIncluded) || !inTable(son.fathersIncluded) ||
            !inTable(son.fathersSemiIncluded)) {
            throwRowsOfAnotherInput();
        }
    }
}

void requireRowsOf(const AnalysisInput& input, const std::vector<Family>& families) {
    const std::size_t sonCount = input.tables.sons().rowCount();
    const std::size_t parentCount = input.tables.parents().rowCount();
    for (const Family& f : families) {
        if (f.son >= sonCount || f.mother >= parentCount || f.father >= parentCount) {
            throwRowsOfAnotherInput();
        }
    }
}

}  // namespace parentmatch
