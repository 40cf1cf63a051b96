// Feeds arbitrary bytes to the named reader (the first byte picks the role),
// checks what every accepted table must satisfy, and that the named writer's
// text of it reads back as the same data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <parentmatch/parentmatch.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::int32_t> allAlleles(const parentmatch::GenotypeMatrix& matrix) {
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < matrix.individualCount(); ++i) {
        const auto row = matrix.row(i);
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

void checkTable(const parentmatch::NamedTable& table, parentmatch::NamedRole role) {
    using namespace parentmatch;
    const std::size_t count = table.names().size();
    require(count > 0);
    require(table.genotypes().individualCount() == count);
    require(table.lines().size() == count);
    require(table.sex().size() == (role == NamedRole::Parents ? count : 0));
    require(table.genotypes().locusCount() == table.locusNames().size());
    require(std::set<std::string>(table.locusNames().begin(), table.locusNames().end()).size() ==
            table.locusNames().size());
    require(std::set<std::string>(table.names().begin(), table.names().end()).size() == count);
    for (const std::string& name : table.names()) {
        require(!name.empty() && name.size() <= maxNameBytes);
        for (const char c : name) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    }
    for (std::size_t i = 1; i < count; ++i) require(table.lines()[i] > table.lines()[i - 1]);
    const auto alleles = allAlleles(table.genotypes());
    for (std::size_t i = 0; i < alleles.size(); i += 2) {
        require(alleles[i] >= 0 && alleles[i] <= 100000);
        require((alleles[i] == missingAllele) == (alleles[i + 1] == missingAllele));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace parentmatch;
    if (size == 0) return 0;
    const NamedRole role = data[0] % 2 == 0 ? NamedRole::Parents : NamedRole::Offspring;
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
    NamedTable table;
    try {
        table = parseNamedGenotypes(content, "in.csv", role, {});
    } catch (const Error& error) {
        require(error.file() == "in.csv");
        require(std::string_view(error.what()).starts_with("in.csv"));
        return 0;
    }
    checkTable(table, role);

    // Every accepted table, written out and read again, is the same data.
    std::vector<Sex> sex = table.sex();
    if (sex.empty()) sex.assign(table.names().size(), Sex::Unknown);
    std::vector<std::string> offspringNames;
    const std::set<std::string> parentNames(table.names().begin(), table.names().end());
    // The pedigree's word for no parent: the reader takes it, the dataset refuses it.
    if (parentNames.count("NA") != 0) return 0;
    for (std::size_t i = 0; i < table.names().size(); ++i) {
        offspringNames.push_back("offspring " + std::to_string(i));
        if (parentNames.count(offspringNames.back()) != 0) return 0;
    }
    const Dataset written = makeDataset(table.locusNames(), table.genotypes(), table.names(), sex,
                                        table.genotypes(), offspringNames);
    std::ostringstream parentsText;
    std::ostringstream offspringText;
    writeNamedParents(parentsText, written);
    writeNamedOffspring(offspringText, written);
    try {
        const Dataset back = datasetFromNamedTables(
            parseNamedGenotypes(parentsText.str(), "p.csv", NamedRole::Parents, {}),
            parseNamedGenotypes(offspringText.str(), "o.csv", NamedRole::Offspring, {}));
        require(back.locusNames() == written.locusNames());
        require(back.parentNames() == written.parentNames());
        require(back.parentSex() == written.parentSex());
        require(back.offspringNames() == written.offspringNames());
        require(allAlleles(back.parents()) == allAlleles(written.parents()));
        require(allAlleles(back.offspring()) == allAlleles(written.offspring()));
    } catch (const Error&) {
        require(false);
    }
    return 0;
}
