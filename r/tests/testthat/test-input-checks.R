# A small valid data set: two dams, two sires, three offspring, two loci.
small_parents <- function() {
  data.frame(id = c("F1", "F2", "M1", "M2"), sex = c("F", "F", "M", "M"),
             A_1 = c(100L, 104L, 100L, 108L), A_2 = c(102L, 106L, 110L, 112L),
             B_1 = c(200L, 204L, 202L, 206L), B_2 = c(202L, 208L, 210L, 212L))
}
small_offspring <- function() {
  data.frame(id = c("O1", "O2", "O3"), A_1 = c(100L, 104L, 102L), A_2 = c(110L, 112L, 108L),
             B_1 = c(200L, 204L, 202L), B_2 = c(210L, 206L, 212L))
}

test_that("each bad data frame gives an R error that says where and what to do", {
  p <- small_parents()
  o <- small_offspring()
  cases <- list(
    list(quote(assign_parents(as.matrix(p), o)), "parents must be a data frame"),
    list(quote(assign_parents(p[0, ], o)), "parents has no rows"),
    list(quote(assign_parents(p[, -2], o)), "needs exactly one column named sex"),
    list(quote(assign_parents(transform(p, sex = c("F", "X", "M", "M")), o)),
         "row 2, column sex: \"X\" is not a sex; sex must be F, M or U"),
    list(quote(assign_parents(transform(p, id = c("F1", "F1", "M1", "M2")), o)),
         "rows 1 and 2: identifier \"F1\" is used twice"),
    list(quote(assign_parents(transform(p, A_1 = c("100", "1o4", "100", "108")), o)),
         "row 2, column A_1: \"1o4\" is not an allele size; sizes are base pairs"),
    list(quote(assign_parents(transform(p, B_2 = c(202L, -5L, 210L, 212L)), o)),
         "row 2, column B_2: -5 is not an allele size; write missing alleles as NA"),
    list(quote(assign_parents(p[, 1:5], o)), "3 allele columns, not two per locus"),
    list(quote(assign_parents(setNames(p, c("id", "sex", "A_1", "B_2", "B_1", "A_2")), o)),
         "columns A_1 and B_2 do not name one locus"),
    list(quote(assign_parents(setNames(p, c("id", "sex", "A_1", "A_2", NA, "B_2")), o)),
         "columns 5 (no name) and B_2 do not name one locus"),
    list(quote(assign_parents(setNames(p, c("id", "sex", "A_1", "A_2", "", "")), o)),
         "columns 5 (no name) and 6 (no name) do not name one locus"),
    list(quote(assign_parents(p, setNames(o, c("id", "A_1", "A_2", "C_1", "C_2")))),
         "same loci; only in parents: B; only in offspring: C"),
    list(quote(assign_parents(p, transform(o, id = c("O1", "F2", "O3")))),
         "identifier \"F2\" is used for a parent and an offspring"),
    list(quote(assign_parents(transform(p, id = c("F1", NA, "M1", "M2")), o)),
         "row 2, column id: the identifier is empty"),
    list(quote(assign_parents(transform(p, id = c(1, NaN, 3, 4)), o)),
         "row 2, column id: the identifier is empty"),
    list(quote(assign_parents(transform(p, id = c("F1", "F2", "NA", "M2")), o)),
         "row 3, column id: the identifier \"NA\" would read as missing in the results"),
    list(quote(assign_parents(p, transform(o, id = c("O1", "NA", "O3")))),
         "row 2, column id: the identifier \"NA\" would read as missing in the results"),
    list(quote(assign_parents(p, o, radius = "2")), "radius must be one whole number"),
    list(quote(assign_parents(p, o, error_rate = 1)), "error_rate must be one number between 0 and 1"),
    list(quote(assign_parents(p, o, max_mismatches = -1)), "max_mismatches must be one whole number"),
    list(quote(assign_parents(p, o, threads = 1.5)), "threads must be one whole number")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
  }
})

test_that("all problems of a data frame come in one error, the first twenty listed", {
  p <- small_parents()
  p <- p[rep(1:4, 10), ]
  p$id <- paste0("P", seq_len(nrow(p)))
  p$A_1 <- "x"
  error <- tryCatch(assign_parents(p, small_offspring()), error = conditionMessage)
  expect_match(error, "^parents: 40 problems\n")
  expect_match(error, "row 20, column A_1")
  expect_false(grepl("row 21, column A_1", error, fixed = TRUE))
  expect_match(error, "and 20 more$")
})

test_that("parents of one sex give single-parent decisions only", {
  p <- small_parents()
  p$sex <- "F"
  pedigree <- assign_parents(p, small_offspring())
  expect_true(all(pedigree$status %in% c("dam-only", "unassigned")))
  expect_true(all(is.na(pedigree$sire)))
})

test_that("other column styles, text cells, missing codes and locus order give the same decisions", {
  reference <- without_attributes(assign_parents(small_parents(), small_offspring()))
  p <- small_parents()
  o <- small_offspring()
  dotted <- setNames(p, c("id", "SEX", "A.1", "A.2", "B.1", "B.2"))
  lettered <- setNames(p, c("id", "sex", "Aa", "Ab", "Ba", "Bb"))
  repeated <- data.frame(p$id, sex = p$sex, A = p$A_1, A = p$A_2, B = p$B_1, B = p$B_2)
  texts <- transform(p, A_1 = as.character(A_1), B_1 = factor(B_1))
  reordered <- o[, c("id", "B_1", "B_2", "A_1", "A_2")]
  words <- transform(p, sex = c("female", "dam", "Male", "SIRE"))
  for (parents in list(dotted, lettered, repeated, texts, words)) {
    expect_identical(without_attributes(assign_parents(parents, o)), reference)
  }
  expect_identical(without_attributes(assign_parents(p, reordered)), reference)

  missing_as_na <- without_attributes(assign_parents(transform(p, B_1 = c(NA, 204L, 202L, 206L)), o))
  for (code in list(0L, -9, -99)) {
    coded <- transform(p, B_1 = c(code, 204L, 202L, 206L))
    expect_identical(without_attributes(assign_parents(coded, o)), missing_as_na)
  }
  for (text in c("", "NA", "?", " ")) {
    coded <- transform(p, B_1 = c(text, "204", "202", "206"))
    expect_identical(without_attributes(assign_parents(coded, o)), missing_as_na)
  }
})

test_that("decimal sizes are rounded with a message", {
  p <- transform(small_parents(), A_1 = c(100.4, 103.6, 100, 108))
  expect_message(pedigree <- assign_parents(p, small_offspring()),
                 "parents: 2 decimal allele sizes rounded")
  expect_identical(without_attributes(pedigree),
                   without_attributes(assign_parents(small_parents(), small_offspring())))
})

test_that("identifiers held as numbers come back as the numbers, never in exponent form", {
  # Spreadsheet readers give whole-number columns as doubles: 100000 and 3e6.
  p <- transform(small_parents(), id = c(100000, 200000, 3e6, 123456789012))
  o <- transform(small_offspring(), id = c(1e5 + 1, 2.5, 7))
  pedigree <- assign_parents(p, o)
  expect_identical(pedigree$offspring, c("100001", "2.5", "7"))
  named <- c("100000", "200000", "3000000", "123456789012")
  expect_true(all(c(pedigree$dam, pedigree$sire, pedigree$second_dam, pedigree$second_sire) %in%
                  c(named, NA)))
  expect_identical(pedigree$dam, assign_parents(transform(p, id = named), o)$dam)
})
