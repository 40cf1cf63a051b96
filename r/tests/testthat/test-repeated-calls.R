simulated_data <- function() {
  dir <- example_dir("simulated")
  list(parents = read_genotypes(file.path(dir, "parents.PAR")),
       offspring = read_genotypes(file.path(dir, "sons.PRO")),
       truth = utils::read.delim(file.path(dir, "truth.tsv"), colClasses = "character"))
}

test_that("200 calls over varying radii each give the first call's result for that radius", {
  parents <- shrimp_parents()
  radii <- 0:4
  first <- lapply(radii, function(r) assign_parents(parents, penaeus_monodon$offspring, r))
  for (call in seq_len(200)) {
    r <- radii[(call * 3) %% length(radii) + 1L]
    # Every other call on two threads: the result must not depend on it.
    again <- assign_parents(parents, penaeus_monodon$offspring, r, threads = 1 + call %% 2)
    expect_identical(again, first[[r + 1L]], label = sprintf("call %d, radius %d", call, r))
  }
})

test_that("two data sets with different loci alternate in one session", {
  simulated <- simulated_data()
  shrimp <- assign_parents(shrimp_parents(), penaeus_monodon$offspring, 2)
  other <- assign_parents(simulated$parents, simulated$offspring, 2)
  expect_identical(nrow(other), 200L)
  for (i in 1:3) {
    expect_identical(assign_parents(simulated$parents, simulated$offspring, 2), other)
    expect_identical(assign_parents(shrimp_parents(), penaeus_monodon$offspring, 2), shrimp)
  }
  expect_identical(marker_stats(simulated$parents)$locus, paste0("L", 1:10))
  expect_identical(marker_stats(shrimp_parents())$locus, unique(sub("_[12]$", "",
                   names(penaeus_monodon$dams)[-(1:2)])))
  expect_error(assign_parents(shrimp_parents(), simulated$offspring), "same loci")
})

test_that("the simulated example assigns most offspring and almost none wrongly", {
  simulated <- simulated_data()
  pedigree <- assign_parents(simulated$parents, simulated$offspring, radius = 2)
  if (!is.null(program_path())) {
    dir <- example_dir("simulated")
    run <- run_program(file.path(dir, c("parents.PAR", "sons.PRO")),
                       c("--radius", "2", "--pedigree", "pedigree.tsv"))
    expect_equal(without_attributes(pedigree), read_program_table(file.path(run, "pedigree.tsv")),
                 ignore_attr = TRUE)
  }
  assigned <- pedigree$status == "assigned"
  right <- assigned & pedigree$dam == simulated$truth$mother &
    pedigree$sire == simulated$truth$father
  expect_gt(sum(assigned), 0.7 * nrow(pedigree))
  expect_lte(sum(assigned & !right), 0.02 * sum(assigned))
  counts <- attr(pedigree, "summary")$counts
  expect_equal(unname(counts["assigned"]), sum(assigned))
})
