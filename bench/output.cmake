# output benchmarks
# The period of frame repeat on a loopback receiver at 30 ms and 100 ms (plain
# program printing its figures; run inside scripts/isolated-net).
add_executable(bench_output_repeat output_repeat.cpp ${BENCH_SUPPORT} FloorSender.h)
target_link_libraries(bench_output_repeat PRIVATE lumora_output lumora_timer lumora_testsupport)
