#!/usr/bin/env python3
"""Runs parentmatch with --markers, --summary, --report and --pedigree on a
legacy data directory and checks the outputs apart from the program's own code:
the marker table against the formulas computed here (to 0.001), its mismatch
rates against the trios of the pedigree, the summary as JSON with the same
assignment power, and every <svg> of the report as well-formed XML in a page
that loads nothing from outside.

    check_outputs.py PROGRAM DATA_DIRECTORY"""
import json
import math
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from collections import Counter
from pathlib import Path

MOTHER_ID_LIMIT = 2000
RADIUS = 2
TOLERANCE = 0.001


def read_parents(path):
    rows = []
    for line in Path(path).read_text().splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        rows.append([int(v) for v in line.split()])
    return rows


def locus_statistics(genotypes):
    """genotypes: (a, b) of the parents typed at one locus; None when none is."""
    n = len(genotypes)
    if n == 0:
        return None
    copies = Counter(a for g in genotypes for a in g)
    p = [c / (2 * n) for c in copies.values()]
    ho = sum(1 for a, b in genotypes if a != b) / n
    he = 2 * n / (2 * n - 1) * (1 - sum(x * x for x in p))
    pic = 1 - sum(x * x for x in p) - sum(
        2 * p[i] ** 2 * p[j] ** 2 for i in range(len(p)) for j in range(i + 1, len(p)))
    a = {k: sum(x ** k for x in p) for k in range(2, 7)}
    excl1 = 1 - 4 * a[2] + 2 * a[2] ** 2 + 4 * a[3] - 3 * a[4]
    excl2 = 1 - 2 * a[2] + a[3] + 2 * a[4] - 3 * a[5] - 2 * a[2] ** 2 + 3 * a[2] * a[3]
    pair = (1 + 4 * a[4] - 4 * a[5] - 3 * a[6] - 8 * a[2] ** 2 + 8 * a[2] * a[3]
            + 2 * a[3] ** 2)
    return {"typed": n, "alleles": len(copies), "Ho": ho, "He": he, "PIC": pic,
            "null_freq": (he - ho) / (1 + he), "excl1": excl1, "excl2": excl2,
            "excl_pair": pair}


def expected_table(rows):
    loci = (len(rows[0]) - 1) // 2
    table = []
    for locus in range(loci):
        typed = [(r[2 * locus], r[2 * locus + 1]) for r in rows
                 if r[2 * locus] > 0 and r[2 * locus + 1] > 0]
        table.append(locus_statistics(typed))
    return table


def read_sons(path):
    return [[int(v) for v in line.split()] for line in Path(path).read_text().splitlines()
            if line.strip() and not line.lstrip().startswith("#")]


def typed(row, locus):
    return row[2 * locus] > 0 and row[2 * locus + 1] > 0


def trio_mismatches(child, dam, sire, locus):
    o = child[2 * locus:2 * locus + 2]
    d = dam[2 * locus:2 * locus + 2]
    s = sire[2 * locus:2 * locus + 2]
    near = lambda a, pair: any(abs(a - b) <= RADIUS for b in pair)
    return not ((near(o[0], d) and near(o[1], s)) or (near(o[1], d) and near(o[0], s)))


def expected_mismatch_rates(pedigree, parents, sons, loci):
    """Per locus, among assigned offspring whose trio is typed there, the share
    that no way of taking one allele from the dam and one from the sire
    explains within the radius."""
    by_id = {str(r[-1]): r for r in parents}
    header = pedigree[0].split("\t")
    compared, mismatched = [0] * loci, [0] * loci
    for line in pedigree[1:]:
        row = dict(zip(header, line.split("\t")))
        if row["status"] != "assigned":
            continue
        child, dam, sire = sons[int(row["offspring"]) - 1], by_id[row["dam"]], by_id[row["sire"]]
        for locus in range(loci):
            if typed(child, locus) and typed(dam, locus) and typed(sire, locus):
                compared[locus] += 1
                mismatched[locus] += trio_mismatches(child, dam, sire, locus)
    return [m / c if c else None for m, c in zip(mismatched, compared)]


def check(condition, message, failures):
    if not condition:
        failures.append(message)


