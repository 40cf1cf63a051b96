# Reading genotype files into the data frames the other functions take.

legacy_mother_limit <- 2000L
sex_names <- c("F", "M", "U")

read_genotypes <- function(path, role = c("auto", "parents", "offspring"),
                           format = c("auto", "named", "legacy")) {
  role <- match.arg(role)
  format <- match.arg(format)
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    stop("path must be the path of one file", call. = FALSE)
  }
  if (!file.exists(path) || dir.exists(path)) {
    stop(sprintf("can not find %s input file", path), call. = FALSE)
  }
  content <- readBin(path, "raw", file.size(path))
  lines <- first_lines(content)
  header <- named_header(lines)
  if (format == "auto") {
    # Text before a '#' can only be a named header: in a legacy table the
    # values before it would be numbers.
    named <- grepl("[A-Za-z,;]", c(first_legacy_row(lines), sub("#.*", "", header)),
                   useBytes = TRUE)
    format <- if (any(named)) "named" else "legacy"
  }
  if (format == "legacy") read_legacy(path, role) else read_named(path, content, header, role)
}

allele_names <- function(loci) paste0(rep(loci, each = 2L), c("_1", "_2"))

first_lines <- function(content) {
  start <- content[seq_len(min(length(content), 65536L))]
  start[start == as.raw(0L)] <- charToRaw(" ")
  lines <- strsplit(rawToChar(start), "\n", fixed = TRUE, useBytes = TRUE)[[1L]]
  sub("\r$", "", lines, useBytes = TRUE)
}

# The first row of a legacy table: a '#' anywhere makes a line a comment.
first_legacy_row <- function(lines) {
  for (line in lines) {
    if (grepl("^[[:space:]]*$", line, useBytes = TRUE) ||
        grepl("#", line, fixed = TRUE, useBytes = TRUE)) next
    return(line)
  }
  ""
}

# The header of a named file: only a line that starts with '#' is a comment.
named_header <- function(lines) {
  for (line in lines) {
    if (grepl("^[[:space:]]*$", line, useBytes = TRUE) || startsWith(line, "#")) next
    return(line)
  }
  ""
}

read_named <- function(path, content, header, role) {
  if (role == "auto") {
    cells <- tolower(trimws(gsub("\"", "", strsplit(header, "[,;\t]", useBytes = TRUE)[[1L]])))
    role <- if ("sex" %in% cells) "parents" else "offspring"
  }
  table <- .read_named_table(content, path, role == "parents")
  for (note in table$notes) message(note)
  if (table$rounded > 0) {
    message(sprintf("%s: %d decimal allele sizes rounded to whole base pairs", path,
                    table$rounded))
  }
  alleles <- table$alleles
  alleles[alleles == 0L] <- NA_integer_
  # The reader keeps names as written, and files are read as UTF-8.
  loci <- table$loci
  ids <- table$ids
  Encoding(loci) <- "UTF-8"
  Encoding(ids) <- "UTF-8"
  colnames(alleles) <- allele_names(loci)
  frame <- data.frame(id = ids, stringsAsFactors = FALSE)
  if (role == "parents") frame$sex <- sex_names[table$sex + 1L]
  cbind(frame, as.data.frame(alleles))
}

# A parents table holds two values per locus and the identifier, a sons table
# the alleles only: an odd row length tells a parents table.
read_legacy <- function(path, role) {
  table <- .read_legacy_table(path)
  warn_lines(table$warnings)
  values <- table$values
  width <- ncol(values)
  if (role == "auto") role <- if (width %% 2L == 1L) "parents" else "offspring"
  allele_count <- if (role == "parents") width - 1L else width
  if (allele_count < 2L || allele_count %% 2L != 0L) {
    stop(sprintf("%s: %d values per row do not make %s table (two per locus%s)", path, width,
                 if (role == "parents") "a parents" else "an offspring",
                 if (role == "parents") " and the identifier" else ""), call. = FALSE)
  }
  alleles <- values[, seq_len(allele_count), drop = FALSE]
  # Sizes are positive; the missing code and what the reader keeps of another
  # negative value are both missing.
  alleles[alleles <= 0L] <- NA_integer_
  colnames(alleles) <- allele_names(paste0("L", seq_len(allele_count / 2L)))
  alleles <- as.data.frame(alleles)
  if (role == "parents") {
    ids <- values[, width]
    data.frame(id = as.character(ids), sex = ifelse(ids < legacy_mother_limit, "F", "M"), alleles,
               check.names = FALSE)
  } else {
    data.frame(id = as.character(seq_len(nrow(values))), alleles, check.names = FALSE)
  }
}
