# Turning data frames into the engine's input: an identifier column first, a
# sex column for parents, then two columns per locus. Problems are collected per
# data frame and reported together, each with its row and column, as the named
# file reader does for files.

missing_texts <- c("", "NA", "?", "0", "-9", "-99")
missing_sizes <- c(0, -9, -99)
max_problems <- 20L

# The locus two neighbouring column names stand for, or NA when they do not
# name one locus: "X_1"/"X_2", "X.1"/"X.2", "Xa"/"Xb", "X"/"X" as in named
# files, and "X"/"X.1", what data.frame() makes of a repeated name.
locus_of_pair <- function(first, second) {
  if (is.na(first) || is.na(second) || !nzchar(first) || !nzchar(second)) return(NA_character_)
  patterns <- list(c("_1", "_2"), c(".1", ".2"), c("a", "b"))
  for (suffixes in patterns) {
    if (endsWith(first, suffixes[1]) && endsWith(second, suffixes[2])) {
      stem <- substr(first, 1L, nchar(first) - nchar(suffixes[1]))
      if (nzchar(stem) && stem == substr(second, 1L, nchar(second) - nchar(suffixes[2])))
        return(stem)
    }
  }
  if (first == second || second == paste0(first, ".1")) return(first)
  NA_character_
}

# A column in a message: its name, or its number where it has none.
column_text <- function(name, column) {
  if (is.na(name) || !nzchar(name)) sprintf("%d (no name)", column) else name
}

# The problems of one data frame: the first `max_problems` in words, the rest
# counted.
problem_list <- function() {
  shown <- character()
  total <- 0L
  list(
    add = function(text) {
      total <<- total + 1L
      if (total <= max_problems) shown <<- c(shown, text)
    },
    stop_if_any = function(what) {
      if (total == 0L) return(invisible())
      stop(paste0(what, ": ", total, if (total == 1L) " problem" else " problems", "\n",
                  paste0("  ", shown, collapse = "\n"),
                  if (total > max_problems) paste0("\n  and ", total - max_problems, " more")
                  else ""),
           call. = FALSE)
    }
  )
}

# One allele column as whole base pairs, 0 for missing, and how many sizes
# were rounded; problems go to `problems`.
allele_sizes <- function(values, column, problems) {
  sizes <- rep(NA_real_, length(values))
  if (is.factor(values)) values <- as.character(values)
  if (is.logical(values) && all(is.na(values))) {
    return(list(sizes = integer(length(values)), rounded = 0L))
  }
  if (is.character(values)) {
    text <- trimws(values)
    is_missing <- is.na(text) | text %in% missing_texts
    sizes[!is_missing] <- suppressWarnings(as.numeric(text[!is_missing]))
    bad <- which(!is_missing & (is.na(sizes) | !is.finite(sizes)))
    for (row in bad) {
      problems$add(sprintf("row %d, column %s: \"%s\" is not an allele size; sizes are base pairs such as 152, and missing alleles NA or empty",
                           row, column, text[row]))
    }
    sizes[is_missing] <- 0
  } else if (is.numeric(values)) {
    sizes <- as.numeric(values)
    sizes[is.na(sizes) | sizes %in% missing_sizes] <- 0
    for (row in which(!is.finite(sizes))) {
      problems$add(sprintf("row %d, column %s: %s is not an allele size; sizes are base pairs such as 152",
                           row, column, format(values[row])))
    }
  } else {
    problems$add(sprintf("column %s holds %s values; allele sizes must be numbers or text such as \"152\"",
                         column, class(values)[1]))
    return(list(sizes = integer(length(values)), rounded = 0L))
  }
  usable <- !is.na(sizes) & is.finite(sizes)
  for (row in which(usable & sizes < 0)) {
    problems$add(sprintf("row %d, column %s: %s is not an allele size; write missing alleles as NA (or 0, -9, -99)",
                         row, column, format(sizes[row])))
  }
  for (row in which(usable & sizes >= .Machine$integer.max)) {
    problems$add(sprintf("row %d, column %s: %s is too large for an allele size in base pairs",
                         row, column, format(sizes[row])))
  }
  # Half a base pair rounds up, as the named file reader does.
  whole <- floor(sizes + 0.5)
  rounded <- sum(usable & sizes != whole)
  ok <- usable & sizes >= 0 & sizes < .Machine$integer.max
  result <- integer(length(values))
  result[ok] <- as.integer(whole[ok])
  list(sizes = result, rounded = rounded)
}

