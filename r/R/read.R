# Reading genotype files into the data frames the other functions take.

legacy_mother_limit <- 2000L

read_genotypes <- function(path, role = c("auto", "parents", "offspring")) {
  role <- match.arg(role)
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    stop("path must be the path of one file", call. = FALSE)
  }
  read_legacy(path, role)
}

allele_names <- function(loci) paste0(rep(loci, each = 2L), c("_1", "_2"))

# A parents table holds two values per locus and the identifier, a sons table
# the alleles only: an odd row length tells a parents table.
read_legacy <- function(path, role) {
  table <- .read_legacy_table(path)
  values <- table$values
  width <- ncol(values)
  if (role == "auto") role <- if (width %% 2L == 1L) "parents" else "offspring"
  allele_count <- if (role == "parents") width - 1L else width
  if (allele_count < 2L || allele_count %% 2L != 0L) {
    stop(sprintf("%s: %d values per row do not make a %s table (two per locus%s)", path, width,
                 role, if (role == "parents") " and the identifier" else ""), call. = FALSE)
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
