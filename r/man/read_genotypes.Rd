\name{read_genotypes}
\alias{read_genotypes}
\title{Read a genotype file into a data frame}
\description{
  Reads a named genotype file (delimited text with a header, as a spreadsheet
  exports it) or one of the program's integer tables (\file{parents.PAR},
  \file{sons.PRO}) into the data frame that \code{\link{assign_parents}} and
  the other functions take.
}
\usage{
read_genotypes(path, role = c("auto", "parents", "offspring"),
               format = c("auto", "named", "legacy"))
}
\arguments{
  \item{path}{the file to read.}
  \item{role}{whether the file holds candidate parents or offspring.
    \code{"auto"}: a named file with a column \code{sex} holds parents; an
    integer table whose rows hold an odd number of values (two per locus and
    the identifier) holds parents.}
  \item{format}{\code{"auto"} takes a file whose first line that is not blank
    or a comment holds a letter, a comma or a semicolon for a named file, any
    other for an integer table; a named file's header may hold a \code{#}
    (only a line that starts with one is a comment there).}
}
\value{
  A data frame without factors, one row per individual in file order:
  \code{id} (character), for parents \code{sex} (\code{"F"}, \code{"M"} or
  \code{"U"}), then two integer columns per locus, \code{X_1} and \code{X_2}
  for a locus \code{X}. Missing alleles are \code{NA}.
}
\details{
  \strong{Named files} are read with the program's strict rules (its
  \option{--parents} and \option{--offspring} input): a header row after any
  \code{#} comment lines; comma, semicolon or tab as the delimiter; quoted
  cells; the identifier first; for parents a \code{sex} column; locus columns
  in pairs (\code{X_1,X_2}, \code{X.1,X.2}, \code{Xa,Xb} or \code{X,X});
  missing alleles empty, \code{NA}, \code{0}, \code{-9}, \code{-99} or
  \code{?}. Every problem of the file is listed in one R error with its line
  and column; notes (columns ignored, sizes rounded) come as messages.

  \strong{Integer tables} are read with the program's legacy rules: values
  separated by blanks or tabs, lines holding \code{#} skipped, \code{-99} a
  missing allele; a value that is not a number stops with the program's
  message. Loci are named \code{L1}, \code{L2}, \ldots; parents by their
  identifier, mothers (identifier below 2000) \code{"F"} and the others
  \code{"M"}; offspring by their line, \code{"1"}, \code{"2"}, \ldots, as the
  program numbers them. Every value that is not a positive size (the missing
  code, and any other negative number, which the program cannot use either)
  is \code{NA}.
}
\seealso{\code{\link{penaeus_monodon}}, the shrimp data with its locus names.}
\examples{
dir <- system.file("extdata", "penaeus_monodon", package = "parentmatch")
parents <- read_genotypes(file.path(dir, "parents.PAR"))
offspring <- read_genotypes(file.path(dir, "sons.PRO"))
table(parents$sex)
head(offspring[, 1:5])

# A named file, as a spreadsheet exports it.
path <- tempfile(fileext = ".csv")
writeLines(c("id,sex,Lm1_1,Lm1_2,Lm2_1,Lm2_2",
             "F_023,F,152,156,NA,",
             "M_114,M,152,160,201,203"), path)
read_genotypes(path)
}
