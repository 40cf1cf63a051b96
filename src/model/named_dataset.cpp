#include <cstdint>
#include <ostream>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace parentmatch {

namespace {

// Both files' problems in one message, listed up to the usual limit.
void throwProblems(const std::vector<std::string>& problems, std::size_t count,
                   const std::string& file, std::uint64_t line, std::uint64_t column) {
    std::string message;
    for (const std::string& problem : problems) {
        if (!message.empty()) message += '\n';
        message += problem;
    }
    if (count > problems.size()) {
        message += '\n';
        message += std::to_string(count - problems.size());
        message += " more problems not listed";
    }
    throw Error(message, file, line, column);
}

std::string lineOf(const NamedTable& table, std::size_t individual) {
    return table.fileName() + ":" + std::to_string(table.lines()[individual]);
}

// A cell as a comma-separated file needs it: quoted when it holds a comma, a
// quote, a line break, another delimiter (which could win the detection),
// blanks at either end or starts a comment.
void writeCell(std::ostream& out, std::string_view text) {
    const bool plain = !text.empty() &&
                       text.find_first_of(",;\t\"\r\n") == std::string_view::npos &&
                       text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                       text.back() != '\t' && text.front() != '#';
    if (plain) {
        out << text;
        return;
    }
    out << '"';
    for (const char c : text) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

void writeHeader(std::ostream& out, const Dataset& data, bool withSex) {
    out << "id";
    if (withSex) out << ",sex";
    for (const std::string& locus : data.locusNames()) {
        out << ',';
        writeCell(out, locus + "_1");
        out << ',';
        writeCell(out, locus + "_2");
    }
    out << '\n';
}

void writeAlleles(std::ostream& out, const GenotypeMatrix& matrix, std::size_t individual) {
    for (const std::int32_t allele : matrix.row(individual)) {
        out << ',';
        if (allele == missingAllele) {
            out << "NA";
        } else {
            out << allele;
        }
    }
    out << '\n';
}

char sexLetter(Sex sex) {
    switch (sex) {
        case Sex::Female:
            return 'F';
        case Sex::Male:
            return 'M';
        case Sex::Unknown:
            break;
    }
    return 'U';
}

}  // namespace

Dataset datasetFromNamedTables(const NamedTable& parents, const NamedTable& offspring) {
    std::vector<std::string> problems;
    std::size_t count = 0;
    std::string firstFile;
    std::uint64_t firstLine = 0;
    std::uint64_t firstColumn = 0;
    const auto add = [&](std::string problem, const std::string& file, std::uint64_t line,
                         std::uint64_t column) {
        if (count == 0) {
            firstFile = file;
            firstLine = line;
            firstColumn = column;
        }
        ++count;
        if (problems.size() < maxListedProblems) problems.push_back(std::move(problem));
    };

    std::unordered_map<std::string_view, std::size_t> offspringLocus;
    for (std::size_t l = 0; l < offspring.locusNames().size(); ++l) {
        offspringLocus.emplace(offspring.locusNames()[l], l);
    }
    // A locus of `from` that `in` lacks, located at the header of `in`.
    const auto missingLocus = [&](const NamedTable& from, std::size_t locus, const NamedTable& in) {
        const std::size_t column = from.locusColumns()[locus];
        add(in.fileName() + ":" + std::to_string(in.headerLine()) + ": locus \"" +
                from.locusNames()[locus] + "\" of " + from.fileName() + " (columns " +
                std::to_string(column) + " and " + std::to_string(column + 1) +
                ") is missing here; type both files at the same loci, named alike (case "
                "matters)",
            in.fileName(), in.headerLine(), 0);
    };
    std::vector<std::size_t> fromOffspring;  // offspring locus of each parents' locus
    std::unordered_map<std::string_view, std::size_t> parentLocus;
    for (std::size_t l = 0; l < parents.locusNames().size(); ++l) {
        parentLocus.emplace(parents.locusNames()[l], l);
        const auto found = offspringLocus.find(parents.locusNames()[l]);
        if (found == offspringLocus.end()) {
            missingLocus(parents, l, offspring);
        } else {
            fromOffspring.push_back(found->second);
        }
    }
    for (std::size_t l = 0; l < offspring.locusNames().size(); ++l) {
        if (parentLocus.count(offspring.locusNames()[l]) == 0) missingLocus(offspring, l, parents);
    }

    // The pedigree and pairs tables write NA for no parent.
    for (const NamedTable* table : {&parents, &offspring}) {
        for (std::size_t i = 0; i < table->names().size(); ++i) {
            if (table->names()[i] != "NA") continue;
            add(lineOf(*table, i) +
                    ": column 1: identifier \"NA\" is what the pedigree writes for no parent; "
                    "give the animal another identifier",
                table->fileName(), table->lines()[i], 1);
        }
    }
    std::unordered_map<std::string_view, std::size_t> parentByName;
    for (std::size_t p = 0; p < parents.names().size(); ++p) {
        parentByName.emplace(parents.names()[p], p);
    }
    for (std::size_t o = 0; o < offspring.names().size(); ++o) {
        const auto found = parentByName.find(offspring.names()[o]);
        if (found == parentByName.end()) continue;
        add(lineOf(offspring, o) + ": column 1: identifier \"" + offspring.names()[o] +
                "\" is also a parent (" + lineOf(parents, found->second) +
                "); give every animal its own identifier",
            offspring.fileName(), offspring.lines()[o], 1);
    }
    if (count != 0) throwProblems(problems, count, firstFile, firstLine, firstColumn);

    const GenotypeMatrix& young = offspring.genotypes();
    std::vector<std::int32_t> reordered;
    reordered.reserve(young.individualCount() * 2 * fromOffspring.size());
    for (std::size_t o = 0; o < young.individualCount(); ++o) {
        for (const std::size_t l : fromOffspring) {
            reordered.push_back(young.allele(o, l, 0));
            reordered.push_back(young.allele(o, l, 1));
        }
    }
    return makeDataset(parents.locusNames(), parents.genotypes(), parents.names(), parents.sex(),
                       makeGenotypeMatrix(fromOffspring.size(), std::move(reordered)),
                       offspring.names());
}

void writeNamedParents(std::ostream& out, const Dataset& data) {
    writeHeader(out, data, true);
    for (std::size_t p = 0; p < data.parentNames().size(); ++p) {
        writeCell(out, data.parentNames()[p]);
        out << ',' << sexLetter(data.parentSex()[p]);
        writeAlleles(out, data.parents(), p);
    }
}

void writeNamedOffspring(std::ostream& out, const Dataset& data) {
    writeHeader(out, data, false);
    for (std::size_t o = 0; o < data.offspringNames().size(); ++o) {
        writeCell(out, data.offspringNames()[o]);
        writeAlleles(out, data.offspring(), o);
    }
}

}  // namespace parentmatch
