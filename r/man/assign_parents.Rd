\name{assign_parents}
\alias{assign_parents}
\title{Assign each offspring to a dam and a sire}
\description{
  Decides for every offspring its dam and sire among the candidate parents, or
  says why it cannot: the pedigree table the program writes with
  \option{--pedigree}, as a data frame.
}
\usage{
assign_parents(parents, offspring, radius = 2, error_rate = 0.01,
               max_mismatches = NULL, threads = 1)
}
\arguments{
  \item{parents}{a data frame of the candidate parents: the identifier in the
    first column, a column named \code{sex} (\code{"F"}, \code{"M"} or
    \code{"U"}; also \code{female}, \code{male}, \code{unknown}, \code{dam},
    \code{sire}, \code{hermaphrodite}, in any case), then two columns per locus
    (see Details).}
  \item{offspring}{a data frame of the offspring: the identifier in the first
    column, then two columns per locus, the same loci as \code{parents} in any
    order (a \code{sex} column is ignored).}
  \item{radius}{the tolerance in base pairs per allele: an offspring allele is
    explained by a parent allele within \code{radius} bp.}
  \item{error_rate}{the share of wrong assignments the thresholds aim at,
    between 0 and 1.}
  \item{max_mismatches}{the most mismatching loci a pair or parent may have to
    be assigned; \code{NULL} for the program's default (a sixth of the loci,
    at least 2).}
  \item{threads}{how many threads score the offspring; 0 for one per core.
    The result is the same for any number.}
}
\details{
  \strong{Input.} Locus columns come in adjacent pairs named
  \code{X_1}, \code{X_2} or \code{X.1}, \code{X.2} or \code{Xa}, \code{Xb} or
  \code{X}, \code{X} (which \code{data.frame()} turns into \code{X},
  \code{X.1}); \code{X} is the locus name. Allele sizes are whole base pairs,
  numbers or text; \code{NA}, \code{0}, \code{-9}, \code{-99}, an empty text
  and \code{"?"} mark a missing allele, and a locus with one allele missing
  counts as missing. A decimal size is rounded to the nearest base pair (a
  message says how many were). Identifiers must be unique across both data
  frames, and none may be \code{"NA"}, which the results use for a missing
  parent. Identifiers that are numbers come back as text with all their
  digits (\code{100000}, not \code{1e+05}). Every problem of a data frame is listed in one R error (up to 20),
  each with its row and column and what to do.

  \strong{Decision.} Each dam-sire pair is scored by the log10 likelihood
  ratio of parentage against an unrelated pair, from allele frequencies
  estimated from the candidate parents; the thresholds are chosen by
  simulating offspring from the data for the wanted \code{error_rate}. A
  parent of sex \code{"U"} is tried as dam and as sire. The statuses:
  \code{"assigned"} (the best pair is clearly better than the second),
  \code{"ambiguous"} (another pair is about as good), \code{"dam-only"} and
  \code{"sire-only"} (no pair qualifies but exactly one parent does), and
  \code{"unassigned"}. The result equals the program's \option{--pedigree}
  file for the same data and parameters (scores rounded to three decimals as
  there). Ctrl-C stops the run between blocks of offspring.
}
\value{
  A data frame without factors, one row per offspring in input order, with
  the columns of the program's pedigree table: \code{offspring}, \code{dam},
  \code{sire}, \code{status}, \code{score}, \code{delta} (best score minus
  second score), \code{mismatches}, \code{deviation} (bp summed over the
  compatible loci), \code{loci_compared}, \code{second_dam},
  \code{second_sire}, \code{second_score}, \code{second_mismatches},
  \code{second_deviation}; \code{NA} where nothing applies (\code{dam} and
  \code{sire} are given only for the parents the status names).

  Two attributes: \code{"thresholds"}, a list (\code{min_score},
  \code{min_delta} for a best pair without mismatches,
  \code{min_delta_with_mismatches} for one with, \code{min_parent_evidence}
  and \code{min_parent_evidence_with_mismatches} (what each parent of the
  best pair must add to the other's lone score), \code{min_single_score},
  \code{max_mismatches},
  \code{min_loci_compared}; \code{Inf} for a threshold no decision could
  meet, \code{-Inf} for one every decision meets),
  and \code{"summary"}, a list with \code{counts} per status,
  \code{unsampled_share} (the estimated share of offspring with a parent not
  sampled), \code{method} (how the thresholds were chosen, in words),
  \code{typing_error_rate}, \code{deviation_rate}, \code{simulated_offspring},
  \code{expected_wrong_share} and \code{expected_correct_share}.
}
\seealso{
  \code{\link{candidate_pairs}} for the pairs behind each decision,
  \code{\link{marker_stats}} for how informative the loci are,
  \code{\link{penaeus_monodon}} for the example data.
}
\examples{
parents <- rbind(penaeus_monodon$dams, penaeus_monodon$sires)
pedigree <- assign_parents(parents, penaeus_monodon$offspring, radius = 2)
head(pedigree[, 1:6])
table(pedigree$status)
attr(pedigree, "thresholds")$min_delta

# The known pedigree is found for every offspring.
truth <- penaeus_monodon$truth
all(pedigree$dam == truth$dam & pedigree$sire == truth$sire)

# The same analysis over several radii.
assigned <- sapply(0:6, function(r)
  sum(assign_parents(parents, penaeus_monodon$offspring, radius = r)$status == "assigned"))
setNames(assigned, 0:6)
}