def main():
    program, data = Path(sys.argv[1]), Path(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name in ("parents.PAR", "sons.PRO"):
            shutil.copy(data / name, work)
        for arguments in (["--markers", "alone.tsv"],
                          ["--markers", "markers.tsv", "--summary", "summary.json", "--report",
                           "report.html", "--pedigree", "pedigree.tsv"]):
            run = subprocess.run([str(program), "-r", str(RADIUS)] + arguments, cwd=work,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print(run.stdout, run.stderr)
                sys.exit("parentmatch failed with status %d" % run.returncode)
        alone = Path(work, "alone.tsv").read_text().splitlines()
        markers = Path(work, "markers.tsv").read_text().splitlines()
        # NaN or Infinity would make the file no JSON for other readers.
        summary = json.loads(Path(work, "summary.json").read_text(),
                             parse_constant=lambda name: failures.append("summary holds " + name))
        report = Path(work, "report.html").read_text()
        pedigree = Path(work, "pedigree.tsv").read_text().splitlines()

    rows = read_parents(data / "parents.PAR")
    expected = expected_table(rows)
    rates = expected_mismatch_rates(pedigree, rows, read_sons(data / "sons.PRO"), len(expected))
    check(all(line.split("\t")[-1] == "NA" for line in alone[1:]),
          "no mismatch rate without a decision", failures)
    check([line.split("\t")[:-1] for line in alone] ==
          [line.split("\t")[:-1] for line in markers], "the same statistics with a decision",
          failures)
    header = markers[0].split("\t")
    check(header == ["locus", "typed", "alleles", "Ho", "He", "PIC", "null_freq", "excl1",
                     "excl2", "excl_pair", "mismatch_rate"], "marker table header", failures)
    check(len(markers) == len(expected) + 2, "one row per locus and a combined row", failures)
    print("locus  " + "  ".join("%9s" % c for c in header[1:10]) + "   max |diff|")
    for i, want in enumerate(expected):
        got = dict(zip(header, markers[1 + i].split("\t")))
        check(got["locus"] == "L%d" % (i + 1), "locus name L%d" % (i + 1), failures)
        if rates[i] is None:
            check(got["mismatch_rate"] == "NA", "L%d mismatch rate NA" % (i + 1), failures)
        else:
            check(abs(float(got["mismatch_rate"]) - rates[i]) <= TOLERANCE,
                  "L%d mismatch rate %s, expected %.4f" % (i + 1, got["mismatch_rate"], rates[i]),
                  failures)
        worst = 0.0
        if want is None:
            check(got["typed"] == "0" and got["alleles"] == "0" and
                  all(got[c] == "NA" for c in header[3:10]),
                  "L%d untyped: NA from Ho to excl_pair" % (i + 1), failures)
            print("L%-5d untyped" % (i + 1))
            continue
        for column, value in want.items():
            if column in ("typed", "alleles"):
                check(int(got[column]) == value, "L%d %s" % (i + 1, column), failures)
            else:
                worst = max(worst, abs(float(got[column]) - value))
        check(worst <= TOLERANCE, "L%d differs by %.6f" % (i + 1, worst), failures)
        print("L%-5d " % (i + 1) + "  ".join(
            "%9d" % want[c] if c in ("typed", "alleles") else "%9.4f" % want[c]
            for c in header[1:10]) + "   %.6f" % worst + "   mismatch rate %s" % (
                "NA" if rates[i] is None else "%.4f" % rates[i]))

    combined = {c: 1 - math.prod(1 - w[c] for w in expected if w)
                for c in ("excl1", "excl2", "excl_pair")}
    got = dict(zip(header, markers[-1].split("\t")))
    check(got["locus"] == "combined", "combined row last", failures)
    for column, value in combined.items():
        check(abs(float(got[column]) - value) <= TOLERANCE, "combined " + column, failures)
        check(abs(summary["markers"]["combined"][column] - value) <= 1e-9,
              "summary combined " + column, failures)

    dams = sum(1 for r in rows if r[-1] < MOTHER_ID_LIMIT)
    sires = len(rows) - dams
    power = None
    if dams and sires:
        power = (combined["excl2"] ** (dams + sires - 2)
                 * combined["excl_pair"] ** ((dams - 1) * (sires - 1)))
    print("design %d x %d, combined excl2 %.6f, excl_pair %.9f, assignment power %s" %
          (dams, sires, combined["excl2"], combined["excl_pair"],
           "none" if power is None else "%.6f" % power))
    if power is None:
        check(summary["assignment_power"] is None, "no assignment power without a pair",
              failures)
    else:
        check(summary["assignment_power"] is not None and
              abs(summary["assignment_power"] - power) <= 1e-9, "summary assignment power",
              failures)
    check(summary["counts"]["dams"] == dams and summary["counts"]["sires"] == sires,
          "summary counts of dams and sires", failures)
    check(summary["counts"]["loci"] == len(expected), "summary locus count", failures)
    statuses = Counter(line.split("\t")[3].replace("-", "_") for line in pedigree[1:])
    check(summary["decision"]["counts"] == {s: statuses[s] for s in summary["decision"]["counts"]}
          and sum(statuses.values()) == len(pedigree) - 1,
          "summary counts the offspring of the pedigree per status", failures)

    svgs = re.findall(r"<svg\b.*?</svg>", report, flags=re.S)
    for number, svg in enumerate(svgs):
        try:
            ElementTree.fromstring(svg)
        except ElementTree.ParseError as error:
            failures.append("svg %d is not well-formed XML: %s" % (number, error))
    # Heterozygosity, scores, status counts and mismatch rates, then one
    # allele-size plot per locus.
    check(len(svgs) == 4 + len(expected), "%d svg plots" % len(svgs), failures)
    check(report.count("<svg") == len(svgs), "every <svg> is closed", failures)
    coordinates = re.findall(r'\s(?:x|y|x1|x2|y1|y2|cx|cy|r|width|height)="([^"]*)"', report)
    check(all(re.fullmatch(r"\d+(\.\d+)?|-\d+\.\d+", c) for c in coordinates) and
          not re.search(r'\s(?:width|height)="-', report),
          "every coordinate a finite number, no width or height below zero", failures)
    check(not re.search(r"<script|\b(src|href)\s*=|url\((?!#)", report, flags=re.I),
          "the page loads nothing and runs no script", failures)
    print("report: %d svg plots, all well-formed" % len(svgs))

    for failure in failures:
        print("FAILED: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
