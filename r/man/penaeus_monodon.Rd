\name{penaeus_monodon}
\alias{penaeus_monodon}
\docType{data}
\title{Black tiger shrimp: a real two-generation microsatellite data set}
\description{
  Genotypes of 13 dams, 13 sires and 59 of their offspring at seven
  microsatellite loci, with the known pedigree. It is the example data of the
  parentmatch program (\file{examples/penaeus_monodon}) as data frames, ready
  for \code{\link{assign_parents}}.
}
\usage{penaeus_monodon}
\format{
  A list of four data frames (no factors; identifiers are character):
  \describe{
    \item{\code{dams}}{13 rows: \code{id} (\code{"1001"} to \code{"1013"}),
      \code{sex} (\code{"F"}), then two allele columns per locus,
      \code{DTLP109_1}, \code{DTLP109_2}, \code{DTLP103_1}, \ldots,
      \code{DTLP313a_2}: sizes in base pairs, \code{NA} where missing.}
    \item{\code{sires}}{13 rows, the same columns: \code{id} \code{"2001"} to
      \code{"2013"}, \code{sex} \code{"M"}.}
    \item{\code{offspring}}{59 rows: \code{id} (\code{"1"} to \code{"59"}, the
      offspring's line in the program's \file{sons.PRO}, as the program names
      them) and the 14 allele columns.}
    \item{\code{truth}}{59 rows: \code{offspring} (its \code{id}),
      \code{original_id} (its identifier in the source), and its known
      \code{dam} and \code{sire}.}
  }
  The loci are DTLP109, DTLP103, DTLP136, ZUXP4.82, DTLP110a, DTLP402a and
  DTLP313a.
}
\source{
  Jerry, D. R., Evans, B. S., Kenway, M. and Wilson, K. (2005). Development of
  a microsatellite DNA parentage marker suite for black tiger shrimp
  \emph{Penaeus monodon}. \emph{Aquaculture} 255.

  The genotypes and the pedigree are taken from the example data of the
  open-source FRANz pedigree program (GPL-3; repository lima1/franzpedigree,
  \file{examples/penaeus_monodon/input}), renumbered with mothers first and
  missing alleles written as \code{NA}.
}
\seealso{
  The same data as the program's tables, for \code{\link{legacy_reports}} and
  \code{\link{read_genotypes}}:
  \code{system.file("extdata", "penaeus_monodon", package = "parentmatch")}.
}
\examples{
str(penaeus_monodon$dams)
parents <- rbind(penaeus_monodon$dams, penaeus_monodon$sires)
table(parents$sex)
}
\keyword{datasets}
