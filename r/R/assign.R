# One decision per offspring, and the pairs behind it.

check_error_rate <- function(error_rate) {
  if (!is.numeric(error_rate) || length(error_rate) != 1L || is.na(error_rate) ||
      error_rate <= 0 || error_rate >= 1) {
    stop("error_rate must be one number between 0 and 1, such as 0.01", call. = FALSE)
  }
  as.double(error_rate)
}

check_max_mismatches <- function(max_mismatches) {
  if (is.null(max_mismatches)) return(NULL)
  check_count(max_mismatches, "max_mismatches")
}

run_assignment <- function(parents, offspring, radius, error_rate, max_mismatches, threads) {
  radius <- check_radius(radius)
  error_rate <- check_error_rate(error_rate)
  max_mismatches <- check_max_mismatches(max_mismatches)
  threads <- check_count(threads, "threads")
  .assign_parents(genotype_input(parents, offspring), radius, error_rate, max_mismatches,
                  threads)
}

# A table the program writes (tab-separated, a header, "NA" where nothing
# applies) as a data frame: the named columns numeric or integer, every other
# character.
table_from_text <- function(text, numeric_columns, integer_columns) {
  Encoding(text) <- "UTF-8"
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  header <- strsplit(lines[1L], "\t", fixed = TRUE)[[1L]]
  cells <- strsplit(lines[-1L], "\t", fixed = TRUE)
  columns <- lapply(seq_along(header), function(k) {
    values <- vapply(cells, `[`, character(1L), k)
    values[values == "NA"] <- NA_character_
    if (header[k] %in% integer_columns) return(as.integer(values))
    if (header[k] %in% numeric_columns) return(as.numeric(values))
    values
  })
  names(columns) <- header
  as.data.frame(columns, stringsAsFactors = FALSE, check.names = FALSE)
}

pedigree_numbers <- c("score", "delta", "second_score")
pedigree_integers <- c("mismatches", "deviation", "loci_compared", "second_mismatches",
                       "second_deviation")
pairs_numbers <- c("score", "behind_best")
pairs_integers <- c("rank", "mismatches", "deviation", "loci_compared")

assign_parents <- function(parents, offspring, radius = 2, error_rate = 0.01,
                           max_mismatches = NULL, threads = 1) {
  result <- run_assignment(parents, offspring, radius, error_rate, max_mismatches, threads)
  pedigree <- table_from_text(result$pedigree, pedigree_numbers, pedigree_integers)
  attr(pedigree, "thresholds") <- result$thresholds
  attr(pedigree, "summary") <- result$summary
  pedigree
}

candidate_pairs <- function(parents, offspring, radius = 2, error_rate = 0.01,
                            max_mismatches = NULL, threads = 1) {
  result <- run_assignment(parents, offspring, radius, error_rate, max_mismatches, threads)
  table_from_text(result$pairs, pairs_numbers, pairs_integers)
}
