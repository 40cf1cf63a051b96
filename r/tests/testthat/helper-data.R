# The example data installed with the package, and the program to compare
# against when PARENTMATCH_PROGRAM names it.
example_dir <- function(name) system.file("extdata", name, package = "parentmatch")

shrimp_parents <- function() rbind(penaeus_monodon$dams, penaeus_monodon$sires)

program_path <- function() {
  program <- Sys.getenv("PARENTMATCH_PROGRAM")
  if (nzchar(program) && file.exists(program)) normalizePath(program) else NULL
}

# Runs the program in a fresh directory holding copies of `files`; returns the
# directory.
run_program <- function(files, arguments, input = NULL) {
  dir <- tempfile("parentmatch-run-")
  dir.create(dir)
  file.copy(files, dir)
  old <- setwd(dir)
  on.exit(setwd(old))
  status <- system2(program_path(), arguments, stdout = FALSE, stderr = FALSE, input = input)
  if (status != 0L) stop("the program ended with status ", status)
  dir
}

read_bytes <- function(path) readChar(path, file.size(path), useBytes = TRUE)

# A table the program wrote, read by R's own reader: identifiers as text.
read_program_table <- function(path) {
  table <- utils::read.delim(path, colClasses = "character", na.strings = "NA")
  for (column in names(table)) {
    if (!column %in% c("offspring", "dam", "sire", "status", "second_dam", "second_sire", "locus"))
      table[[column]] <- as.numeric(table[[column]])
  }
  table
}

without_attributes <- function(frame) {
  attributes(frame) <- attributes(frame)[c("names", "row.names", "class")]
  frame
}
