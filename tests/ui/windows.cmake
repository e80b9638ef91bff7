# Tests of the main window's layout, the channel data window and the about box
