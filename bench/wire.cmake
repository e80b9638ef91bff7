# wire benchmarks
# Packet building (Google Benchmark); a level change to the wire and the idle
# output, each beside the bare floor sender of FloorSender.h (plain programs
# printing their figures; run inside scripts/isolated-net).
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(bench_wire_build wire_build.cpp)
    target_link_libraries(bench_wire_build PRIVATE lumora_acn benchmark::benchmark)
endif()

add_executable(bench_wire_latency wire_latency.cpp ${BENCH_SUPPORT} FloorSender.h)
target_link_libraries(bench_wire_latency PRIVATE lumora_output lumora_testsupport)

add_executable(bench_wire_idle wire_idle.cpp ${BENCH_SUPPORT} FloorSender.h)
target_link_libraries(bench_wire_idle PRIVATE lumora_output lumora_testsupport)
