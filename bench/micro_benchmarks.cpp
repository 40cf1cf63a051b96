// Micro-benchmarks of the distance, the inclusion tests, the trio test and the
// search, on simulated data. Items are son-parent (or son-trio) tests.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <vector>

#include "families/family.hpp"
#include "input/genotype_table.hpp"
#include "matching/candidate_search.hpp"
#include "matching/genotype.hpp"
#include "matching/parent_panel.hpp"
#include "reports/family_report.hpp"
#include "reports/parent_report.hpp"
#include "simulator.hpp"

namespace {

using namespace parentmatch;

struct Data {
    GenotypeTable parents;
    GenotypeTable sons;
};

Data simulatedTables(int mothers, int fathers, int sons, int loci) {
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
    setMissingValueCode(-99);
    Data tables{parseGenotypeTable(data.parents, "parents.PAR", -99, "#"),
                parseGenotypeTable(data.sons, "sons.PRO", -99, "#")};
    tables.parents.setLocusCount(loci);
    tables.sons.setLocusCount(loci);
    return tables;
}

struct Pairs {
    std::vector<SonRecord> sons;
    std::vector<Individual> parents;
};

Pairs simulatedRecords(std::int32_t radius) {
    const Data data = simulatedTables(500, 500, 64, 12);
    Pairs pairs;
    for (std::size_t i = 0; i < data.sons.rowCount(); ++i) {
        SonRecord son = sonFromRow(data.sons, i);
        son.genotype.radius = makeLocus(radius, radius);
        pairs.sons.push_back(std::move(son));
    }
    for (std::size_t i = 0; i < data.parents.rowCount(); ++i) {
        pairs.parents.push_back(individualFromRow(data.parents, i));
    }
    return pairs;
}

void BM_GenotypeDistance(benchmark::State& state) {
    const Pairs pairs = simulatedRecords(2);
    for (auto _ : state) {
        for (const SonRecord& son : pairs.sons) {
            for (const Individual& parent : pairs.parents) {
                benchmark::DoNotOptimize(genotypeDistance(son.genotype.loci, parent.genotype.loci));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(pairs.sons.size() * pairs.parents.size()));
}
BENCHMARK(BM_GenotypeDistance);

void BM_InclusionTests(benchmark::State& state) {
    const Pairs pairs = simulatedRecords(2);
    for (auto _ : state) {
        for (const SonRecord& son : pairs.sons) {
            for (const Individual& parent : pairs.parents) {
                bool totalMatch = false;
                const bool included = son.genotype.isIncluded(parent.genotype.loci);
                benchmark::DoNotOptimize(
                    included || son.genotype.isSemiIncluded(parent.genotype.loci, totalMatch));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(pairs.sons.size() * pairs.parents.size()));
}
BENCHMARK(BM_InclusionTests);

void BM_IsTrioCompatible(benchmark::State& state) {
    const Pairs pairs = simulatedRecords(static_cast<std::int32_t>(state.range(0)));
    const std::size_t half = pairs.parents.size() / 2;
    std::int64_t trios = 0;
    for (auto _ : state) {
        for (const SonRecord& son : pairs.sons) {
            for (std::size_t m = 0; m < 32; ++m) {
                for (std::size_t f = half; f < half + 32; ++f) {
                    benchmark::DoNotOptimize(
                        isTrioCompatible(son, pairs.parents[m], pairs.parents[f]));
                    ++trios;
                }
            }
        }
    }
    state.SetItemsProcessed(trios);
}
BENCHMARK(BM_IsTrioCompatible)->Arg(2)->Arg(1000000);

// The whole search: S1's tables (1,000 mothers, 1,000 fathers, 20,000 sons,
// 12 loci) at radius 2 on the given number of threads.
void BM_FindCandidateParents(benchmark::State& state) {
    Data data = simulatedTables(1000, 1000, 20000, 12);
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::vector<SonRecord> records;
        findCandidateParents(data.parents, data.sons, records, 2, threads);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.parents.rowCount() *
                                                                           data.sons.rowCount()));
}
BENCHMARK(BM_FindCandidateParents)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One screen over one panel: arguments (screen: 0 blocks of 32, 1 bit-sliced;
// radius; parents; loci; 1 for SNPs coded 1/2, else microsatellites), 256
// sons. Sets the rule of slicedScreenPays.
void BM_PanelScreen(benchmark::State& state) {
    const bool sliced = state.range(0) == 1;
    const auto radius = static_cast<std::int32_t>(state.range(1));
    const auto parentCount = static_cast<int>(state.range(2));
    const auto loci = static_cast<int>(state.range(3));
    bench::SimulationSettings settings;
    settings.seed = 42;
    settings.mothers = 0;
    settings.fathers = parentCount;
    settings.sons = 256;
    settings.loci = loci;
    settings.unsampledMothers = 1.0;
    settings.unsampledFathers = 0.05;
    settings.missingRate = 0.01;
    settings.errorRate = 0.01;
    settings.snps = state.range(4) == 1;
    const bench::SimulatedData data = bench::simulate(settings);
    GenotypeTable parents = parseGenotypeTable(data.parents, "parents.PAR", -99, "#");
    GenotypeTable sons = parseGenotypeTable(data.sons, "sons.PRO", -99, "#");
    parents.setLocusCount(loci);
    sons.setLocusCount(loci);
    std::vector<Individual> records;
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        records.push_back(individualFromRow(parents, i));
    }
    ParentPanel panel = makeParentPanel(records, static_cast<std::size_t>(loci), -99);
    if (sliced) panel.sliced = makeSlicedScreen(panel, radius);
    std::vector<PanelSon> prepared(sons.rowCount());
    for (std::size_t i = 0; i < sons.rowCount(); ++i) {
        preparePanelSon(panel, sonFromRow(sons, i).genotype.loci, -99, prepared[i]);
    }
    std::vector<std::size_t> matches(records.size());
    for (auto _ : state) {
        for (const PanelSon& son : prepared) {
            benchmark::DoNotOptimize(findPanelMatches(panel, son, radius, matches.data()));
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(prepared.size() * records.size()));
    // 1 where the run would choose the bit-sliced screen.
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
    std::vector<SonRecord> sons;
    std::vector<Family> families;
};

const FamilyHeavy& familyHeavy() {
    static const FamilyHeavy data = [] {
        FamilyHeavy built;
        Data tables = simulatedTables(300, 300, 200, 3);
        findCandidateParents(tables.parents, tables.sons, built.sons, 8, 1);
        assembleFamilies(built.sons, built.families);
        return built;
    }();
    return data;
}

void BM_AssembleFamilies(benchmark::State& state) {
    const FamilyHeavy& data = familyHeavy();
    for (auto _ : state) {
        std::vector<Family> families;
        assembleFamilies(data.sons, families);
        benchmark::DoNotOptimize(families.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.families.size()));
}
BENCHMARK(BM_AssembleFamilies)->Unit(benchmark::kMillisecond);

void BM_ReportWriting(benchmark::State& state) {
    const FamilyHeavy& data = familyHeavy();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CountingBuffer parentBuffer;
        CountingBuffer tableBuffer;
        CountingBuffer genotypeBuffer;
        std::ostream parentReport(&parentBuffer);
        std::ostream familyTable(&tableBuffer);
        std::ostream genotypes(&genotypeBuffer);
        writeParentReport(parentReport, data.sons);
        writeFamilyReport(familyTable, genotypes, data.families);
        bytes += parentBuffer.count + tableBuffer.count + genotypeBuffer.count;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReportWriting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
