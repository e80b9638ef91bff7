# Tests of the repeat timer
lumora_add_test(tst_threadtimer SOURCES tst_ThreadTimer.cpp LIBS lumora_timer THREADED)
