\name{marker_stats}
\alias{marker_stats}
\title{Marker statistics: how informative each locus is}
\description{
  Per locus, from the candidate parents typed there: heterozygosity,
  polymorphic information content, a null-allele estimate and the exclusion
  probabilities; with offspring, also how often the assigned trios mismatch
  at the locus. The program's \option{--markers} table, as a data frame.
}
\usage{
marker_stats(parents, offspring = NULL, radius = 2, error_rate = 0.01,
             max_mismatches = NULL, threads = 1)
}
\arguments{
  \item{parents}{the candidate parents, as for \code{\link{assign_parents}}.}
  \item{offspring}{\code{NULL}, or the offspring: then the parents are assigned
    with the remaining arguments (as for \code{\link{assign_parents}}) and the
    mismatch rate of the assigned trios is given per locus.}
  \item{radius, error_rate, max_mismatches, threads}{as for
    \code{\link{assign_parents}}; used only with \code{offspring}.}
}
\details{
  With \eqn{p} the allele frequencies among the \eqn{n} typed parents (each
  allele size its own allele) and \eqn{a_k = \sum p^k}: \code{Ho} is the share
  of typed parents that are heterozygous; \code{He} the unbiased expected
  heterozygosity \eqn{2n/(2n-1)(1 - a_2)} (Nei 1978); \code{PIC} after Botstein
  et al. (1980); \code{null_freq} \eqn{(He - Ho)/(1 + He)} (Brookfield
  1996); \code{excl1}, \code{excl2} and \code{excl_pair} the exclusion
  probabilities for a first parent (neither known), a second parent (the other
  known) and a parent pair (Jamieson and Taylor 1997). \code{mismatch_rate} is
  the share of assigned offspring whose trio mismatches at the locus; a locus
  far above the others (\code{suspicious}) points at a null allele, stutter or
  a binning problem.
}
\value{
  A data frame, one row per locus in column order: \code{locus},
  \code{typed}, \code{alleles}, \code{Ho}, \code{He}, \code{PIC},
  \code{null_freq}, \code{excl1}, \code{excl2}, \code{excl_pair},
  \code{mismatch_rate} (\code{NA} without offspring, or where no assigned trio
  is compared) and \code{suspicious} (logical). Attributes:
  \code{"combined"}, the combined exclusion probabilities
  \eqn{1 - \prod (1 - E)} over the loci; \code{"assignment_power"}, the
  theoretical share of offspring exclusion assigns to their one true pair in
  this design (Vandeputte 2012), \code{NA} without a dam or a sire; and
  \code{"design"}, the numbers of candidate dams and sires.
}
\seealso{\code{\link{assign_parents}}.}
\examples{
parents <- rbind(penaeus_monodon$dams, penaeus_monodon$sires)
markers <- marker_stats(parents)
markers[, c("locus", "alleles", "Ho", "He", "PIC", "excl_pair")]
attr(markers, "assignment_power")
marker_stats(parents, penaeus_monodon$offspring)$mismatch_rate
}
