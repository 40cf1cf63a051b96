# How informative each locus is.

marker_stats <- function(parents, offspring = NULL, radius = 2, error_rate = 0.01,
                         max_mismatches = NULL, threads = 1) {
  with_decision <- !is.null(offspring)
  if (!with_decision) {
    # The statistics come from the parents alone; the engine's data set needs
    # an offspring, so one typed at no locus stands in.
    # Read again below: its messages come from that reading.
    frame <- suppressMessages(read_frame(parents, "parents", with_sex = TRUE))
    id <- "offspring"
    while (id %in% frame$ids) id <- paste0(id, "_")
    offspring <- data.frame(id = id, matrix(NA_integer_, nrow = 1L, ncol = ncol(frame$alleles)))
    names(offspring) <- c("id", allele_names(frame$loci))
  }
  result <- .marker_stats(genotype_input(parents, offspring), with_decision, check_radius(radius),
                          check_error_rate(error_rate), check_max_mismatches(max_mismatches),
                          check_count(threads, "threads"))
  table <- result$table
  table$suspicious <- result$suspicious
  attr(table, "combined") <- result$combined
  attr(table, "assignment_power") <- result$power
  attr(table, "design") <- c(dams = result$dams, sires = result$sires)
  table
}
