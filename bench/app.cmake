# app benchmarks
# Start-up of the whole program to its first frame on a loopback receiver, and
# its resident memory after start-up (plain program printing its figures; run
# inside scripts/isolated-net).
add_executable(bench_app_startup app_startup.cpp ${BENCH_SUPPORT})
target_link_libraries(bench_app_startup PRIVATE lumora_testsupport Qt6::Core)
target_compile_definitions(bench_app_startup PRIVATE LUMORA_EXE="$<TARGET_FILE:lumora>")
add_dependencies(bench_app_startup lumora)

# The start-up read of the settings file over hostile file shapes filled to
# the size limit, beside a real file of the same size (plain program printing
# its figures; builds a window, so run inside scripts/isolated-net).
add_executable(bench_settings_read settings_read.cpp ${BENCH_SUPPORT}
    ${CMAKE_SOURCE_DIR}/tests/support/SettingsShapes.h)
target_link_libraries(bench_settings_read PRIVATE lumora_main lumora_testsupport)
