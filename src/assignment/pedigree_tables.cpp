#include <algorithm>
#include <ostream>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <string_view>

#include "reports/run_overview.hpp"
#include "reports/text_writer.hpp"

namespace parentmatch {

namespace {

std::string_view parentName(const Dataset& data, std::size_t parent) {
    return parent == noParent ? std::string_view("NA")
                              : std::string_view(data.parentNames()[parent]);
}

// An assignment made for another data set would name offspring or parents
// this one lacks.
void requireFits(const Dataset& data, const Assignment& assignment) {
    const std::size_t parents = data.parents().individualCount();
    const auto fits = [parents](const PairScore& p) {
        return (p.dam == noParent || p.dam < parents) && (p.sire == noParent || p.sire < parents);
    };
    bool fitting = assignment.offspring.size() == data.offspringNames().size();
    for (const OffspringAssignment& a : assignment.offspring) {
        if (!fitting) break;
        fitting = (!a.best || fits(*a.best)) && (!a.second || fits(*a.second)) &&
                  std::all_of(a.rankedPairs.begin(), a.rankedPairs.end(), fits);
    }
    if (!fitting) {
        throw Error(
            "an assignment needs one decision per offspring of the data set, naming its parents "
            "only");
    }
}

}  // namespace

void writePedigreeTable(std::ostream& out, const Dataset& data, const Assignment& assignment) {
    requireFits(data, assignment);
    TextWriter t(out);
    t << "offspring\tdam\tsire\tstatus\tscore\tdelta\tmismatches\tdeviation\tloci_compared"
         "\tsecond_dam\tsecond_sire\tsecond_score\tsecond_mismatches\tsecond_deviation\n";
    for (std::size_t i = 0; i < assignment.offspring.size(); ++i) {
        const OffspringAssignment& a = assignment.offspring[i];
        std::size_t dam = noParent;
        std::size_t sire = noParent;
        if (a.best &&
            (a.status == AssignmentStatus::Assigned || a.status == AssignmentStatus::DamOnly)) {
            dam = a.best->dam;
        }
        if (a.best &&
            (a.status == AssignmentStatus::Assigned || a.status == AssignmentStatus::SireOnly)) {
            sire = a.best->sire;
        }
        t << std::string_view(data.offspringNames()[i]) << '\t' << parentName(data, dam) << '\t'
          << parentName(data, sire) << '\t' << statusWords[static_cast<std::size_t>(a.status)]
          << '\t';
        if (a.best) {
            writeThousandths(t, a.best->score);
            t << '\t';
            if (a.delta) {
                writeThousandths(t, *a.delta);
            } else {
                t << "NA";
            }
            t << '\t' << a.best->mismatches << '\t' << a.best->deviation << '\t'
              << a.best->lociCompared << '\t';
        } else {
            t << "NA\tNA\tNA\tNA\tNA\t";
        }
        if (a.second) {
            t << parentName(data, a.second->dam) << '\t' << parentName(data, a.second->sire)
              << '\t';
            writeThousandths(t, a.second->score);
            t << '\t' << a.second->mismatches << '\t' << a.second->deviation << '\n';
        } else {
            t << "NA\tNA\tNA\tNA\tNA\n";
        }
    }
    t.flush();
}

void writePairsTable(std::ostream& out, const Dataset& data, const Assignment& assignment) {
    requireFits(data, assignment);
    TextWriter t(out);
    t << "offspring\trank\tdam\tsire\tscore\tbehind_best\tmismatches\tdeviation\tloci_compared\n";
    for (std::size_t i = 0; i < assignment.offspring.size(); ++i) {
        const auto& pairs = assignment.offspring[i].rankedPairs;
        const std::string_view name = data.offspringNames()[i];
        for (std::size_t rank = 0; rank < pairs.size(); ++rank) {
            const PairScore& p = pairs[rank];
            t << name << '\t' << static_cast<std::int32_t>(rank + 1) << '\t'
              << parentName(data, p.dam) << '\t' << parentName(data, p.sire) << '\t';
            writeThousandths(t, p.score);
            t << '\t';
            writeThousandths(t, pairs[0].score - p.score);
            t << '\t' << p.mismatches << '\t' << p.deviation << '\t' << p.lociCompared << '\n';
        }
    }
    t.flush();
}

}  // namespace parentmatch
