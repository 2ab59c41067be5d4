# Stand-ins for the sibling modules the renderer wrappers and the decoder chooser create, under
# the file names of the module table, in a folder the tests add to the loader's search paths.
set(ZUVO_RENDERER_SIBLINGS ${CMAKE_CURRENT_BINARY_DIR}/siblings)
function(zuvo_renderer_sibling target file)
  zuvo_add_sibling_standin(${target} ${file} ${ZUVO_RENDERER_SIBLINGS} SiblingStandIns.cpp ${ARGN})
endfunction()
zuvo_renderer_sibling(zuvo_sibling_audio_transform ZUVOAudioTransform ZUVO_SIBLING_AUDIO_TRANSFORM)
zuvo_renderer_sibling(zuvo_sibling_mpeg4_decoder ZUVOMpeg4Codec ZUVO_SIBLING_VIDEO_DECODER)
zuvo_renderer_sibling(zuvo_sibling_video_processor ZUVOVideoResizer ZUVO_SIBLING_VIDEO_DECODER)
zuvo_renderer_sibling(zuvo_sibling_mpeg2_decoder ZUVOMpegDc ZUVO_SIBLING_COMPRESSED_OUTPUT)

# The video and audio renderer wrappers and the decoder chooser in real Wine graphs.
zuvo_add_test(dshow_renderer_tests
  SOURCES test_video_renderer.cpp test_audio_renderer.cpp test_decoders_manager.cpp
  LIBS zuvo_dshow strmiids user32 gdi32)
add_dependencies(dshow_renderer_tests zuvo_sibling_audio_transform zuvo_sibling_mpeg4_decoder
                 zuvo_sibling_video_processor zuvo_sibling_mpeg2_decoder)

# A window of another process that carries the video window's caption.
add_executable(zuvo_decoy_window WIN32 DecoyWindow.cpp)
target_link_libraries(zuvo_decoy_window PRIVATE user32 shell32)
target_link_options(zuvo_decoy_window PRIVATE ${ZUVO_STATIC_RUNTIME} -municode)
add_dependencies(dshow_renderer_tests zuvo_decoy_window)

# The decoder chooser's filter-mapper pass across registrations of decoders of this process.
zuvo_add_test(dshow_mapper_tests SOURCES test_mapper_answers.cpp LIBS zuvo_dshow strmiids user32 gdi32)
# Registering the decoders writes the prefix's registry.
set_tests_properties(dshow_mapper_tests PROPERTIES RESOURCE_LOCK wine_registry)
