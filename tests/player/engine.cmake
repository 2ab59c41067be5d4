# The playback engine in real Wine graphs with generated media and a real host window; audio CD
# tracks and DVD titles through the disc source stand-ins of the detector tests.
zuvo_add_test(engine_tests
  SOURCES test_engine_open.cpp test_engine_control.cpp test_engine_discs.cpp test_engine_thread.cpp test_engine_waits.cpp
          test_current_image.cpp
  LIBS zuvo_player strmiids user32 gdi32)
add_dependencies(engine_tests zuvo_detector_siblings)
