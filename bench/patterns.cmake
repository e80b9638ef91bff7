# patterns benchmarks
