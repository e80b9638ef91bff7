# Tests of the main window's layout, the channel data window and the about box
lumora_add_test(tst_universedatarules SOURCES tst_UniverseDataRules.cpp LIBS lumora_main)
# Creates the main window, whose transmission thread sends: run inside
# scripts/isolated-net.
lumora_add_test(tst_windows SOURCES tst_Windows.cpp ${MAIN_WINDOW_FIXTURE} LIBS lumora_main THREADED)
# The main window with the keyboard alone; sends packets: run inside
# scripts/isolated-net.
lumora_add_test(tst_keyboard SOURCES tst_Keyboard.cpp ${MAIN_WINDOW_FIXTURE} LIBS lumora_main THREADED)
