# output benchmarks
# Frame repeat at 30 ms on 12 universes: period error, CPU and wake-ups of the
# sending thread, beside the bare floor sender, also with a stalling machine
# (plain program printing its figures; run inside scripts/isolated-net).
add_executable(bench_output_repeat output_repeat.cpp ${BENCH_SUPPORT} FloorSender.h)
target_link_libraries(bench_output_repeat PRIVATE lumora_output lumora_testsupport)
