// parentmatch-assess: compares the families of a run ("Fam.out") with a known
// pedigree and prints how many sons got their true parents.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "assess/pedigree_assessment.hpp"

namespace {

constexpr std::string_view usage =
    "usage: parentmatch-assess [--tsv] FAM_OUT TRUTH_TSV\n"
    "  FAM_OUT    the \"Fam.out\" of a run\n"
    "  TRUTH_TSV  tab-separated, a header line naming the columns son, mother and father\n"
    "             (others are ignored); parent 0: outside the candidates\n"
    "  --tsv      print a header line and one line of tab-separated counts\n";

// The result is the exit status: 0 after a written assessment or the help text, 1 for wrong usage
// or failed output. Problems with the input files leave as exceptions and are reported by main.
int run(const std::vector<std::string>& arguments) {
    using namespace parentmatch::assessment;
    bool tsv = false;
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (argument == "--tsv") {
            tsv = true;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            // Arguments are handled in order, so an unknown option ahead of --help is still an
            // error.
            return 0;
        } else if (argument.starts_with("-") && argument != "-") {
            std::cerr << "parentmatch-assess: unknown option " << argument << '\n' << usage;
            return 1;
        } else {
            // A lone "-" lands here too and is opened as a file of that name, not as standard
            // input.
            files.push_back(argument);
        }
    }
    if (files.size() != 2) {
        std::cerr << "parentmatch-assess: expected two files\n" << usage;
        return 1;
    }
    const std::string& familyFile = files[0];
    const std::string& truthFile = files[1];
    const FamilyTable table = parseFamilyTable(readTextFile(familyFile), familyFile);
    const std::vector<TrueParents> truth = parseTruthTable(readTextFile(truthFile), truthFile);
    const Assessment result = assess(table, truth, familyFile);
    if (tsv) {
        writeAssessmentHeaderTsv(std::cout);
        writeAssessmentTsv(std::cout, result, table.radius);
    } else {
        writeAssessment(std::cout, result, table.radius);
    }
    // Flushing first brings a write error still hidden in the buffer into the stream state, which
    // the exit status is taken from.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // For an InputError the text already starts with the file and, if known, the line.
        std::cerr << "parentmatch-assess: " << error.what() << '\n';
    }
    return 1;
}
