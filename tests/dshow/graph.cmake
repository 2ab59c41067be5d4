# The filter module the graph tests give the component loader; it sits next to the test
# executables, in the host folder the loader searches.
zuvo_add_standin_module(zuvo_graph_testmodule
  SOURCES GraphTestModule.cpp ${CMAKE_CURRENT_SOURCE_DIR}/GraphTestModule.def)

# Log lines: an executable of their own, since one test checks the first line of the process.
zuvo_add_test(dshow_log_tests SOURCES test_logging.cpp LIBS zuvo_dshow)

# Graphs, media types, pins and filters through Wine's DirectShow.
zuvo_add_test(dshow_graph_tests
  SOURCES test_graph_wrapper.cpp test_media_types.cpp test_pin_helpers.cpp test_filter_helpers.cpp
  LIBS zuvo_dshow strmiids user32)
add_dependencies(dshow_graph_tests zuvo_graph_testmodule)
