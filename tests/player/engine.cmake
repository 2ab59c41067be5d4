# The playback engine in real Wine graphs with generated media and a real host window.
zuvo_add_test(engine_tests
  SOURCES test_engine_open.cpp test_engine_control.cpp
  LIBS zuvo_player strmiids user32 gdi32)
