# output benchmarks
# Frame repeat at 30 ms on 12 universes: period error, CPU and wake-ups of the
# sending thread, beside the bare floor sender, also with a stalling machine
# (plain program printing its figures; run inside scripts/isolated-net).
add_executable(bench_output_repeat output_repeat.cpp ${BENCH_SUPPORT} FloorSender.h)
target_link_libraries(bench_output_repeat PRIVATE lumora_output lumora_testsupport)

# The output engine alone with frame repeat at 23 ms on 12, 64 and 512
# universes, multicast: the sending thread's CPU per datagram, the period's p99
# and the datagrams a second, beside the bare floor sender in the same run
# (plain program printing its figures; run inside scripts/isolated-net).
add_executable(bench_engine engine.cpp ${BENCH_SUPPORT} FloorSender.h)
target_link_libraries(bench_engine PRIVATE lumora_output lumora_testsupport)
