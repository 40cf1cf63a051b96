library(testthat)
library(parentmatch)

test_check("parentmatch")
