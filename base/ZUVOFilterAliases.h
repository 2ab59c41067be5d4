#pragma once
// The filter alias IDs of the product family's sibling filter modules. A sibling filter is
// created by alias ID {000000NN-EEF4-493D-97C5-0D0E484C565D}, which the component loader maps to
// the filter's candidate CLSIDs and module files; NN is one of the numbers below.
#include <windows.h>
#include <guiddef.h>

namespace ZUVOFilterAlias {
constexpr unsigned long MatroskaSplitter = 0x01;
constexpr unsigned long AviMuxer = 0x02;  // AVI muxer and file writer
constexpr unsigned long InfiniteTee = 0x03;
constexpr unsigned long LameMp3Encoder = 0x04;
constexpr unsigned long AudioFileWriter = 0x05;
constexpr unsigned long OggVorbisEncoder = 0x07;
constexpr unsigned long Mpeg2SubtitleDecoder = 0x08;  // MPEG-1/2 video decoder with subtitles
constexpr unsigned long DvdVrSource = 0x09;
constexpr unsigned long DvdSource = 0x0A;
constexpr unsigned long AudioStreamPuller = 0x0B;
constexpr unsigned long Mpeg4VideoEncoder = 0x0C;
constexpr unsigned long Mpeg4VideoDecoder = 0x0D;
constexpr unsigned long Ac3AudioDecoder = 0x0E;
constexpr unsigned long KeyPositionFinder = 0x0F;
constexpr unsigned long AudioTimeShifter = 0x10;
constexpr unsigned long AudioTransform = 0x11;
constexpr unsigned long VorbisAudioEncoder = 0x12;
constexpr unsigned long FrameRateCorrector = 0x13;
constexpr unsigned long AcmMp3Encoder = 0x14;
constexpr unsigned long AmrAudioDecoder = 0x15;
constexpr unsigned long AmrAudioEncoder = 0x16;
constexpr unsigned long Mp4Source = 0x17;
constexpr unsigned long Mp4Muxer = 0x18;
constexpr unsigned long AudioCDSource = 0x19;
constexpr unsigned long AudioVisualizationSource = 0x1A;
constexpr unsigned long TestRenderer = 0x1B;  // also the FLAC file sink
constexpr unsigned long AacAudioEncoder = 0x1C;
constexpr unsigned long AacAudioDecoder = 0x1D;
constexpr unsigned long G726AudioCodec = 0x1E;  // G.726 and IMA ADPCM
constexpr unsigned long DvdLpcmAudioDecoder = 0x1F;
constexpr unsigned long Deinterlacer = 0x20;
constexpr unsigned long VideoBlackBorder = 0x21;
constexpr unsigned long DtsAudioDecoder = 0x22;
constexpr unsigned long AudioNormalizer = 0x23;
constexpr unsigned long MpegSplitter = 0x24;
constexpr unsigned long VideoProcessor = 0x25;  // video resizer and processor
constexpr unsigned long H264VideoEncoder = 0x26;
constexpr unsigned long H264VideoDecoder = 0x27;
constexpr unsigned long FlvSplitter = 0x28;
constexpr unsigned long H263VideoDecoder = 0x29;  // H.263, FLV1 and VP6
constexpr unsigned long H263VideoEncoder = 0x2A;  // H.263 and Flash video
constexpr unsigned long MjpegVideoEncoder = 0x2B;
constexpr unsigned long FlvMuxer = 0x2C;
constexpr unsigned long MpegAudioDecoder = 0x2D;
constexpr unsigned long MpegAudioEncoder = 0x2E;  // MPEG audio layer II and MP3
constexpr unsigned long Mpeg2VideoDecoder = 0x2F;
constexpr unsigned long Mpeg2VideoEncoder = 0x30;  // MPEG-1 and MPEG-2
constexpr unsigned long MpegMuxer = 0x31;          // program and transport streams
constexpr unsigned long WindowsMediaWriter = 0x32;
constexpr unsigned long FlacSource = 0x33;
constexpr unsigned long FlacAudioEncoder = 0x34;
constexpr unsigned long FlacAudioDecoder = 0x35;
constexpr unsigned long VorbisAudioDecoder = 0x36;
constexpr unsigned long VideoEnhancer = 0x37;
constexpr unsigned long VideoRotator = 0x38;
constexpr unsigned long Video3DFilter = 0x39;
constexpr unsigned long VideoStabiliser = 0x40;
constexpr unsigned long MovSource = 0x41;
}  // namespace ZUVOFilterAlias

// The filter alias ID of alias number nn.
constexpr GUID ZUVOFilterAliasId(unsigned long nn)
{
    return GUID{nn, 0xEEF4, 0x493D, {0x97, 0xC5, 0x0D, 0x0E, 0x48, 0x4C, 0x56, 0x5D}};
}
