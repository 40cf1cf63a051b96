\name{candidate_pairs}
\alias{candidate_pairs}
\title{The ranked dam-sire pairs behind each decision}
\description{
  The pairs the decision of \code{\link{assign_parents}} weighed for every
  offspring, best first: the table the program writes with \option{--pairs},
  as a data frame.
}
\usage{
candidate_pairs(parents, offspring, radius = 2, error_rate = 0.01,
                max_mismatches = NULL, threads = 1)
}
\arguments{
  \item{parents, offspring, radius, error_rate, max_mismatches, threads}{as for
    \code{\link{assign_parents}}.}
}
\value{
  A data frame without factors, one row per pair: \code{offspring},
  \code{rank} (1 for the best), \code{dam}, \code{sire}, \code{score},
  \code{behind_best} (the best pair's score minus this one's),
  \code{mismatches}, \code{deviation} and \code{loci_compared}. An
  offspring's best pairs within the mismatch limit are listed, up to five;
  lone parents are not.
}
\seealso{\code{\link{assign_parents}}.}
\examples{
parents <- rbind(penaeus_monodon$dams, penaeus_monodon$sires)
pairs <- candidate_pairs(parents, penaeus_monodon$offspring, radius = 2)
pairs[pairs$offspring == "46", ]
}
