# wire benchmarks
