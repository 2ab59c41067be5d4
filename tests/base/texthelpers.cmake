zuvo_add_test(texthelpers_tests SOURCES test_path_helpers.cpp test_buffers.cpp LIBS zuvo_base)
