# output benchmarks
