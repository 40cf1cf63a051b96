test_that("marker statistics follow the formulas on a hand-checked locus", {
  # Locus A: alleles 100, 102, 104 with counts 3, 3, 2 among 4 typed parents,
  # one of them homozygous; locus B typed in three parents only.
  parents <- data.frame(id = c("F1", "F2", "M1", "M2"), sex = c("F", "F", "M", "M"),
                        A_1 = c(100, 100, 102, 100), A_2 = c(102, 104, 104, 102),
                        B_1 = c(200, NA, 200, 202), B_2 = c(200, NA, 202, 202))
  markers <- marker_stats(parents)
  expect_identical(markers$locus, c("A", "B"))
  expect_identical(markers$typed, c(4, 3))
  p <- c(3, 3, 2) / 8
  a <- function(k) sum(p^k)
  expect_equal(markers$Ho[1], 1)
  expect_equal(markers$He[1], 8 / 7 * (1 - a(2)))
  pic <- 1 - a(2) - sum(outer(p^2, p^2)[upper.tri(diag(3))] * 2)
  expect_equal(markers$PIC[1], pic)
  expect_equal(markers$null_freq[1], (markers$He[1] - 1) / (1 + markers$He[1]))
  expect_equal(markers$excl1[1], 1 - 4 * a(2) + 2 * a(2)^2 + 4 * a(3) - 3 * a(4))
  expect_equal(markers$Ho[2], 1 / 3)
  expect_true(all(is.na(markers$mismatch_rate)))
  combined <- attr(markers, "combined")
  expect_equal(unname(combined["excl1"]), 1 - prod(1 - markers$excl1))
  expect_identical(attr(markers, "design"), c(dams = 2, sires = 2))
})

test_that("a lone parent of unknown sex makes no pair and has no assignment power", {
  lone <- data.frame(id = "U1", sex = "U", A_1 = 100, A_2 = 102)
  markers <- marker_stats(lone)
  expect_identical(attr(markers, "design"), c(dams = 1, sires = 1))
  expect_true(is.na(attr(markers, "assignment_power")))
  pair <- data.frame(id = c("U1", "M1"), sex = c("U", "M"), A_1 = c(100, 104), A_2 = c(102, 106))
  expect_false(is.na(attr(marker_stats(pair), "assignment_power")))
})

test_that("with offspring the mismatch rates of the assigned trios are given", {
  markers <- marker_stats(shrimp_parents(), penaeus_monodon$offspring, radius = 2)
  expect_identical(nrow(markers), 7L)
  expect_true(all(markers$mismatch_rate >= 0 & markers$mismatch_rate <= 1))
  expect_type(markers$suspicious, "logical")
  power <- attr(markers, "assignment_power")
  expect_true(power > 0.99 && power <= 1)
  without <- marker_stats(shrimp_parents())
  expect_equal(without[, 1:10], markers[, 1:10])
})

test_that("the marker table equals the program's for the shrimp data", {
  skip_if(is.null(program_path()), "PARENTMATCH_PROGRAM does not name the built program")
  run <- run_program(file.path(example_dir("penaeus_monodon"), c("parents.PAR", "sons.PRO")),
                     c("--radius", "2", "--pedigree", "p.tsv", "--markers", "m.tsv"))
  expected <- read_program_table(file.path(run, "m.tsv"))
  markers <- marker_stats(shrimp_parents(), penaeus_monodon$offspring, radius = 2)
  loci <- expected[expected$locus != "combined", ]
  expect_identical(paste0("L", 1:7), loci$locus)
  # The program writes four decimals.
  for (column in setdiff(names(loci), "locus")) {
    expect_identical(is.na(markers[[column]]), is.na(loci[[column]]), label = column)
    expect_lte(max(abs(markers[[column]] - loci[[column]]), 0, na.rm = TRUE), 5.1e-5,
               label = column)
  }
  combined <- expected[expected$locus == "combined", c("excl1", "excl2", "excl_pair")]
  expect_lte(max(abs(attr(markers, "combined") - unlist(combined))), 5.1e-5)
})

test_that("parents alone report their rounded sizes once", {
  parents <- transform(shrimp_parents(), DTLP109_1 = DTLP109_1 + 0.4)
  messages <- character()
  withCallingHandlers(marker_stats(parents), message = function(m) {
    messages <<- c(messages, conditionMessage(m))
    invokeRestart("muffleMessage")
  })
  expect_identical(messages, "parents: 26 decimal allele sizes rounded to whole base pairs\n")
})
