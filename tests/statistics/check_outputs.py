#!/usr/bin/env python3
"""Runs parentmatch with --markers, --summary and --report on a legacy data
directory and checks the outputs apart from the program's own code: the marker
table against the formulas computed here (to 0.001), the summary as JSON with
the same assignment power, and every <svg> of the report as well-formed XML
in a page that loads nothing from outside.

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
TOLERANCE = 0.001


def read_parents(path):
    rows = []
    for line in Path(path).read_text().splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        rows.append([int(v) for v in line.split()])
    return rows


def locus_statistics(genotypes):
    """genotypes: (a, b) of the parents typed at one locus."""
    n = len(genotypes)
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


def check(condition, message, failures):
    if not condition:
        failures.append(message)


def main():
    program, data = Path(sys.argv[1]), Path(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name in ("parents.PAR", "sons.PRO"):
            shutil.copy(data / name, work)
        run = subprocess.run([str(program), "-r", "2", "--markers", "markers.tsv",
                              "--summary", "summary.json", "--report", "report.html"],
                             cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            sys.exit("parentmatch failed with status %d" % run.returncode)
        markers = Path(work, "markers.tsv").read_text().splitlines()
        summary = json.loads(Path(work, "summary.json").read_text())
        report = Path(work, "report.html").read_text()

    rows = read_parents(data / "parents.PAR")
    expected = expected_table(rows)
    header = markers[0].split("\t")
    check(header == ["locus", "typed", "alleles", "Ho", "He", "PIC", "null_freq", "excl1",
                     "excl2", "excl_pair", "mismatch_rate"], "marker table header", failures)
    check(len(markers) == len(expected) + 2, "one row per locus and a combined row", failures)
    print("locus  " + "  ".join("%9s" % c for c in header[1:10]) + "   max |diff|")
    for i, want in enumerate(expected):
        got = dict(zip(header, markers[1 + i].split("\t")))
        check(got["locus"] == "L%d" % (i + 1), "locus name L%d" % (i + 1), failures)
        check(got["mismatch_rate"] == "NA", "no mismatch rate without a decision", failures)
        worst = 0.0
        for column, value in want.items():
            if column in ("typed", "alleles"):
                check(int(got[column]) == value, "L%d %s" % (i + 1, column), failures)
            else:
                worst = max(worst, abs(float(got[column]) - value))
        check(worst <= TOLERANCE, "L%d differs by %.6f" % (i + 1, worst), failures)
        print("L%-5d " % (i + 1) + "  ".join(
            "%9d" % want[c] if c in ("typed", "alleles") else "%9.4f" % want[c]
            for c in header[1:10]) + "   %.6f" % worst)

    combined = {c: 1 - math.prod(1 - w[c] for w in expected)
                for c in ("excl1", "excl2", "excl_pair")}
    got = dict(zip(header, markers[-1].split("\t")))
    check(got["locus"] == "combined", "combined row last", failures)
    for column, value in combined.items():
        check(abs(float(got[column]) - value) <= TOLERANCE, "combined " + column, failures)
        check(abs(summary["markers"]["combined"][column] - value) <= 1e-9,
              "summary combined " + column, failures)

    dams = sum(1 for r in rows if r[-1] < MOTHER_ID_LIMIT)
    sires = len(rows) - dams
    power = (combined["excl2"] ** (dams + sires - 2)
             * combined["excl_pair"] ** ((dams - 1) * (sires - 1)))
    print("design %d x %d, combined excl2 %.6f, excl_pair %.9f, assignment power %.6f" %
          (dams, sires, combined["excl2"], combined["excl_pair"], power))
    check(abs(summary["assignment_power"] - power) <= 1e-9, "summary assignment power",
          failures)
    check(summary["counts"]["dams"] == dams and summary["counts"]["sires"] == sires,
          "summary counts of dams and sires", failures)
    check(summary["counts"]["loci"] == len(expected), "summary locus count", failures)

    svgs = re.findall(r"<svg\b.*?</svg>", report, flags=re.S)
    for number, svg in enumerate(svgs):
        try:
            ElementTree.fromstring(svg)
        except ElementTree.ParseError as error:
            failures.append("svg %d is not well-formed XML: %s" % (number, error))
    # Heterozygosity per locus, then one allele-size plot per locus.
    check(len(svgs) == 1 + len(expected), "%d svg plots" % len(svgs), failures)
    check(report.count("<svg") == len(svgs), "every <svg> is closed", failures)
    check(not re.search(r"<script|\b(src|href)\s*=|url\((?!#)", report, flags=re.I),
          "the page loads nothing and runs no script", failures)
    print("report: %d svg plots, all well-formed" % len(svgs))

    for failure in failures:
        print("FAILED: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
