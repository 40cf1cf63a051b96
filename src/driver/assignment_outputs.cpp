#include "driver/assignment_outputs.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "model/legacy_dataset.hpp"

namespace parentmatch {

namespace {

std::string threshold(double value) {
    if (value == std::numeric_limits<double>::infinity()) return "none (never met)";
    if (value == -std::numeric_limits<double>::infinity()) return "any";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

std::optional<std::string> assignmentFileClash(const RunSettings& settings) {
    const std::pair<const std::optional<std::string>*, const char*> files[] = {
        {&settings.pedigreeFile, "--pedigree"}, {&settings.pairsFile, "--pairs"}};
    std::vector<std::string> takenFiles = {"parents.PAR", "sons.PRO"};
    takenFiles.insert(takenFiles.end(), reportFileNames.begin(), reportFileNames.end());
    if (settings.named.namedInput()) {
        takenFiles.push_back(*settings.named.parentsFile);
        takenFiles.push_back(*settings.named.offspringFile);
    }
    for (const auto& [path, option] : files) {
        if (!*path) continue;
        for (const std::string& taken : takenFiles) {
            if (sameFile(**path, taken)) {
                return std::string(option) + " " + **path + " is " + taken +
                       ", which the run reads or writes; name another file";
            }
        }
    }
    if (settings.pedigreeFile && settings.pairsFile &&
        sameFile(*settings.pedigreeFile, *settings.pairsFile)) {
        return "--pedigree and --pairs name the same file; name two files";
    }
    return std::nullopt;
}

bool wantsAssignment(const RunSettings& settings) {
    return settings.pedigreeFile.has_value() || settings.pairsFile.has_value();
}

AssignmentParameters assignmentParameters(const RunSettings& settings,
                                          const RunParameters& parameters) {
    AssignmentParameters wanted;
    wanted.tolerance = parameters.radius;
    wanted.errorRate = settings.errorRate;
    wanted.maxMismatches = settings.maxMismatches;
    wanted.threads = settings.threads;
    return wanted;
}

void writeAssignmentOutputs(OutputSet& outputs, const RunSettings& settings, const Dataset& data,
                            const Assignment& assignment) {
    if (settings.pedigreeFile)
        writePedigreeTable(outputs.open(*settings.pedigreeFile), data, assignment);
    if (settings.pairsFile) writePairsTable(outputs.open(*settings.pairsFile), data, assignment);
}

void writeAssignmentSummary(std::ostream& err, const AssignmentSummary& s) {
    const AssignmentThresholds& t = s.thresholds;
    char share[32];
    std::snprintf(share, sizeof share, "%.3f", s.unsampledShare);
    err << "parentmatch: assignment: " << s.assigned << " assigned, " << s.ambiguous
        << " ambiguous, " << s.damOnly << " dam-only, " << s.sireOnly << " sire-only, "
        << s.unassigned << " unassigned\n"
        << "parentmatch: assignment: estimated share of sons with a parent not sampled: " << share
        << '\n'
        << "parentmatch: assignment: thresholds: score >= " << threshold(t.minScore)
        << ", delta >= " << threshold(t.minDelta) << " (with mismatches "
        << threshold(t.minDeltaWithMismatches)
        << "), each parent adds >= " << threshold(t.minParentEvidence) << " (with mismatches "
        << threshold(t.minParentEvidenceWithMismatches)
        << "), lone parent score >= " << threshold(t.minSingleScore)
        << ", mismatches <= " << t.maxMismatches << ", loci compared >= " << t.minLociCompared
        << '\n'
        << "parentmatch: assignment: " << s.method << '\n';
}

}  // namespace parentmatch
