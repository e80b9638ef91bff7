# Tests of the repeat timer
