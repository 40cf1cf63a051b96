\name{parentmatch-package}
\alias{parentmatch-package}
\alias{parentmatch}
\docType{package}
\title{Parentage analysis with microsatellite markers}
\description{
  The engine of the parentmatch program in R: from the genotypes of candidate
  dams, sires and offspring (two allele sizes per locus) and an allele-size
  tolerance, the radius, it decides the parents of each offspring, on data
  frames and without files. Results equal the program's for the same data.
}
\details{
  \itemize{
    \item \code{\link{assign_parents}}: one decision per offspring, the
      pedigree.
    \item \code{\link{candidate_pairs}}: the ranked pairs behind each
      decision.
    \item \code{\link{marker_stats}}: how informative each locus is.
    \item \code{\link{legacy_reports}}: the program's three reports for its
      integer tables.
    \item \code{\link{read_genotypes}}: named files and integer tables into
      data frames.
    \item \code{\link{penaeus_monodon}}: a real shrimp data set with its known
      pedigree.
  }
  Every function works on its arguments only, so calls in a loop (over radii,
  over simulated replicates) give the same result for the same input. Errors
  in the input are R errors that say where and what to do.
}
\examples{
parents <- rbind(penaeus_monodon$dams, penaeus_monodon$sires)
pedigree <- assign_parents(parents, penaeus_monodon$offspring, radius = 2)
table(pedigree$status)
}
\keyword{package}
