// parentmatch-client PARENTS SONS RADIUS: the analysis of two tables through
// the library; writes the family table (Fam.out) to standard output and a
// summary to standard error.
#include <charconv>
#include <cstring>
#include <iostream>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: parentmatch-client PARENTS SONS RADIUS\n";
        return 2;
    }
    parentmatch::RunParameters parameters;
    const char* radius = argv[3];
    if (std::from_chars(radius, radius + std::strlen(radius), parameters.radius).ec !=
        std::errc()) {
        std::cerr << "parentmatch-client: the radius is a whole number\n";
        return 2;
    }
    try {
        const parentmatch::AnalysisInput input = parentmatch::legacyAnalysisInput(
            parentmatch::checkTables(parentmatch::readGenotypeTable(argv[1], parameters),
                                     parentmatch::readGenotypeTable(argv[2], parameters)),
            parameters);
        const std::vector<parentmatch::SonRecord> sons =
            parentmatch::findCandidateParents(input, parameters);
        const std::vector<parentmatch::Family> families =
            parentmatch::assembleFamilies(input, sons, parameters);
        std::ostringstream genotypes;
        parentmatch::writeFamilyReport(std::cout, genotypes, input, families, parameters);
        std::cerr << sons.size() << " sons, " << families.size() << " families\n";
    } catch (const parentmatch::Error& error) {
        std::cerr << "parentmatch-client: " << error.file() << ':' << error.line() << ": "
                  << error.what();
        return 1;
    }
    return std::cout ? 0 : 1;
}
