// Micro-benchmarks of the distance, the inclusion tests, the trio test and the
// search, on simulated data. Items are son-parent (or son-trio) tests.
#include <benchmark/benchmark.h>

#include <numeric>
#include <ostream>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "assignment/decision.hpp"
#include "assignment/pair_search.hpp"
#include "input/genotype_table.hpp"
#include "matching/genotype.hpp"
#include "matching/parent_panel.hpp"
#include "model/legacy_dataset.hpp"
#include "simulator.hpp"

namespace {

using namespace parentmatch;

RunParameters withRadius(std::int32_t radius, unsigned threads = 1) {
    RunParameters parameters;
    parameters.radius = radius;
    parameters.threads = threads;
    return parameters;
}

AnalysisInput simulatedInput(int mothers, int fathers, int sons, int loci) {
    bench::SimulationSettings settings;
    settings.seed = 42;
    settings.mothers = mothers;
    settings.fathers = fathers;
    settings.sons = sons;
    settings.loci = loci;
    settings.unsampledMothers = settings.unsampledFathers = 0.05;
    settings.missingRate = 0.01;
    settings.errorRate = 0.01;
    const bench::SimulatedData data = bench::simulate(settings);
    const RunParameters parameters;
    return legacyAnalysisInput(
        checkTables(parseGenotypeTable(data.parents, "parents.PAR", parameters),
                    parseGenotypeTable(data.sons, "sons.PRO", parameters)),
        parameters);
}

void BM_GenotypeDistance(benchmark::State& state) {
    const AnalysisInput input = simulatedInput(500, 500, 64, 12);
    const std::size_t sons = input.tables.sons().rowCount();
    const std::size_t parents = input.tables.parents().rowCount();
    for (auto _ : state) {
        for (std::size_t s = 0; s < sons; ++s) {
            for (std::size_t p = 0; p < parents; ++p) {
                benchmark::DoNotOptimize(genotypeDistance(input.tables.sonAlleles(s),
                                                          input.tables.parentAlleles(p), -99));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sons * parents));
}
BENCHMARK(BM_GenotypeDistance);

// The whole search: S1's tables (1,000 mothers, 1,000 fathers, 20,000 sons,
// 12 loci) at radius 2 on the given number of threads.
void BM_FindCandidateParents(benchmark::State& state) {
    const AnalysisInput input = simulatedInput(1000, 1000, 20000, 12);
    const RunParameters parameters = withRadius(2, static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        const std::vector<SonRecord> records = findCandidateParents(input, parameters);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(input.tables.parents().rowCount() *
                                                      input.tables.sons().rowCount()));
}
BENCHMARK(BM_FindCandidateParents)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One screen over one panel: arguments (screen: 0 blocks of 32, 1 bit-sliced;
// radius; parents; loci; 1 for SNPs coded 1/2, else microsatellites), 256
// sons. Sets the rule of slicedScreenPays; the counter "chosen" is 1 where
// the search would choose the bit-sliced screen.
void BM_PanelScreen(benchmark::State& state) {
    const bool sliced = state.range(0) == 1;
    const auto radius = static_cast<std::int32_t>(state.range(1));
    bench::SimulationSettings settings;
    settings.seed = 42;
    settings.mothers = 0;
    settings.fathers = static_cast<int>(state.range(2));
    settings.sons = 256;
    settings.loci = static_cast<int>(state.range(3));
    settings.unsampledMothers = 1.0;
    settings.unsampledFathers = 0.05;
    settings.missingRate = 0.01;
    settings.errorRate = 0.01;
    settings.snps = state.range(4) == 1;
    const bench::SimulatedData data = bench::simulate(settings);
    const RunParameters parameters;
    const CheckedTables tables =
        checkTables(parseGenotypeTable(data.parents, "parents.PAR", parameters),
                    parseGenotypeTable(data.sons, "sons.PRO", parameters));
    std::vector<std::uint32_t> rows(tables.parents().rowCount());
    std::iota(rows.begin(), rows.end(), std::uint32_t{0});
    ParentPanel panel = makeParentPanel(tables, rows, parameters.missingValueCode);
    if (sliced) panel.sliced = makeSlicedScreen(panel, radius);
    std::vector<PanelSon> prepared(tables.sons().rowCount());
    for (std::size_t s = 0; s < prepared.size(); ++s) {
        preparePanelSon(panel, tables.sonAlleles(s), parameters.missingValueCode, prepared[s]);
    }
    std::vector<std::size_t> matches(rows.size());
    for (auto _ : state) {
        for (const PanelSon& son : prepared) {
            benchmark::DoNotOptimize(findPanelMatches(panel, son, radius, matches.data()));
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(prepared.size() * rows.size()));
    state.counters["chosen"] = slicedScreenPays(panel, radius) ? 1 : 0;
}
BENCHMARK(BM_PanelScreen)
    ->ArgNames({"sliced", "radius", "parents", "loci", "snps"})
    ->ArgsProduct({{0, 1}, {0, 2, 4, 8}, {1000, 8000}, {12}, {0}})
    ->ArgsProduct({{0, 1}, {2, 12, 15}, {256, 1000}, {4}, {0}})
    ->ArgsProduct({{0, 1}, {2, 8}, {1000}, {100, 200}, {0, 1}})
    ->ArgsProduct({{0, 1}, {2}, {64, 128}, {12}, {0}});

// Counts what is written and drops it, so the reports are timed without the disk.
class CountingBuffer : public std::streambuf {
  public:
    std::int64_t count = 0;

  protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += n;
        return n;
    }
    int_type overflow(int_type c) override {
        ++count;
        return c;
    }
};

// S3's shape (300 mothers, 300 fathers, 3 loci, radius 8) with 200 sons:
// families and both reports, timed apart.
struct FamilyHeavy {
    AnalysisInput input;
    std::vector<SonRecord> sons;
    std::vector<Family> families;
};

FamilyHeavy familyHeavy() {
    FamilyHeavy built{simulatedInput(300, 300, 200, 3), {}, {}};
    built.sons = findCandidateParents(built.input, withRadius(8));
    built.families = assembleFamilies(built.input, built.sons, withRadius(8));
    return built;
}

void BM_AssembleFamilies(benchmark::State& state) {
    const FamilyHeavy data = familyHeavy();
    for (auto _ : state) {
        const std::vector<Family> families = assembleFamilies(data.input, data.sons, withRadius(8));
        benchmark::DoNotOptimize(families.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.families.size()));
}
BENCHMARK(BM_AssembleFamilies)->Unit(benchmark::kMillisecond);

void BM_ReportWriting(benchmark::State& state) {
    const FamilyHeavy data = familyHeavy();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CountingBuffer parentBuffer;
        CountingBuffer tableBuffer;
        CountingBuffer genotypeBuffer;
        std::ostream parentReport(&parentBuffer);
        std::ostream familyTable(&tableBuffer);
        std::ostream genotypes(&genotypeBuffer);
        writeParentReport(parentReport, data.input, data.sons, withRadius(8));
        writeFamilyReport(familyTable, genotypes, data.input, data.families, withRadius(8));
        bytes += parentBuffer.count + tableBuffer.count + genotypeBuffer.count;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReportWriting)->Unit(benchmark::kMillisecond);

// The same simulated offspring as a legacy sons table and as a named file;
// items are offspring rows.
struct OffspringTexts {
    std::string legacy;
    std::string named;
};

OffspringTexts simulatedOffspringTexts(int sons) {
    bench::SimulationSettings settings;
    settings.seed = 42;
    settings.sons = sons;
    settings.loci = 10;
    settings.missingRate = 0.01;
    const bench::SimulatedData data = bench::simulate(settings);
    const RunParameters parameters;
    const Dataset dataset = datasetFromLegacyTables(
        parseGenotypeTable(data.parents, "parents.PAR", parameters),
        parseGenotypeTable(data.sons, "sons.PRO", parameters), parameters.motherIdLimit);
    std::ostringstream named;
    writeNamedOffspring(named, dataset);
    return {data.sons, named.str()};
}

// Arguments: sons, threads.
void BM_LegacyTableReading(benchmark::State& state) {
    const OffspringTexts texts = simulatedOffspringTexts(static_cast<int>(state.range(0)));
    RunParameters parameters;
    parameters.threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseGenotypeTable(texts.legacy, "sons.PRO", parameters));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(texts.legacy.size()));
}
BENCHMARK(BM_LegacyTableReading)
    ->Args({20000, 1})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Args({100000, 4})
    ->Args({100000, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_NamedFileReading(benchmark::State& state) {
    const OffspringTexts texts = simulatedOffspringTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            parseNamedGenotypes(texts.named, "offspring.csv", NamedRole::Offspring, {}));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(texts.named.size()));
}
BENCHMARK(BM_NamedFileReading)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

// The assignment's pair search alone (screen, lone scores, pairs) on S1's
// tables at radius 2, one thread; items are offspring.
void BM_ScoreOffspring(benchmark::State& state) {
    bench::SimulationSettings settings;
    settings.seed = 42;
    settings.mothers = settings.fathers = 1000;
    settings.sons = 20000;
    settings.loci = 12;
    settings.unsampledMothers = settings.unsampledFathers = 0.05;
    settings.missingRate = 0.01;
    settings.errorRate = 0.01;
    const bench::SimulatedData simulated = bench::simulate(settings);
    const Dataset data = datasetFromLegacyTables(
        parseGenotypeTable(simulated.parents, "parents.PAR", -99, "#"),
        parseGenotypeTable(simulated.sons, "sons.PRO", -99, "#"), RunParameters{}.motherIdLimit);
    SearchLimits limits;
    limits.maxMismatches = defaultMaxMismatches(data.locusCount());
    const PairSearch search = makePairSearch(data, makeScoreModel(data.parents(), 2), limits);
    SearchWorkspace workspace;
    const std::size_t sons = data.offspring().individualCount();
    for (auto _ : state) {
        for (std::size_t i = 0; i < sons; ++i) {
            benchmark::DoNotOptimize(scoreOffspring(search, data.offspring().row(i), workspace));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sons));
}
BENCHMARK(BM_ScoreOffspring)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
