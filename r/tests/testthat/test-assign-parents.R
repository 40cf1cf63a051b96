shrimp_files <- function() file.path(example_dir("penaeus_monodon"), c("parents.PAR", "sons.PRO"))

test_that("the shrimp pedigree equals the program's pedigree table", {
  pedigree <- assign_parents(shrimp_parents(), penaeus_monodon$offspring, radius = 2)
  expected <- if (is.null(program_path())) {
    read_program_table(test_path("golden", "penaeus_monodon_pedigree.tsv"))
  } else {
    run <- run_program(shrimp_files(), c("--radius", "2", "--pedigree", "pedigree.tsv"))
    read_program_table(file.path(run, "pedigree.tsv"))
  }
  expect_equal(without_attributes(pedigree), expected, ignore_attr = TRUE)
  expect_identical(pedigree$status, rep("assigned", 59))
  expect_identical(pedigree$dam, penaeus_monodon$truth$dam)
  expect_identical(pedigree$sire, penaeus_monodon$truth$sire)
})

test_that("the pairs and the pedigree equal the program's at other radii and settings", {
  skip_if(is.null(program_path()), "PARENTMATCH_PROGRAM does not name the built program")
  settings <- list(list(radius = 0, error_rate = 0.01, max_mismatches = NULL),
                   list(radius = 4, error_rate = 0.05, max_mismatches = 1),
                   list(radius = 8, error_rate = 0.001, max_mismatches = NULL))
  for (s in settings) {
    arguments <- c("--radius", s$radius, "--error-rate", s$error_rate, "--pedigree", "p.tsv",
                   "--pairs", "q.tsv", if (!is.null(s$max_mismatches))
                     c("--max-mismatches", s$max_mismatches))
    run <- run_program(shrimp_files(), arguments)
    pedigree <- assign_parents(shrimp_parents(), penaeus_monodon$offspring, s$radius,
                               s$error_rate, s$max_mismatches)
    pairs <- candidate_pairs(shrimp_parents(), penaeus_monodon$offspring, s$radius,
                             s$error_rate, s$max_mismatches)
    expect_equal(without_attributes(pedigree), read_program_table(file.path(run, "p.tsv")),
                 ignore_attr = TRUE)
    expect_equal(pairs, read_program_table(file.path(run, "q.tsv")), ignore_attr = TRUE)
  }
})

test_that("the pedigree is plain columns with the thresholds and summary attached", {
  pedigree <- assign_parents(shrimp_parents(), penaeus_monodon$offspring)
  expect_false(any(vapply(pedigree, is.factor, logical(1))))
  expect_type(pedigree$mismatches, "integer")
  expect_type(pedigree$score, "double")
  thresholds <- attr(pedigree, "thresholds")
  expect_setequal(names(thresholds), c("min_score", "min_delta", "min_delta_with_mismatches",
                                       "min_parent_evidence",
                                       "min_parent_evidence_with_mismatches",
                                       "min_single_score", "max_mismatches",
                                       "min_loci_compared"))
  summary <- attr(pedigree, "summary")
  expect_equal(sum(summary$counts), 59)
  expect_equal(unname(summary$counts["assigned"]), 59)
  expect_true(summary$unsampled_share >= 0 && summary$unsampled_share <= 1)
  expect_match(summary$method, "simulated")
})

test_that("without a dam in the data only the parents the status names are given", {
  parents <- shrimp_parents()
  pedigree <- assign_parents(parents[parents$id != "1001", ], penaeus_monodon$offspring)
  kept <- penaeus_monodon$truth$dam != "1001"
  expect_identical(pedigree$dam[kept], penaeus_monodon$truth$dam[kept])
  expect_true("sire-only" %in% pedigree$status[!kept])
  expect_true(all(is.na(pedigree$dam[pedigree$status %in% c("sire-only", "unassigned", "ambiguous")])))
  expect_true(all(is.na(pedigree$sire[pedigree$status %in% c("dam-only", "unassigned", "ambiguous")])))
  expect_true(all(!is.na(pedigree$sire[pedigree$status == "sire-only"])))
})
