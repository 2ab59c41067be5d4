#pragma once
// The stand-ins of the sibling modules that the batch encoder's sources, decode chains and video
// processor create, one creation function each (the module table is in SiblingModule.cpp).
#include <windows.h>
#include <unknwn.h>

#include "tests/support/StandInModuleKit.h"

namespace siblings {

extern const standin::CreateFunction CreateVideoProcessor;
extern const standin::CreateFunction CreateFrameRateCorrector;
extern const standin::CreateFunction CreateDeinterlacer;
extern const standin::CreateFunction CreateVideoEnhancer;
extern const standin::CreateFunction CreateVideoRotator;
extern const standin::CreateFunction CreateVideo3D;
extern const standin::CreateFunction CreateVideoStabilisation;
extern const standin::CreateFunction CreateMpegVideoDecoder;
extern const standin::CreateFunction CreateAudioTransformation;
extern const standin::CreateFunction CreateDvdSource;
extern const standin::CreateFunction CreateAudioCdSource;
extern const standin::CreateFunction CreateStreamSelectSplitter;
// The muxers and file sinks (MuxerStandIns.cpp); the test renderer is also the FLAC sink.
extern const standin::CreateFunction CreateTestRenderer;
extern const standin::CreateFunction CreateAviWriter;
extern const standin::CreateFunction CreateAudioWriter;
extern const standin::CreateFunction CreateFlvMuxer;
extern const standin::CreateFunction CreateMp4Muxer;
extern const standin::CreateFunction CreateMpegMuxer;
extern const standin::CreateFunction CreateAsfWriter;
// The encoders (EncoderStandIns.cpp).
extern const standin::CreateFunction CreateMpeg4Encoder;
extern const standin::CreateFunction CreateH264Encoder;
extern const standin::CreateFunction CreateFlvEncoder;
extern const standin::CreateFunction CreateMjpegEncoder;
extern const standin::CreateFunction CreateMpegVideoEncoder;
extern const standin::CreateFunction CreateMpegAudioEncoder;
extern const standin::CreateFunction CreateAacEncoder;
extern const standin::CreateFunction CreateVorbisEncoder;
extern const standin::CreateFunction CreateAdpcmEncoder;
extern const standin::CreateFunction CreateAmrEncoder;
extern const standin::CreateFunction CreateFlacEncoder;

}  // namespace siblings
