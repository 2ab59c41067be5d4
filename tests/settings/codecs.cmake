zuvo_add_test(settings_codecs_tests
  SOURCES CodecTestSupport.cpp test_codec_documents.cpp test_video_enumerations.cpp test_video_codecs.cpp
          test_audio_codecs.cpp test_codec_choice.cpp
  LIBS zuvo_settings)
