# Stand-ins of the sibling modules the batch encoder's sources, decode chains and video
# processor create, under the file names of the loader's module table, in the "siblings" folder
# the batch-encoder tests add to the loader's search paths (SiblingModules.h).
set(ZUVO_BATCHENCODER_SIBLINGS ${CMAKE_CURRENT_BINARY_DIR}/siblings)
zuvo_add_kit_standins(zuvo_batchencoder_siblings ${ZUVO_BATCHENCODER_SIBLINGS}
  SOURCES siblings/SiblingModule.cpp siblings/VideoStandIns.cpp siblings/AudioStandIns.cpp
          siblings/SourceStandIns.cpp siblings/MuxerStandIns.cpp siblings/EncoderStandIns.cpp
  FILES ZUVOVideoResizer ZUVOFrameRateCorrector ZUVODeinterlacer ZUVOVideoEnhancer ZUVORotateFilter
        ZUVODimensional ZUVOStabilisationFilter ZUVOMpegDc ZUVOAudioTransform ZUVODVDSource ZUVOMVRSource
        ZUVOCDASource ZUVOMPEGDemuxer ZUVOTestRenderer ZUVOAviWriterMS ZUVOAudioWriter ZUVOFLVMuxer
        ZUVOMpeg4Codec ZUVOh264Codec ZUVOH263Decoder ZUVOMJPEGCodec ZUVOMpeg2Codec ZUVOMpegAudioCodec
        ZUVOAACEncoder ZUVOOggVorbisEncoder ZUVOADPCMCodec ZUVOAMREncoder dsfFLACEncoder.dll ZUVOmp4Writer ZUVOMpegMuxer ZUVOAsfWriter)
target_include_directories(zuvo_batchencoder_siblings PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/siblings)
