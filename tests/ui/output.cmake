# Tests of the output settings and the range coupling
