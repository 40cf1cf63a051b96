\name{legacy_reports}
\alias{legacy_reports}
\title{The program's three reports for the tables in a directory}
\description{
  Runs the candidate search of the parentmatch program on the tables
  \file{parents.PAR} and \file{sons.PRO} in \code{dir} and returns the three
  reports, byte for byte as the program writes them at the same radius:
  \file{Parent.out}, \file{Fam.out} and \file{Famgenotypes.out}.
}
\usage{
legacy_reports(dir, radius = 2, threads = 1, write = FALSE)
}
\arguments{
  \item{dir}{the directory holding \file{parents.PAR} and \file{sons.PRO}, the
    program's integer tables (see \code{\link{read_genotypes}}).}
  \item{radius}{the allele-size tolerance in base pairs, the number the
    program asks for.}
  \item{threads}{how many threads search; 0 for one per core. The reports are
    the same for any number.}
  \item{write}{when \code{TRUE}, the reports are also written into \code{dir}
    as one set: each into a temporary file there, all renamed into place only
    when all were written; when one cannot replace its old report (a
    directory of that name is refused at once), the old reports are put back.}
}
\value{
  A named character vector of length three, \code{"Parent.out"},
  \code{"Fam.out"} and \code{"Famgenotypes.out"}, each element the whole text
  of that report (lines end with \code{"\\n"}; write it with
  \code{writeBin(charToRaw(x), path)} to keep it unchanged).
}
\details{
  The tables are read with the program's rules (\code{-99} marks a missing
  allele, \code{#} starts a comment line, an identifier below 2000 is a
  mother's). A table the program would stop on gives an R error with the
  program's message and the line it adds on standard error; the file is named
  by the path it was read from. Ctrl-C stops the search between blocks of
  offspring.
}
\seealso{
  \code{\link{assign_parents}} for one decision per offspring instead of the
  lists of compatible parents.
}
\examples{
dir <- system.file("extdata", "penaeus_monodon", package = "parentmatch")
reports <- legacy_reports(dir, radius = 2)
names(reports)
cat(substr(reports[["Fam.out"]], 1, 400))
}
