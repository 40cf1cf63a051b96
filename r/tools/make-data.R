# Builds data/penaeus_monodon.rda from the program's shrimp example
# (examples/penaeus_monodon). Run from r/: Rscript tools/make-data.R
loci <- c("DTLP109", "DTLP103", "DTLP136", "ZUXP4.82", "DTLP110a", "DTLP402a", "DTLP313a")
allele_columns <- paste0(rep(loci, each = 2), c("_1", "_2"))
source_dir <- file.path("..", "examples", "penaeus_monodon")

read_table <- function(name, columns) {
  table <- utils::read.table(file.path(source_dir, name), col.names = columns,
                             colClasses = "integer", check.names = FALSE)
  alleles <- table[allele_columns]
  alleles[alleles == -99L] <- NA_integer_
  table[allele_columns] <- alleles
  table
}

parents <- read_table("parents.PAR", c(allele_columns, "id"))
parents$id <- as.character(parents$id)
parents$sex <- ifelse(as.integer(parents$id) < 2000L, "F", "M")
parents <- parents[c("id", "sex", allele_columns)]
rownames(parents) <- NULL

offspring <- read_table("sons.PRO", allele_columns)
offspring <- data.frame(id = as.character(seq_len(nrow(offspring))), offspring,
                        check.names = FALSE)

truth <- utils::read.delim(file.path(source_dir, "truth.tsv"), colClasses = "character")
truth <- data.frame(offspring = truth$son, original_id = truth$original_id,
                    dam = truth$mother, sire = truth$father)

penaeus_monodon <- list(
  dams = parents[parents$sex == "F", , drop = FALSE],
  sires = parents[parents$sex == "M", , drop = FALSE],
  offspring = offspring,
  truth = truth
)
rownames(penaeus_monodon$dams) <- NULL
rownames(penaeus_monodon$sires) <- NULL
save(penaeus_monodon, file = file.path("data", "penaeus_monodon.rda"), compress = "xz",
     version = 2)
