test_that("the three reports equal the program's for the shrimp tables", {
  skip_if(is.null(program_path()), "PARENTMATCH_PROGRAM does not name the built program")
  dir <- example_dir("penaeus_monodon")
  for (radius in c(0, 2, 6)) {
    run <- run_program(file.path(dir, c("parents.PAR", "sons.PRO")), character(),
                       input = as.character(radius))
    reports <- legacy_reports(dir, radius)
    for (name in names(reports)) {
      expect_identical(reports[[name]], read_bytes(file.path(run, name)), label = name)
    }
  }
})

test_that("written reports hold the returned bytes and leave no temporaries", {
  dir <- tempfile()
  dir.create(dir)
  file.copy(file.path(example_dir("penaeus_monodon"), c("parents.PAR", "sons.PRO")), dir)
  reports <- legacy_reports(dir, 4, write = TRUE)
  expect_setequal(list.files(dir, all.files = TRUE, no.. = TRUE),
                  c("parents.PAR", "sons.PRO", names(reports)))
  for (name in names(reports)) expect_identical(read_bytes(file.path(dir, name)), reports[[name]])
  expect_match(reports[["Parent.out"]], "^Radius = 4\n")
})

test_that("a report that cannot be written leaves every old report as it was", {
  dir <- tempfile()
  dir.create(dir)
  file.copy(file.path(example_dir("penaeus_monodon"), c("parents.PAR", "sons.PRO")), dir)
  for (name in c("Parent.out", "Fam.out")) writeLines("old", file.path(dir, name))
  dir.create(file.path(dir, "Famgenotypes.out"))
  error <- tryCatch(legacy_reports(dir, 4, write = TRUE), error = conditionMessage)
  expect_identical(error, "can not write Famgenotypes.out output file: a directory stands there")
  for (name in c("Parent.out", "Fam.out")) expect_identical(readLines(file.path(dir, name)), "old")
  expect_setequal(list.files(dir, all.files = TRUE, no.. = TRUE),
                  c("parents.PAR", "sons.PRO", "Parent.out", "Fam.out", "Famgenotypes.out"))
})

test_that("a table the program stops on gives its message as an R error", {
  dir <- tempfile()
  dir.create(dir)
  writeLines(c("100 104 1001", "100 104 2001"), file.path(dir, "parents.PAR"))
  writeLines(c("100 104", "100 104 108"), file.path(dir, "sons.PRO"))
  expect_error(legacy_reports(dir, 2),
               "WRONG NUMBER OF COLUMNS IN SONS FILE\n.*sons.PRO:2: 3 values, expected 2")
  expect_error(legacy_reports(tempfile(), 2), "can not find .*parents.PAR input file")
  expect_error(legacy_reports(dir, 2.5), "radius must be one whole number")
})

test_that("values the tables read otherwise than written give the program's warnings", {
  dir <- tempfile()
  dir.create(dir)
  writeLines(c("100 104.6 1001", "100 104 1001", "100 104 2001"), file.path(dir, "parents.PAR"))
  writeLines(c("100 104", "100 -5"), file.path(dir, "sons.PRO"))
  warnings <- character()
  reports <- withCallingHandlers(legacy_reports(dir, 2), warning = function(w) {
    warnings <<- c(warnings, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expect_match(warnings, "parents.PAR:1: \"104.6\" read as 104", fixed = TRUE, all = FALSE)
  expect_match(warnings, "sons.PRO:2: \"-5\" is negative", fixed = TRUE, all = FALSE)
  expect_match(warnings, "identifier 1001 is listed twice, first on line 1", fixed = TRUE,
               all = FALSE)
  expect_named(reports, c("Parent.out", "Fam.out", "Famgenotypes.out"))
  expect_warning(read_genotypes(file.path(dir, "parents.PAR")), "104.6\" read as 104")
})
