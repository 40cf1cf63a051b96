
check_count <- function(value, name, minimum = 0L) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != round(value) ||
      value < minimum || value > .Machine$integer.max) {
    stop(sprintf("%s must be one whole number of at least %d", name, minimum), call. = FALSE)
  }
  as.integer(value)
}

check_radius <- function(radius) {
  if (!is.numeric(radius) || length(radius) != 1L || is.na(radius) || radius != round(radius) ||
      abs(radius) > .Machine$integer.max) {
    stop("radius must be one whole number of base pairs, such as 2", call. = FALSE)
  }
  as.integer(radius)
}

legacy_reports <- function(dir, radius = 2, threads = 1, write = FALSE) {
  if (!is.character(dir) || length(dir) != 1L || is.na(dir)) {
    stop("dir must be the path of one directory", call. = FALSE)
  }
  radius <- check_radius(radius)
  threads <- check_count(threads, "threads")
  result <- .legacy_reports(file.path(dir, "parents.PAR"), file.path(dir, "sons.PRO"), radius,
                            threads)
  warn_lines(result$warnings)
  reports <- result$reports
  if (isTRUE(write)) write_report_set(dir, reports)
  reports
}

# Writes the reports as one set: each into a temporary file in `dir`, then
# moved into place, an old report first moved aside, so that a failure puts
# every old report back and leaves no mixed set.
write_report_set <- function(dir, reports) {
  targets <- file.path(dir, names(reports))
  stem <- file.path(dir, paste0(".", names(reports), ".", Sys.getpid()))
  temporaries <- paste0(stem, ".tmp")
  aside <- paste0(stem, ".old")
  on.exit(unlink(c(temporaries, aside)[file.exists(c(temporaries, aside))]), add = TRUE)
  for (name in names(reports)[dir.exists(targets)]) {
    stop(sprintf("can not write %s output file: a directory stands there", name), call. = FALSE)
  }
  for (i in seq_along(reports)) {
    connection <- file(temporaries[i], open = "wb")
    tryCatch(writeBin(charToRaw(reports[[i]]), connection), finally = close(connection))
  }
  moved_aside <- logical(length(targets))
  placed <- logical(length(targets))
  for (i in seq_along(targets)) {
    if (file.exists(targets[i])) {
      moved_aside[i] <- suppressWarnings(file.rename(targets[i], aside[i]))
      if (!moved_aside[i]) break
    }
    placed[i] <- suppressWarnings(file.rename(temporaries[i], targets[i]))
    if (!placed[i]) break
  }
  if (!all(placed)) {
    unlink(targets[placed])
    file.rename(aside[moved_aside], targets[moved_aside])
    stop(sprintf("can not write %s output file", names(reports)[!placed][1L]), call. = FALSE)
  }
  invisible(targets)
}

# The program's warnings (one per line, on its standard error) as R warnings.
warn_lines <- function(text) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  for (line in lines) warning(sub("^parentmatch: warning: ", "", line), call. = FALSE)
}
