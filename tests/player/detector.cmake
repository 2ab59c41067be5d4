# Stand-ins for the sibling modules the media detector creates, under the file names of the
# module table, in a folder the tests add to the loader's search paths.
set(ZUVO_DETECTOR_SIBLINGS ${CMAKE_CURRENT_BINARY_DIR}/siblings)
zuvo_add_kit_standins(zuvo_detector_siblings ${ZUVO_DETECTOR_SIBLINGS}
  SOURCES DetectorStandIns.cpp
  FILES ZUVOTestRenderer ZUVODVDSource ZUVOCDASource ZUVOmp4Source)

# The media detector: classification, the file-kind table, the COM faces and real Wine graphs.
zuvo_add_test(detector_tests
  SOURCES test_classification.cpp test_detector_faces.cpp test_graph_analysis.cpp
  LIBS zuvo_player strmiids)
add_dependencies(detector_tests zuvo_detector_siblings)