# The genotypes of one data frame: identifiers, sex codes for parents, locus
# names and the alleles as a matrix, one row per individual.
read_frame <- function(frame, what, with_sex) {
  if (!is.data.frame(frame)) {
    stop(sprintf("%s must be a data frame with an identifier column, %stwo columns per locus",
                 what, if (with_sex) "a sex column and " else ""), call. = FALSE)
  }
  if (nrow(frame) == 0L) stop(sprintf("%s has no rows", what), call. = FALSE)
  problems <- problem_list()
  columns <- names(frame)
  if (is.null(columns) || length(columns) < 3L) {
    stop(sprintf("%s needs an identifier column and two columns per locus", what), call. = FALSE)
  }

  ids <- frame[[1L]]
  if (is.factor(ids)) ids <- as.character(ids)
  # NaN is missing too, though as.character() makes it a word.
  absent <- is.na(ids)
  # as.character() would write 100000 as "1e+05"; every digit is kept instead.
  if (is.double(ids)) ids <- ifelse(absent, NA_character_, formatC(ids, format = "fg", digits = 15))
  ids <- trimws(as.character(ids))
  for (row in which(absent | !nzchar(ids))) {
    problems$add(sprintf("row %d, column %s: the identifier is empty; every individual needs one",
                         row, columns[1L]))
  }
  # The result tables write a missing parent as NA.
  for (row in which(!absent & ids == "NA")) {
    problems$add(sprintf("row %d, column %s: the identifier \"NA\" would read as missing in the results; rename it",
                         row, columns[1L]))
  }
  for (row in which(grepl("[\t\r\n]", ids))) {
    problems$add(sprintf("row %d, column %s: the identifier holds a tab or a line break; remove it",
                         row, columns[1L]))
  }
  seen <- !absent & nzchar(ids)
  for (row in which(seen & duplicated(ids))) {
    first <- match(ids[row], ids)
    problems$add(sprintf("rows %d and %d: identifier \"%s\" is used twice; identifiers must be unique",
                         first, row, ids[row]))
  }

  sex_column <- which(tolower(columns) == "sex")
  sex <- NULL
  if (with_sex) {
    if (length(sex_column) != 1L) {
      stop(sprintf("%s needs exactly one column named sex (F, M or U)", what), call. = FALSE)
    }
    texts <- frame[[sex_column]]
    if (is.factor(texts)) texts <- as.character(texts)
    texts <- trimws(as.character(texts))
    sex <- .parse_sex(texts)
    for (row in which(is.na(sex))) {
      problems$add(sprintf("row %d, column %s: \"%s\" is not a sex; sex must be F, M or U",
                           row, columns[sex_column], texts[row]))
    }
  }
  allele_columns <- setdiff(seq_along(columns), c(1L, sex_column))
  if (length(allele_columns) %% 2L != 0L) {
    stop(sprintf("%s has %d allele columns, not two per locus: %s", what, length(allele_columns),
                 paste(columns[allele_columns], collapse = ", ")), call. = FALSE)
  }
  loci <- character(length(allele_columns) / 2L)
  for (k in seq_along(loci)) {
    a <- allele_columns[2L * k - 1L]
    b <- allele_columns[2L * k]
    loci[k] <- locus_of_pair(columns[a], columns[b])
    if (is.na(loci[k])) {
      problems$add(sprintf("columns %s and %s do not name one locus; name allele columns in pairs such as DTLP109_1, DTLP109_2",
                           column_text(columns[a], a), column_text(columns[b], b)))
    }
  }
  for (locus in unique(loci[!is.na(loci) & duplicated(loci)])) {
    problems$add(sprintf("locus %s has more than two columns", locus))
  }
  # Without sound locus columns the cells cannot be read.
  if (anyNA(loci) || anyDuplicated(loci) > 0L) problems$stop_if_any(what)

  rounded <- 0L
  alleles <- matrix(0L, nrow = nrow(frame), ncol = length(allele_columns))
  for (k in seq_along(allele_columns)) {
    converted <- allele_sizes(frame[[allele_columns[k]]], columns[allele_columns[k]], problems)
    alleles[, k] <- converted$sizes
    rounded <- rounded + converted$rounded
  }
  problems$stop_if_any(what)
  if (rounded > 0) {
    message(sprintf("%s: %d decimal allele sizes rounded to whole base pairs", what, rounded))
  }
  list(ids = ids, sex = sex, loci = loci, alleles = alleles)
}

# Parents and offspring as the engine's data set, offspring loci put in the
# parents' order (both must hold the same loci, matched by name).
genotype_input <- function(parents, offspring) {
  p <- read_frame(parents, "parents", with_sex = TRUE)
  o <- read_frame(offspring, "offspring", with_sex = FALSE)
  only_parents <- setdiff(p$loci, o$loci)
  only_offspring <- setdiff(o$loci, p$loci)
  if (length(only_parents) > 0L || length(only_offspring) > 0L) {
    stop(paste0("parents and offspring must hold the same loci",
                if (length(only_parents)) paste0("; only in parents: ", paste(only_parents, collapse = ", ")) else "",
                if (length(only_offspring)) paste0("; only in offspring: ", paste(only_offspring, collapse = ", ")) else ""),
         call. = FALSE)
  }
  both <- intersect(o$ids, p$ids)
  if (length(both) > 0L) {
    stop(sprintf("identifier \"%s\" is used for a parent and an offspring (%d such); identifiers must be unique across both, e.g. offspring$id <- paste0(\"O\", offspring$id)",
                 both[1L], length(both)), call. = FALSE)
  }
  order <- match(p$loci, o$loci)
  columns <- as.vector(rbind(2L * order - 1L, 2L * order))
  list(loci = enc2utf8(p$loci),
       parent_ids = enc2utf8(p$ids), parent_sex = p$sex, parent_alleles = as.vector(t(p$alleles)),
       offspring_ids = enc2utf8(o$ids), offspring_alleles = as.vector(t(o$alleles[, columns, drop = FALSE])))
}
