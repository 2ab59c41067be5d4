# Stand-ins for the sibling modules the media detector creates, under the file names of the
# module table, in a folder the tests add to the loader's search paths.
set(ZUVO_DETECTOR_SIBLINGS ${CMAKE_CURRENT_BINARY_DIR}/siblings)
function(zuvo_detector_sibling target file)
  zuvo_add_sibling_standin(${target} ${file} ${ZUVO_DETECTOR_SIBLINGS} DetectorStandIns.cpp ${ARGN})
endfunction()
zuvo_detector_sibling(zuvo_detector_test_renderer ZUVOTestRenderer ZUVO_DETECTOR_TEST_RENDERER)
zuvo_detector_sibling(zuvo_detector_dvd_source ZUVODVDSource ZUVO_DETECTOR_DVD_SOURCE)
zuvo_detector_sibling(zuvo_detector_cd_source ZUVOCDASource ZUVO_DETECTOR_CD_SOURCE)
zuvo_detector_sibling(zuvo_detector_mp4_source ZUVOmp4Source ZUVO_DETECTOR_DVD_SOURCE)

# The media detector: classification, the file-kind table, the COM faces and real Wine graphs.
zuvo_add_test(detector_tests
  SOURCES test_classification.cpp test_detector_faces.cpp test_graph_analysis.cpp
  LIBS zuvo_player strmiids)
add_dependencies(detector_tests zuvo_detector_test_renderer zuvo_detector_dvd_source zuvo_detector_cd_source
                 zuvo_detector_mp4_source)
