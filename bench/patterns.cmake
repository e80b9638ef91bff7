# patterns benchmarks
# The window thread's CPU while the chase runs at 20 ms steps with the channel
# data window shown, and the slider-to-frame time on loopback (plain program
# printing its figures; run inside scripts/isolated-net).
add_executable(bench_patterns patterns.cpp ${BENCH_SUPPORT} WindowCounters.h)
target_link_libraries(bench_patterns PRIVATE lumora_main lumora_testsupport)
