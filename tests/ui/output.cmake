# Tests of the output settings and the range coupling. They send packets: run
# inside scripts/isolated-net.
lumora_add_test(tst_mainoutput SOURCES tst_MainOutput.cpp ${MAIN_WINDOW_FIXTURE} LIBS lumora_main THREADED)
# The network interface, the source name and the end of the streams. Makes a
# network namespace of its own with two veth pairs when it may.
lumora_add_test(tst_network
    SOURCES tst_Network.cpp ${MAIN_WINDOW_FIXTURE}
        ${CMAKE_CURRENT_SOURCE_DIR}/../app/MessageBoxAnswer.h
        ${CMAKE_CURRENT_SOURCE_DIR}/../app/MessageBoxAnswer.cpp
    LIBS lumora_main)
if(TARGET tst_network)
    target_include_directories(tst_network PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../app)
endif()
