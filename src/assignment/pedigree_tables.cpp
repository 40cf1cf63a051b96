#include <charconv>
#include <cmath>
#include <cstdio>
#include <parentmatch/parentmatch.hpp>
#include <string>

namespace parentmatch {

namespace {

const char* statusName(AssignmentStatus status) {
    switch (status) {
        case AssignmentStatus::Assigned:
            return "assigned";
        case AssignmentStatus::Ambiguous:
            return "ambiguous";
        case AssignmentStatus::DamOnly:
            return "dam-only";
        case AssignmentStatus::SireOnly:
            return "sire-only";
        case AssignmentStatus::Unassigned:
            return "unassigned";
    }
    return "unassigned";
}

// Three decimals, the same on every platform; never "-0.000".
std::string decimal(double value) {
    char text[64];
    // to_chars rounds as printf does, only much faster; printf spells the rest.
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    std::string result;
    if (std::isfinite(value) && end.ec == std::errc{}) {
        result.assign(text, end.ptr);
    } else {
        std::snprintf(text, sizeof text, "%.3f", value);
        result = text;
    }
    if (result == "-0.000") result = "0.000";
    return result;
}

std::string parentName(const Dataset& data, std::size_t parent) {
    return parent == noParent ? std::string("NA") : data.parentNames()[parent];
}

}  // namespace

void writePedigreeTable(std::ostream& out, const Dataset& data, const Assignment& assignment) {
    out << "offspring\tdam\tsire\tstatus\tscore\tdelta\tmismatches\tdeviation\tloci_compared"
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
        out << data.offspringNames()[i] << '\t' << parentName(data, dam) << '\t'
            << parentName(data, sire) << '\t' << statusName(a.status) << '\t';
        if (a.best) {
            out << decimal(a.best->score) << '\t'
                << (a.delta ? decimal(*a.delta) : std::string("NA")) << '\t' << a.best->mismatches
                << '\t' << a.best->deviation << '\t' << a.best->lociCompared << '\t';
        } else {
            out << "NA\tNA\tNA\tNA\tNA\t";
        }
        if (a.second) {
            out << parentName(data, a.second->dam) << '\t' << parentName(data, a.second->sire)
                << '\t' << decimal(a.second->score) << '\t' << a.second->mismatches << '\t'
                << a.second->deviation << '\n';
        } else {
            out << "NA\tNA\tNA\tNA\tNA\n";
        }
    }
}

void writePairsTable(std::ostream& out, const Dataset& data, const Assignment& assignment) {
    out << "offspring\trank\tdam\tsire\tscore\tbehind_best\tmismatches\tdeviation\tloci_compared\n";
    for (std::size_t i = 0; i < assignment.offspring.size(); ++i) {
        const auto& pairs = assignment.offspring[i].rankedPairs;
        for (std::size_t rank = 0; rank < pairs.size(); ++rank) {
            const PairScore& p = pairs[rank];
            out << data.offspringNames()[i] << '\t' << rank + 1 << '\t' << parentName(data, p.dam)
                << '\t' << parentName(data, p.sire) << '\t' << decimal(p.score) << '\t'
                << decimal(pairs[0].score - p.score) << '\t' << p.mismatches << '\t' << p.deviation
                << '\t' << p.lociCompared << '\n';
        }
    }
}

}  // namespace parentmatch
