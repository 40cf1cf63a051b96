#pragma once

#include <parentmatch/parentmatch.hpp>

#include "input/genotype_table.hpp"
#include "model/legacy_dataset.hpp"
#include "simulator.hpp"

namespace parentmatch {

// Simulated tables read as the program reads them.
inline Dataset legacyDataset(const bench::SimulatedData& simulated) {
    return datasetFromLegacyTables(parseGenotypeTable(simulated.parents, "parents.PAR", -99, "#"),
                                   parseGenotypeTable(simulated.sons, "sons.PRO", -99, "#"),
                                   RunParameters{}.motherIdLimit);
}

}  // namespace parentmatch
