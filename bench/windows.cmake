# windows benchmarks
# One UpdateGrid of the channel data window, the window thread's CPU while
# levels change 50 times a second with that window shown, and frames as fast
# as they go with the label and start-code panel repaints they cause (plain
# program printing its figures; run inside scripts/isolated-net).
add_executable(bench_windows windows.cpp ${BENCH_SUPPORT} WindowCounters.h)
target_link_libraries(bench_windows PRIVATE lumora_main lumora_testsupport)
# The window thread's CPU with the timing window shown at 12 universes every
# 30 ms, beside the same run with it hidden, and one refresh of it (plain
# program printing its figures; run inside scripts/isolated-net).
add_executable(bench_timing timing.cpp ${BENCH_SUPPORT})
target_link_libraries(bench_timing PRIVATE lumora_main lumora_testsupport)
