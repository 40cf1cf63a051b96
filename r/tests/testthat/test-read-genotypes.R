test_that("legacy tables read as the shrimp data frames, locus names aside", {
  dir <- example_dir("penaeus_monodon")
  parents <- read_genotypes(file.path(dir, "parents.PAR"))
  offspring <- read_genotypes(file.path(dir, "sons.PRO"))
  expect_identical(unname(as.list(parents)), unname(as.list(shrimp_parents())))
  expect_identical(unname(as.list(offspring)), unname(as.list(penaeus_monodon$offspring)))
  expect_identical(names(parents)[1:4], c("id", "sex", "L1_1", "L1_2"))
})

test_that("a legacy table that cannot be read names the file and line", {
  path <- tempfile(fileext = ".PRO")
  writeLines(c("100 104", "# a comment", "100 104 108 110"), path)
  expect_error(read_genotypes(path), "PRO:3: 4 values, expected 2 as on the first row")
  writeLines(c("100 104", "100 abc"), path)
  expect_error(read_genotypes(path), "problem reading the input file")
  writeLines("100 104 108", path)
  expect_error(read_genotypes(path, role = "offspring"), "do not make an offspring table")
  writeLines("100 104 108 110", path)
  expect_error(read_genotypes(path, role = "parents"), "do not make a parents table")
  expect_error(read_genotypes(tempfile()), "can not find .* input file")
})

test_that("named files read into the same data frames and decisions as the legacy tables", {
  parents_file <- tempfile(fileext = ".csv")
  offspring_file <- tempfile(fileext = ".tsv")
  parents <- shrimp_parents()
  utils::write.csv(parents, parents_file, row.names = FALSE, na = "")
  # Offspring with the loci in another order, tabs, and "?" for missing.
  offspring <- penaeus_monodon$offspring[, c(1, 15, 14, 2:13)]
  names(offspring)[2:3] <- c("DTLP313a_1", "DTLP313a_2")
  utils::write.table(offspring, offspring_file, sep = "\t", row.names = FALSE, na = "?",
                     quote = FALSE)
  named_parents <- read_genotypes(parents_file)
  named_offspring <- read_genotypes(offspring_file)
  expect_identical(named_parents, parents)
  expect_identical(names(named_offspring)[2:3], c("DTLP313a_1", "DTLP313a_2"))
  expect_identical(without_attributes(assign_parents(named_parents, named_offspring)),
                   without_attributes(assign_parents(parents, penaeus_monodon$offspring)))
})

test_that("a bad named file gives the reader's messages, with line and column", {
  path <- tempfile(fileext = ".csv")
  writeLines(c("id,sex,Lm1_1,Lm1_2", "F_023,F,152,156", "M_114,X,152,16o"), path)
  error <- tryCatch(read_genotypes(path), error = conditionMessage)
  expect_match(error, ":3: column \"sex\": \"X\": sex must be F, M or U", fixed = TRUE)
  expect_match(error, ":3: column \"Lm1_2\": \"16o\": sizes are base pairs", fixed = TRUE)
  writeLines(c("id,sex,Lm1_1,Lm1_2,pop", "F_023,F,152.4,156,a", "M_114,M,152,160,b"), path)
  expect_message(expect_message(frame <- read_genotypes(path), "column \"pop\" is ignored"),
                 "1 decimal allele sizes rounded")
  expect_identical(frame$Lm1_1, c(152L, 152L))
})

test_that("names with blanks, commas and non-ASCII letters reach the pedigree as written", {
  p <- shrimp_parents()[c(1, 14), ]
  p$id <- c("Dam \u00c5sa, pond 3", "Sire \u00d8rjan")
  o <- penaeus_monodon$offspring[1:4, ]
  o$id <- c("Yngel \u00e9t\u00e9 1", "b", "c", "d")
  path <- tempfile(fileext = ".csv")
  con <- file(path, open = "w", encoding = "UTF-8")
  utils::write.csv(p, con, row.names = FALSE, na = "", fileEncoding = "UTF-8")
  close(con)
  read_back <- read_genotypes(path)
  expect_identical(read_back$id, p$id)
  pedigree <- assign_parents(read_back, o)
  expect_identical(pedigree$offspring, o$id)
  expect_identical(pedigree$dam[1], p$id[1])
  expect_identical(pedigree$sire[1], p$id[2])
  expect_true(all(c(pedigree$dam, pedigree$sire) %in% c(p$id, NA)))
})

test_that("the shipped named shrimp files read as the bundled data and decide as the program", {
  dir <- example_dir("penaeus_monodon")
  skip_if_not(file.exists(file.path(dir, "parents.csv")), "no named copy of the shrimp data")
  parents <- read_genotypes(file.path(dir, "parents.csv"))
  offspring <- read_genotypes(file.path(dir, "offspring.csv"))
  expect_identical(parents, shrimp_parents())
  expect_identical(offspring, penaeus_monodon$offspring)
  skip_if(is.null(program_path()), "PARENTMATCH_PROGRAM does not name the built program")
  run <- run_program(file.path(dir, c("parents.csv", "offspring.csv")),
                     c("--parents", "parents.csv", "--offspring", "offspring.csv", "--radius", "2",
                       "--pedigree", "p.tsv"))
  expect_equal(without_attributes(assign_parents(parents, offspring)),
               read_program_table(file.path(run, "p.tsv")), ignore_attr = TRUE)
})

test_that("a '#' inside a named file's header is part of a name, not a comment", {
  parents_file <- tempfile(fileext = ".csv")
  writeLines(c("# two parents", "id,sex,Loc#1_1,Loc#1_2", "F1,F,152,156", "M1,M,152,160"),
             parents_file)
  parents <- read_genotypes(parents_file)
  expect_identical(names(parents), c("id", "sex", "Loc#1_1", "Loc#1_2"))
  expect_identical(parents$sex, c("F", "M"))
  offspring_file <- tempfile(fileext = ".tsv")
  writeLines(c("id\tLoc#1_1\tLoc#1_2", "1\t152\t156", "2\t152\t160"), offspring_file)
  offspring <- read_genotypes(offspring_file)
  expect_identical(names(offspring), c("id", "Loc#1_1", "Loc#1_2"))
  expect_identical(offspring$`Loc#1_2`, c(156L, 160L))
  # In a legacy table a '#' anywhere still makes the line a comment.
  legacy_file <- tempfile(fileext = ".PRO")
  writeLines(c("  # sons", "152 156 # first son", "152 160"), legacy_file)
  expect_identical(read_genotypes(legacy_file)$L1_2, 160L)
})
