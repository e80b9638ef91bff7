# Tests of the output settings and the range coupling. They send packets: run
# inside scripts/isolated-net.
lumora_add_test(tst_mainoutput SOURCES tst_MainOutput.cpp ${MAIN_WINDOW_FIXTURE} LIBS lumora_main THREADED)
