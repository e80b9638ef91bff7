# windows benchmarks
