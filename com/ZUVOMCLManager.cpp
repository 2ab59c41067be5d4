/*
 * Creates DirectShow filters from module files found by folder, with COM as the fallback. An ID is
 * first turned into candidate CLSIDs by the alias table; a CLSID is then looked up among the
 * module rows, the row's file is loaded and its class factory makes the filter. CoCreateInstance
 * takes over when there is no row, no file or no success. Rows, folders and the manager count are
 * process-wide and guarded by one lock, which nested calls take again. The last manager to go
 * unloads the modules that permit it.
 */
#include "com/ZUVOMCLManager.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "base/TextHelpers.h"
#include "base/ZUVOFilterAliases.h"
#include "com/ComBoundary.h"

using Microsoft::WRL::ComPtr;

namespace {

// One row of the built-in tables: filter alias ID {000000NN-EEF4-493D-97C5-0D0E484C565D}, its
// description, its one candidate CLSID, and the module files with the module's friendly name
// (no files: the candidate is created through CoCreateInstance only).
struct BuiltInRow {
    // Not a position: 0x05 is followed by 0x07 and 0x39 by 0x40, so rows are found by ID and not
    // by index.
    unsigned char nn;
    const wchar_t* description;
    CLSID clsid;
    // File names in the order they are tried. The first one also decides whether the row gets a
    // module entry, so it must be set if any is.
    const wchar_t* files[3];
    const wchar_t* friendlyName;
};

// Feeds two tables: every row becomes an alias, and a row with a file also becomes a module entry.
// Rows may share a file, as 0x0C and 0x0D share ZUVOMpeg4Codec.ax; the CLSID then tells the
// filters apart.
const BuiltInRow kBuiltInRows[] = {
    {0x01, L"Matroska file format splitter",
     {0x149d2e01, 0xc32e, 0x4939, {0x80, 0xf6, 0xc0, 0x7b, 0x81, 0x01, 0x5a, 0x7a}},
     {nullptr, nullptr, nullptr}, nullptr},
    {0x02, L"AVI format muxer/writer",
     {0x3eb46408, 0x6856, 0x4273, {0xb7, 0xfa, 0x84, 0xd9, 0xb7, 0xa2, 0xab, 0xca}},
     {L"ZUVOAviWriterMS.ax", L"ZUVOAviWriterMS.ax", nullptr}, L"ZUVO AVI WriterMS"},
    {0x03, L"Infinite tee filter",
     {0x253c9fb1, 0x56bb, 0x48b0, {0xac, 0xc3, 0xf0, 0xce, 0x5e, 0x15, 0x6b, 0xf6}},
     {L"ZUVOInfiniteTee.ax", L"TQInfTee.ax", nullptr}, L"TQ Stream Spiltter"},
    {0x04, L"Lame Mp3 Encoder",
     {0xa30709dc, 0x574c, 0x468c, {0x87, 0xda, 0x91, 0x18, 0x59, 0x7d, 0x4b, 0x65}},
     {L"ZUVOLameWrapper.ax", L"TqLameWrapper.ax", nullptr}, L"TQ LameWrapper"},
    {0x05, L"Audio writer, support of PCM, MP3, OGG, WMA formats.",
     {0xe6228c35, 0x5373, 0x4824, {0xbc, 0x22, 0x0d, 0x96, 0x96, 0xe5, 0x3d, 0xfe}},
     {L"ZUVOAudioWriter.ax", L"TqAudioWriter.ax", nullptr}, L"TQ Audio Writer"},
    {0x07, L"VodrbisAudio encoder",
     {0x889ef574, 0x0656, 0x4b52, {0x90, 0x91, 0x07, 0x2e, 0x52, 0xbb, 0x1b, 0x80}},
     {nullptr, nullptr, nullptr}, nullptr},
    {0x08, L"Mpeg 1/2 video decoder with subtitles muxer(based on Guliverkli)",
     {0x1d137034, 0xe075, 0x428f, {0x8a, 0x43, 0xc0, 0xc7, 0x3b, 0x7f, 0x66, 0x74}},
     {L"ZUVOMpegDc.ax", L"TqMpegDc.ax", nullptr}, L"Morvane MPEG Video Decoder"},
    {0x09, L"Minus-VR DVD source",
     {0xcfa40c1b, 0x57cf, 0x4256, {0xb4, 0x7e, 0xee, 0xb6, 0x05, 0xe3, 0xf8, 0x20}},
     {L"ZUVOMVRSource.ax", L"TQMvrSource.ax", nullptr}, L"TQ MVR Source Filter"},
    {0x0A, L"Standard DVD(Plus)source",
     {0x5f3c00b3, 0x28da, 0x45e9, {0x95, 0xf7, 0x84, 0x42, 0x50, 0xae, 0x28, 0x40}},
     {L"ZUVODVDSource.ax", L"TQDvdPlusSource.ax", nullptr}, L"TQ DVD(Plus) Source Filter"},
    {0x0B, L"Audio(MP3, AC3) strem puller",
     {0xb90d607b, 0xc414, 0x4f71, {0xaf, 0x97, 0xcc, 0x0c, 0x52, 0x96, 0x00, 0x96}},
     {L"ZUVOFlowPuller.ax", L"TqFlowPuller.ax", nullptr}, L"Audio/video stream flow puller"},
    {0x0C, L"Mpeg4 Video Encoder",
     {0x4444bba8, 0x4d61, 0x492b, {0xb6, 0x50, 0xee, 0x19, 0xb5, 0xe6, 0x98, 0x11}},
     {L"ZUVOMpeg4Codec.ax", L"ZUVOMpeg4Encoder.ax", L"zuvo_dshow.dll"}, L"ZUVO Video Encoder"},
    {0x0D, L"MPeg4 Video Decoder",
     {0x4444bba8, 0x4d61, 0x492b, {0xb6, 0x50, 0xee, 0x19, 0xb5, 0xe6, 0x98, 0x21}},
     {L"ZUVOMpeg4Codec.ax", L"ZUVOMpeg4Decoder.ax", L"zuvo_dshow.dll"}, L"ZUVO Video Decoder"},
    {0x0E, L"AC3 audio decoder",
     {0xa753a1ec, 0x973e, 0x4718, {0xaf, 0x8e, 0xa3, 0xf5, 0x54, 0xd4, 0x5c, 0x44}},
     {L"ac3filter.ax", L"ZUVOAC3Decoder.ax", nullptr}, L"AC3 Decoder"},
    {0x0F, L"Key position finder",
     {0xdacd848b, 0x315b, 0x431a, {0xbf, 0xdd, 0x3f, 0xbb, 0x8a, 0x7a, 0xda, 0xb4}},
     {L"ZUVOKeyPosFinder.ax", L"TqKeyPosFinder.ax", nullptr}, L"Find key position in the AVI files."},
    {0x10, L"Audio time shift filter",
     {0x454d4954, 0x1234, 0x4321, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}},
     {L"ZUVOAudioStreamShifter.ax", L"TQASFilter.ax", nullptr}, L"Audio stream shifter"},
    {0x11, L"Audio transformation filter",
     {0x32742da4, 0xd60b, 0x434f, {0xab, 0xb6, 0xc0, 0x43, 0x42, 0x5b, 0xad, 0xde}},
     {L"ZUVOAudioTransform.ax", nullptr, nullptr}, L"Audio format transformation filter."},
    {0x12, L"Vorbis audio encoder",
     {0x7cf9efa6, 0x4e47, 0x42a5, {0xb0, 0xa4, 0xf8, 0x95, 0xe7, 0x8a, 0xed, 0x73}},
     {L"ZUVOOggVorbisEncoder.ax", L"TqOggVorbisEncoder.ax", nullptr}, L"Ogg Vorbis audio encoder filter."},
    {0x13, L"Video farame rate corrector",
     {0x40639af9, 0x5e14, 0x4b33, {0xaf, 0x60, 0xe8, 0x95, 0xaa, 0x26, 0x55, 0x4e}},
     {L"ZUVOFrameRateCorrector.ax", nullptr, nullptr}, L"MS WMF Frame Rate Corrector"},
    {0x14, L"MS ACM Mp3 audio encoder",
     {0x8a906d1d, 0x119e, 0x4c9e, {0x99, 0x02, 0x20, 0x1c, 0xc0, 0x88, 0xaf, 0x89}},
     {L"ZUVOAcmMP3Wrapper.ax", L"TqAcmMp3Wrapper.ax", nullptr}, L"TQ MP3 ACM Wrapper"},
    {0x15, L"AMR Decoder",
     {0xbceb672c, 0x1f69, 0x4dbf, {0xbc, 0xbf, 0x19, 0x40, 0xa3, 0x5e, 0x86, 0x29}},
     {L"ZUVOAMRDecoder.ax", nullptr, nullptr}, L"TQ AMR Decoder"},
    {0x16, L"AMR Encoder",
     {0xbceb276c, 0x1f69, 0x4dbf, {0xbc, 0xbf, 0x19, 0x40, 0xa3, 0x5e, 0x86, 0x29}},
     {L"ZUVOAMREncoder.ax", nullptr, nullptr}, L"TQ AMR Encoder"},
    {0x17, L"MP4 format source",
     {0x6a633bd6, 0x10ed, 0x4d82, {0x8d, 0x2b, 0x4d, 0x20, 0x60, 0x46, 0x26, 0x1c}},
     {L"ZUVOmp4Source.ax", nullptr, nullptr}, L"TQ MP4 Source"},
    {0x18, L"MP4 format writer",
     {0x360d0bfe, 0x216f, 0x4907, {0xa1, 0xd6, 0xf9, 0x9d, 0x33, 0xc6, 0xe1, 0x2d}},
     {L"ZUVOmp4Writer.ax", nullptr, nullptr}, L"TQ Mp4 Writer"},
    {0x19, L"AudioCD source",
     {0x03187f29, 0xc2bb, 0x4d54, {0x9c, 0x5c, 0x77, 0x06, 0x26, 0xc8, 0x62, 0x7b}},
     {L"ZUVOCDASource.ax", L"TqCDASource.ax", nullptr}, L"ZUVO CD Audio Source"},
    {0x1A, L"Visualization video source",
     {0xcb3c4833, 0xe889, 0x4bbe, {0x8a, 0x33, 0x50, 0x32, 0xe4, 0xb8, 0x78, 0xe2}},
     {L"ZUVOAudioVisualization.ax", L"TqAudioVisualization.ax", nullptr}, L"TQ Visualization"},
    {0x1B, L"Test render",
     {0x42225d2e, 0xdeaf, 0x4421, {0x9d, 0x88, 0x89, 0x0b, 0xb5, 0x13, 0x14, 0xca}},
     {L"ZUVOTestRenderer.ax", L"TqTRnd.ax", nullptr}, L"TQ Test Renderer"},
    {0x1C, L"AAC Audio encoder",
     {0x7f78fc39, 0x912a, 0x4875, {0xaa, 0x01, 0xaf, 0x00, 0xa3, 0xc4, 0x73, 0x17}},
     {L"ZUVOAACEncoder.ax", nullptr, nullptr}, L"TQ AAC Audio Encoder"},
    {0x1D, L"AAC Audio decoder",
     {0x717cdbc7, 0xbbe3, 0x4580, {0xb7, 0x42, 0x8e, 0x4a, 0x60, 0xe7, 0xc1, 0xb9}},
     {L"ZUVOAACDecoder.ax", nullptr, nullptr}, L"TQ AAC Audio Decoder"},
    {0x1E, L"G726 ADPCM Codec",
     {0x6b2ebb90, 0xadaa, 0x432d, {0x90, 0xce, 0xde, 0xea, 0x62, 0xe0, 0x5d, 0xae}},
     {L"ZUVOADPCMCodec.ax", L"TqADPCMCodec.ax", nullptr}, L"TQ G726 codec"},
    {0x1F, L"LPCM DVD Audio decoder",
     {0xa0669b00, 0x1458, 0x4a68, {0xbd, 0x50, 0x2c, 0x43, 0x46, 0x53, 0xb4, 0x12}},
     {L"ZUVOLPCMDecoder.ax", nullptr, nullptr}, L"TQ LPCM DVD Audio decoder"},
    {0x20, L"Video deinterlacer",
     {0x6998f0f6, 0x7903, 0x493a, {0xa1, 0x8d, 0x7f, 0xa1, 0x69, 0x5e, 0xec, 0xaa}},
     {L"ZUVODeinterlacer.ax", L"TQDeinterlacer.ax", nullptr}, L"Simple video deinterlacer"},
    {0x21, L"Video black border",
     {0x6998fff6, 0x7903, 0x493a, {0xa1, 0x84, 0x7f, 0xa1, 0x69, 0x5e, 0xec, 0xaa}},
     {L"ZUVOBlackBorder.ax", L"TQBlackBorder.ax", nullptr}, L"TQ Black Border Filter"},
    {0x22, L"DTS DVD decoder",
     {0xfd18b7df, 0x14cd, 0x4b33, {0xbc, 0xc1, 0xa1, 0xbd, 0x88, 0x11, 0x55, 0x21}},
     {L"ZUVODTSDecoder.ax", L"TQDTSDecoder.ax", nullptr}, L"DTS Audio decoder"},
    {0x23, L"Audio normalization filter",
     {0xf6b16eda, 0x47c9, 0x4e81, {0xa4, 0x41, 0x49, 0x2a, 0x33, 0x94, 0x60, 0x4a}},
     {L"ZUVOAudioNormalizer.ax", L"TqAudioNormalizer.ax", nullptr}, L"Audio Normalizer"},
    {0x24, L"Mpeg video/audio splitter",
     {0x7ceab443, 0x32f2, 0x4415, {0xb7, 0x00, 0x50, 0xc4, 0x43, 0x34, 0x45, 0x09}},
     {L"ZUVOMPEGDemuxer.ax", L"TqMPEGDemuxer.ax", nullptr}, L"TQ MPEG1/2 Demuxer"},
    {0x25, L"Video resizer/processor",
     {0x36cdcbae, 0x918b, 0x4f8f, {0xb2, 0x39, 0xe5, 0x7b, 0xd7, 0x3d, 0xc9, 0xec}},
     {L"ZUVOVideoResizer.ax", nullptr, nullptr}, L"TQ Video Resizer"},
    {0x26, L"H264 video encoder",
     {0x872ba198, 0x578d, 0x472d, {0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01, 0x68, 0xc0}},
     {L"ZUVOh264Codec.ax", L"ZUVOx2Codec.ax", L"ZUVOh264Encoder.ax"}, L"H264 Encoder"},
    {0x27, L"H264 video decoder",
     {0x872ba198, 0x578d, 0x472d, {0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01, 0x68, 0xc1}},
     {L"ZUVOh264Codec.ax", L"ZUVOx2Codec.ax", L"ZUVOh264Decoder.ax"}, L"H264 Decoder"},
    {0x28, L"FLV/FLV HD format splitter",
     {0x98c8db7e, 0x8e1b, 0x41f3, {0xbb, 0xde, 0x67, 0x0e, 0x9d, 0x7f, 0xb8, 0xf2}},
     {L"ZUVOFlashDemuxer.ax", nullptr, nullptr}, L"Flash Demuxer"},
    {0x29, L"H263/H263+/FLV1/VP6 video decoder",
     {0xfe3ac0b3, 0xee36, 0x49e7, {0x9b, 0x11, 0x95, 0x2e, 0xf0, 0x38, 0xfc, 0x20}},
     {L"ZUVOH263Decoder.ax", nullptr, nullptr}, L"H263/FLV Decoder"},
    {0x2A, L"H263/H263+/FLV1 video encoder",
     {0xbf496285, 0x29a0, 0x4f8f, {0x81, 0xdc, 0xa5, 0x40, 0xa8, 0xa5, 0xe3, 0xcd}},
     {L"ZUVOH263Decoder.ax", nullptr, nullptr}, L"FLV Encoder"},
    {0x2B, L"MJPEG video encoder",
     {0xade6ed54, 0x8eb4, 0x4157, {0xbc, 0x77, 0x18, 0xd4, 0xc1, 0xd2, 0x6d, 0x87}},
     {L"ZUVOMJPEGCodec.ax", nullptr, nullptr}, L"ZUVO MJPEG Encoder"},
    {0x2C, L"FLASH video format muxer",
     {0xe0e4e96e, 0x3ac0, 0x443b, {0xbf, 0x35, 0xcd, 0x71, 0x38, 0xaa, 0x0b, 0x10}},
     {L"ZUVOFLVMuxer.ax", nullptr, nullptr}, L"FLV File format muxer"},
    {0x2D, L"Mpeg 1/2 layer1/2/3 audio decoder",
     {0x56aabf11, 0x9baa, 0x43a4, {0x8b, 0x31, 0x79, 0x3b, 0xf1, 0xd4, 0x2b, 0xc1}},
     {L"ZUVOMpegAudioCodec.ax", L"ZUVOMpegAudioDeccoder.ax", nullptr}, L"ZUVO MPEG Audio Codec"},
    {0x2E, L"Mpeg 1/2 layer1/2/3 audio encoder",
     {0x4fd8379e, 0x9817, 0x4dbf, {0xa4, 0x98, 0xe0, 0xbb, 0xf1, 0x1c, 0x32, 0x3a}},
     {L"ZUVOMpegAudioCodec.ax", L"ZUVOMpegAudioEncoder.ax", nullptr}, L"ZUVO MPEG Audio Codec"},
    {0x2F, L"Mpeg 1/2 video decoder",
     {0x04ad00dc, 0xd809, 0x4ac4, {0xa4, 0xbe, 0xa7, 0x5a, 0x2f, 0xf3, 0x1a, 0x03}},
     {L"ZUVOMpeg2Codec.ax", L"ZUVOMpeg2Decoder.ax", nullptr}, L"ZUVO MPEG1/2 Vedeo  Codec"},
    {0x30, L"Mpeg 1/2 video encoder",
     {0x04ad00dc, 0xd809, 0x4ac4, {0xa4, 0xbe, 0xa7, 0x5a, 0x2f, 0xf3, 0x1a, 0x00}},
     {L"ZUVOMpeg2Codec.ax", L"ZUVOMpeg2Encoder.ax", nullptr}, L"ZUVO MPEG1/2 Vedeo  Codec"},
    {0x31, L"Mpeg format muxer",
     {0xace5e609, 0x530d, 0x45c3, {0xa7, 0x1d, 0xa0, 0x25, 0xc1, 0x17, 0x4b, 0x7f}},
     {L"ZUVOMpegMuxer.ax", nullptr, nullptr}, L"ZUVO MPEG format muxer"},
    {0x32, L"Windows media format writer(asf/wmv/wma)",
     {0x3eb46408, 0x6856, 0x4273, {0xb7, 0xfa, 0x84, 0xd9, 0xb7, 0xa2, 0x06, 0x97}},
     {L"ZUVOAsfWriter.ax", nullptr, nullptr}, L"ZUVO ASF format muxer/writer"},
    {0x33, L"FLAC file source",
     {0x6dda37ba, 0x0553, 0x499a, {0xae, 0x0d, 0xbe, 0xba, 0x67, 0x20, 0x45, 0x48}},
     {L"dsfNativeFLACSource.dll", nullptr, nullptr}, L"FLAC file source filter, with decoder"},
    {0x34, L"FLAC encoder",
     {0x77e3a6a3, 0x2a24, 0x43fa, {0xb9, 0x29, 0x00, 0x74, 0x7e, 0x4b, 0x56, 0x0b}},
     {L"dsfFLACEncoder.dll", nullptr, nullptr}, L"FLAC encoder"},
    {0x35, L"FLAC decoder",
     {0x3376086c, 0xd6f9, 0x4ce4, {0x8b, 0x89, 0x33, 0xcd, 0x57, 0x01, 0x06, 0xb5}},
     {L"dsfFLACDecoder.dll", nullptr, nullptr}, L"FLAC decoder"},
    {0x36, L"Vorbis decoder from the dsfVorbisDecoder.dll",
     {0x05a1d945, 0xa794, 0x44ef, {0xb4, 0x1a, 0x2f, 0x85, 0x1a, 0x11, 0x71, 0x55}},
     {nullptr, nullptr, nullptr}, nullptr},
    {0x37, L"ZUVO Video Enhancer",
     {0x7b0e4659, 0x7969, 0x4177, {0xb3, 0x6d, 0x39, 0xb5, 0xd6, 0x39, 0x4c, 0xf0}},
     {L"ZUVOVideoEnhancer.ax", nullptr, nullptr}, L"ZUVO Video Enhancer Processor"},
    {0x38, L"ZUVO Video Rotate Filter",
     {0xf8c1658a, 0xadb0, 0x4152, {0x9b, 0xbe, 0xc8, 0xc5, 0x9f, 0xe9, 0xd6, 0x9b}},
     {L"ZUVORotateFilter.ax", nullptr, nullptr}, L"ZUVO Rotate filter"},
    {0x39, L"ZUVO Video 3D Filter",
     {0xf8c1658a, 0xabc1, 0x4152, {0x9b, 0xbe, 0xc8, 0xc5, 0x9f, 0xe9, 0xd6, 0x9b}},
     {L"ZUVODimensional.ax", nullptr, nullptr}, L"ZUVO 3D filter"},
    {0x40, L"ZUVO Video Stabilisation Filter",
     {0xa61fb15d, 0x17f9, 0x4ca8, {0x9d, 0x39, 0x16, 0x8e, 0x2a, 0xd2, 0x69, 0x6d}},
     {L"ZUVOStabilisationFilter.ax", nullptr, nullptr}, L"ZUVO Stabilisation filter"},
    {0x41, L"ZUVO Mov Source",
     {0x46d1c13c, 0x287a, 0x4448, {0x91, 0xc2, 0x81, 0x84, 0xde, 0x46, 0x4d, 0x01}},
     {L"ZUVOMovSource.ax", nullptr, nullptr}, L"ZUVO Mov Source filter"},
};

using ModuleTable = std::vector<std::unique_ptr<CZUVOMCLModuleEntry>>;

// The loader's process-wide state, shared by every CZUVOMCLManager and guarded by one lock.
struct LoaderState {
    // Must allow re-entry: CreateFilterById holds it while CreateFilterByClsid and then FindModule
    // take it again on the same thread.
    CCritSec lock;
    // Rows are held by pointer, so a reference to one stays good when the vector moves its
    // elements.
    ModuleTable modules;
    // Folders in search order. Each must end in a separator, because file names are appended
    // directly.
    std::vector<std::wstring> searchPaths;
    // Whether the bare-name step may follow the folders. SetDefaultSearchPaths turns it on;
    // ReleaseModules and the process-exit path turn it off.
    bool bPlainNames = false;
    // Managers alive now; the destructor that brings this to 0 cleans up the shared state.
    long long llInstances = 0;
};

// Built on first use. The manager's constructor calls this, so the state is complete before the
// object in Instance() is, and is therefore destroyed after it.
LoaderState& State()
{
    static LoaderState state;
    return state;
}

// Set by DllMain at process exit: the sibling modules may be gone and the loader lock is held.
std::atomic<bool> g_processExiting{false};

// Worked out once. A failure is remembered as an empty string, which SetDefaultSearchPaths leaves
// out of the list.
const std::wstring& ModuleDirectory()
{
    static const std::wstring directory = [] {
        std::wstring out;
        if (FAILED(GetModuleDirectory(out, kCaseKeep)))
            out.clear();
        return out;
    }();
    return directory;
}

const std::wstring& ProcessDirectory()
{
    static const std::wstring directory = [] {
        std::wstring out;
        if (FAILED(GetProcessDirectory(out, kCaseKeep)))
            out.clear();
        return out;
    }();
    return directory;
}

// A forward slash counts as a separator too. An empty path would turn into a lone backslash, the
// root of the current drive, so callers rule that out first.
void EnsureTrailingBackslash(std::wstring& path)
{
    if (path.empty() || (path.back() != L'\\' && path.back() != L'/'))
        path += L'\\';
}

// The last step of the search: the bare file name through the system's default folders (the
// host's folder and the system folders), never the current folder or PATH.
HMODULE LoadByBareName(const std::wstring& fileName)
{
    HMODULE module = LoadLibraryExW(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Only the error for an unknown flag leads on to the fallback. After any other failure, such
    // as a missing file, the default folders have already been searched.
    if (module || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;

    // A system without the safe search flags: the same folders by full path.
    const std::wstring& host = ProcessDirectory();
    // With an empty host the joined path would be the bare name, and LoadLibraryW would then look
    // in the current folder and PATH as well.
    if (!host.empty()) {
        module = LoadLibraryW((host + fileName).c_str());
        if (module)
            return module;
    }
    wchar_t system[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // On success the length leaves out the terminator. A value of MAX_PATH or more is the size
    // that would be needed, and the buffer then holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::wstring path(system, length);
    EnsureTrailingBackslash(path);
    return LoadLibraryW((path + fileName).c_str());
}

HRESULT CreateThroughCom(IBaseFilter** filter, const CLSID& clsid)
{
    // Holds the reference until success is known; Detach then passes that one reference to the
    // caller, and on failure filter is not written.
    ComPtr<IBaseFilter> created;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(created.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    *filter = created.Detach();
    return S_OK;
}

// Whether a module's DllCanUnloadNow lets it go (false when the export is missing).
bool ModuleMayUnload(HMODULE module)
{
    using CanUnloadNowFn = HRESULT(WINAPI*)();
    auto canUnloadNow =
        reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    // Compared with S_OK and not tested with SUCCEEDED, because the refusal S_FALSE is a success
    // code as well.
    return canUnloadNow && canUnloadNow() == S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CZUVOMCLModuleEntry

CZUVOMCLModuleEntry::~CZUVOMCLModuleEntry()
{
    // Lets go of the handle without freeing the module. ReleaseModules keeps a row only while its
    // module is still loaded, so objects may still be running code from it when the row is
    // destroyed.
    m_module.Detach();
}

// The CLSID, the first file and the friendly name are required; the other files are optional. The
// strings are copied into the row.
HRESULT CZUVOMCLModuleEntry::Set(const CLSID* clsid, const wchar_t* file1, const wchar_t* file2,
                                 const wchar_t* file3, const wchar_t* friendlyName)
{
    CAutoLock lock(m_lock);
    // Runs before the arguments are checked, so a refused call has already cleared the CLSID and
    // the file names. It takes m_lock a second time, which the critical section allows.
    Reset();
    if (!clsid || IsEqualGUID(*clsid, GUID_NULL) || !file1 || !friendlyName)
        return E_INVALIDARG;
    m_clsid = *clsid;
    // Null names are skipped and the others close up: "a", null, "c" gives index 0 for "a" and
    // index 1 for "c".
    for (const wchar_t* file : {file1, file2, file3}) {
        if (file)
            m_vFileNames.emplace_back(file);
    }
    m_wsFriendlyName = friendlyName;
    return S_OK;
}

HRESULT CZUVOMCLModuleEntry::Reset()
{
    CAutoLock lock(m_lock);
    m_bLastLoaded = false;
    m_hrLastFromModule = S_OK;
    m_clsid = GUID_NULL;
    m_vFileNames.clear();
    // The handle goes only if the module agrees; otherwise the row goes on holding it.
    UnloadIfUnused();
    return S_OK;
}

HRESULT CZUVOMCLModuleEntry::UnloadIfUnused()
{
    CAutoLock lock(m_lock);
    if (!m_module)
        return S_OK;
    // Without the export there is no way to ask, so the module stays loaded and S_FALSE says so. A
    // module that is asked and refuses also stays, but the result is then S_OK.
    if (!GetProcAddress(m_module.Get(), "DllCanUnloadNow"))
        return S_FALSE;
    if (ModuleMayUnload(m_module.Get()))
        m_module.Reset();
    return S_OK;
}

// The pointer leads into the row's own string and is good until Set or Reset changes the names.
// LoadModuleFiles copies the text before using it.
const wchar_t* CZUVOMCLModuleEntry::GetFileName(int index)
{
    CAutoLock lock(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_vFileNames.size())
        return nullptr;
    return m_vFileNames[static_cast<size_t>(index)].c_str();
}

int CZUVOMCLModuleEntry::GetFileNameCount()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_vFileNames.size());
}

CLSID CZUVOMCLModuleEntry::GetClsid()
{
    CAutoLock lock(m_lock);
    return m_clsid;
}

// Borrowed in the same way: the text belongs to the row and ends when the row is erased or set
// again.
const wchar_t* CZUVOMCLModuleEntry::GetFriendlyName()
{
    CAutoLock lock(m_lock);
    return m_wsFriendlyName.c_str();
}

HMODULE CZUVOMCLModuleEntry::GetModule()
{
    CAutoLock lock(m_lock);
    return m_module.Get();
}

// Takes over the new handle. The old one is forgotten and not freed, which is what the
// process-exit path needs when it passes null; CreateFilterByClsid calls this only for a row
// without a module.
void CZUVOMCLModuleEntry::SetModule(HMODULE module)
{
    CAutoLock lock(m_lock);
    m_module.Detach();
    m_module.Reset(module);
}

void CZUVOMCLModuleEntry::SetLastRequest(bool loaded, HRESULT fromModule)
{
    CAutoLock lock(m_lock);
    m_bLastLoaded = loaded;
    // A result from the module means something only if a module was there to ask, so a failed load
    // is recorded as S_OK together with loaded = false.
    m_hrLastFromModule = loaded ? fromModule : S_OK;
}

// The return value tells whether the module was available for the last request; only then is
// fromModule the answer of its factory.
bool CZUVOMCLModuleEntry::GetLastRequest(HRESULT* fromModule)
{
    CAutoLock lock(m_lock);
    if (fromModule)
        *fromModule = m_hrLastFromModule;
    return m_bLastLoaded;
}

// ---------------------------------------------------------------------------------------------
// CZUVOMCLAliasEntry and CZUVOMCLAliasTable

CZUVOMCLAliasEntry::CZUVOMCLAliasEntry(const GUID& id, std::vector<CLSID> candidates, const wchar_t* description)
    : m_id(id), m_vCandidates(std::move(candidates)), m_wsDescription(description ? description : L"Unknown")
{
}

bool CZUVOMCLAliasEntry::MatchesId(const GUID* id) const
{
    // An entry whose own ID is GUID_NULL matches nothing, not even a search for GUID_NULL.
    if (!id || IsEqualGUID(m_id, GUID_NULL))
        return false;
    return IsEqualGUID(m_id, *id) != FALSE;
}

HRESULT CZUVOMCLAliasEntry::GetCandidate(GUID* clsid, int index) const
{
    if (!clsid)
        return E_POINTER;
    // The output is set to GUID_NULL for a bad index, so it does not keep an older CLSID.
    if (index < 0 || static_cast<size_t>(index) >= m_vCandidates.size()) {
        *clsid = GUID_NULL;
        return E_INVALIDARG;
    }
    *clsid = m_vCandidates[static_cast<size_t>(index)];
    return S_OK;
}

CZUVOMCLAliasTable::CZUVOMCLAliasTable()
{
    FillBuiltIn();
}

CZUVOMCLAliasTable::~CZUVOMCLAliasTable()
{
    Clear();
}

// Linear search, first match wins. The pointer leads into m_vEntries and goes stale when
// FillBuiltIn or Clear empties the vector. A null id matches no entry and so gives null.
const CZUVOMCLAliasEntry* CZUVOMCLAliasTable::Find(const GUID* id) const
{
    for (const CZUVOMCLAliasEntry& entry : m_vEntries) {
        if (entry.MatchesId(id))
            return &entry;
    }
    return nullptr;
}

void CZUVOMCLAliasTable::FillBuiltIn()
{
    CAutoLock lock(m_lock);
    m_vEntries.clear();
    m_vEntries.reserve(sizeof(kBuiltInRows) / sizeof(kBuiltInRows[0]));
    // Row 0x0A, for instance, becomes the alias {0000000A-EEF4-493D-97C5-0D0E484C565D} with its
    // CLSID as the single candidate. Rows without files are included, since COM may still create
    // them.
    for (const BuiltInRow& row : kBuiltInRows)
        m_vEntries.emplace_back(ZUVOFilterAliasId(row.nn), std::vector<CLSID>{row.clsid}, row.description);
}

void CZUVOMCLAliasTable::Clear()
{
    CAutoLock lock(m_lock);
    m_vEntries.clear();
}

// ---------------------------------------------------------------------------------------------
// CZUVOMCLManager

CZUVOMCLManager& CZUVOMCLManager::Instance()
{
    // Made on the first call and destroyed when the module's statics are. It counts as one
    // manager, so the shared rows outlast shorter-lived managers from then on.
    static CZUVOMCLManager instance(true);
    return instance;
}

// With fillModuleTable false the manager adds no rows and works with those already in the shared
// state. The lock is held throughout, so another thread sees the rows, the folders and the count
// change together.
CZUVOMCLManager::CZUVOMCLManager(bool fillModuleTable)
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    if (fillModuleTable) {
        // Rows already listed (a loader made earlier in the process) are kept as they are.
        for (const BuiltInRow& row : kBuiltInRows) {
            // Rows such as 0x01, 0x07 and 0x36 have no file and stay out of the module table;
            // their CLSIDs go straight to COM.
            if (row.files[0])
                AddModule(&row.clsid, row.files[0], row.files[1], row.files[2], row.friendlyName);
        }
    }
    // The folder list is shared, so this sets it back to the defaults for the managers that
    // already exist too.
    SetDefaultSearchPaths();
    ++state.llInstances;
}

CZUVOMCLManager::~CZUVOMCLManager()
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    // Other managers still rely on the rows and the loaded modules, so only the last one cleans
    // up.
    if (--state.llInstances != 0)
        return;
    if (g_processExiting.load()) {
        // Process exit: no calls into modules that may already be detached. The system
        // unmaps them; the rows only forget their handles.
        for (auto& entry : state.modules)
            entry->SetModule(nullptr);
        state.modules.clear();
        state.bPlainNames = false;
        return;
    }
    // Rows whose modules report live objects survive this with their handles, and a manager made
    // later finds them again.
    ReleaseModules();
}

// Has to run before the static manager is destroyed, as its destructor reads the flag. For an
// ordinary unload the flag stays false and the modules are released in the normal way.
void CZUVOMCLManager::OnProcessDetach(bool processExit)
{
    if (processExit)
        g_processExiting = true;
}

// Accepts an alias ID or a CLSID. Alias 0x02, for instance, leads to CLSID {3EB46408-...} and from
// there to the row with ZUVOAviWriterMS.ax; alias 0x01 has no module row, so its CLSID is created
// through COM.
HRESULT CZUVOMCLManager::CreateFilterById(IBaseFilter** filter, const GUID& id)
{
    if (!filter)
        return E_POINTER;
    CAutoLock lock(State().lock);
    ReleaseOut(filter);
    if (IsEqualGUID(id, GUID_NULL))
        return E_INVALIDARG;

    // The alias table is asked first, so an ID listed there is treated as an alias before it is
    // tried as a CLSID.
    if (const CZUVOMCLAliasEntry* alias = m_aliasTable.Find(&id)) {
        for (int i = 0; i < alias->GetCandidateCount(); ++i) {
            CLSID candidate = GUID_NULL;
            if (FAILED(alias->GetCandidate(&candidate, i)))
                continue;
            // The pointer is tested along with the result, so a success without an object still
            // moves on to the next candidate. Errors of single candidates are not returned;
            // GetLastModuleRequest can report what a module answered.
            if (SUCCEEDED(CreateFilterByClsid(filter, candidate)) && *filter)
                return S_OK;
        }
    }
    // No row, or every candidate failed: the ID may be a plain CLSID.
    return CreateFilterByClsid(filter, id);
}

// Goes name by name and, for each name, folder by folder. For row 0x0C that means
// ZUVOMpeg4Codec.ax in every folder and then by bare name, and only after that
// ZUVOMpeg4Encoder.ax. The caller must hold the state lock, because the folder list is read here
// without taking it. The handle returned carries a load reference that the caller has to keep or
// free.
HMODULE CZUVOMCLManager::LoadModuleFiles(CZUVOMCLModuleEntry& entry)
{
    LoaderState& state = State();
    for (int i = 0; i < entry.GetFileNameCount(); ++i) {
        const wchar_t* name = entry.GetFileName(i);
        if (!name || !*name)
            continue;
        const std::wstring fileName(name);
        for (const std::wstring& folder : state.searchPaths) {
            // The first file that loads wins; whether it can make the wanted class is found out
            // later, and the remaining names are not tried if it cannot.
            if (HMODULE module = LoadLibraryW((folder + fileName).c_str()))
                return module;
        }
        // Comes after all the folders for this name, so a copy in a listed folder is preferred to
        // one in the system's folders.
        if (state.bPlainNames) {
            if (HMODULE module = LoadByBareName(fileName))
                return module;
        }
        // Not found under this name: the row's next file name may be there.
    }
    return nullptr;
}

// Tries the row's module first and COM second. The lock is held from the lookup to the end, so the
// row cannot be erased and its module cannot be unloaded by another thread while the filter is
// being made.
HRESULT CZUVOMCLManager::CreateFilterByClsid(IBaseFilter** filter, const CLSID& clsid)
{
    if (!filter)
        return E_POINTER;
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    ReleaseOut(filter);

    unsigned index = 0;
    if (SUCCEEDED(FindModule(clsid, &index))) {
        CZUVOMCLModuleEntry& entry = *state.modules[index];
        HMODULE module = entry.GetModule();
        // Owns a module loaded in this call until the row takes it. If nobody takes it, it is
        // freed at the end of this block, before COM is tried. A module the row already held is
        // never put in here.
        CScopedModule loadedNow;
        if (!module) {
            loadedNow.Reset(LoadModuleFiles(entry));
            module = loadedNow.Get();
        }
        if (module) {
            HRESULT hr = CreateFilterFromModule(filter, module, clsid);
            // Recorded before the result is acted on, so a module's failure can still be read
            // after COM has supplied the filter.
            entry.SetLastRequest(true, hr);
            if (SUCCEEDED(hr)) {
                // The new filter runs code from the module, so the handle moves to the row and the
                // module stays loaded. Rows that share a file each hold their own load reference.
                if (loadedNow)
                    entry.SetModule(loadedNow.Detach());
                return S_OK;
            }
            // Loaded for this request alone: it goes again unless it reports live objects, in
            // which case the row keeps it for a later unload.
            if (loadedNow && GetProcAddress(module, "DllCanUnloadNow") && !ModuleMayUnload(module))
                entry.SetModule(loadedNow.Detach());
        } else {
            // Marks that no file could be loaded, as opposed to a module that loaded and refused.
            entry.SetLastRequest(false, S_OK);
        }
    }
    // Reached without a row, without a loadable file or after the module failed. The caller gets
    // COM's result, not the module's.
    return CreateThroughCom(filter, clsid);
}

// Explains the last attempt for a CLSID: S_OK when a module was there to ask, with its answer in
// fromModule; S_FALSE when none could be loaded or no request has been made yet; E_FAIL when the
// CLSID has no row. Either output may be null.
HRESULT CZUVOMCLManager::GetLastModuleRequest(const CLSID& clsid, std::wstring* fileName, HRESULT* fromModule)
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    unsigned index = 0;
    if (FAILED(FindModule(clsid, &index)))
        return E_FAIL;
    CZUVOMCLModuleEntry& entry = *state.modules[index];
    if (fileName) {
        // This is the row's first file name, even if the module was loaded under a later one.
        const wchar_t* first = entry.GetFileName(0);
        *fileName = first ? first : L"";
    }
    return entry.GetLastRequest(fromModule) ? S_OK : S_FALSE;
}

// Null when the CLSID has no row. The text belongs to the row, so the pointer must not be kept
// past ReleaseModules, which may erase it.
const wchar_t* CZUVOMCLManager::GetModuleFriendlyName(const CLSID& clsid)
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    unsigned index = 0;
    if (FAILED(FindModule(clsid, &index)))
        return nullptr;
    return state.modules[index]->GetFriendlyName();
}

// Passes id through only if the alias table has it. The ID numbered 0x06 has no row, so it gives
// the fallback, or GUID_NULL when there is none. Returns result, or null if result is null.
GUID* CZUVOMCLManager::GetKnownId(GUID* result, const GUID* id, const GUID* fallback) const
{
    if (!result)
        return nullptr;
    if (id && m_aliasTable.Find(id))
        *result = *id;
    else
        *result = fallback ? *fallback : GUID_NULL;
    return result;
}

HRESULT CZUVOMCLManager::AddModule(const CLSID* clsid, const wchar_t* file1, const wchar_t* file2,
                                   const wchar_t* file3, const wchar_t* friendlyName)
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    auto entry = std::make_unique<CZUVOMCLModuleEntry>();
    // Doubles as the check of the arguments: Set refuses a null clsid, so the pointer can be
    // followed in the lookup below.
    HRESULT hr = entry->Set(clsid, file1, file2, file3, friendlyName);
    if (FAILED(hr))
        return hr;
    // The existing row wins and the new one is dropped, as the existing row may hold a loaded
    // module. S_FALSE still passes SUCCEEDED, so a caller that cares must compare.
    if (SUCCEEDED(FindModule(*clsid, nullptr)))
        return S_FALSE;
    state.modules.push_back(std::move(entry));
    return S_OK;
}

// Also serves as a plain test for a row, with index null. The index is good only while the caller
// holds the state lock, since ReleaseModules erases rows and shifts the later ones; on failure it
// is not written.
HRESULT CZUVOMCLManager::FindModule(const CLSID& clsid, unsigned* index)
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    for (size_t i = 0; i < state.modules.size(); ++i) {
        if (IsEqualGUID(state.modules[i]->GetClsid(), clsid)) {
            if (index)
                *index = static_cast<unsigned>(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CZUVOMCLManager::AddSearchPath(const wchar_t* path)
{
    if (!path)
        return E_POINTER;
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    if (!IsDirectory(path))
        return E_INVALIDARG;
    // Kept as a full path: a relative one would follow the current folder of the moment.
    std::wstring folder;
    // Asked for the size first, which counts the terminator: for "C:\a" this returns 5.
    DWORD length = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (length != 0) {
        folder.resize(length);
        length = GetFullPathNameW(path, length, &folder[0], nullptr);
        // The second call returns the length without the terminator, 4 for "C:\a", which trims the
        // string to its text. A result that does not fit, possible if the current folder changed
        // between the calls, empties the string and the path is refused.
        folder.resize(length < folder.size() ? length : 0);
    }
    if (folder.empty())
        return E_INVALIDARG;
    EnsureTrailingBackslash(folder);
    // Added at the end, so the folders already listed, the defaults among them, are searched
    // first.
    state.searchPaths.push_back(std::move(folder));
    return S_OK;
}

// Gives the caller a copy to free with SysFreeString. Positions follow the search order, and path
// is set to null first, so it holds no stale pointer after a bad index.
HRESULT CZUVOMCLManager::GetSearchPath(long index, BSTR* path)
{
    if (!path)
        return E_POINTER;
    *path = nullptr;
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    if (index < 0 || static_cast<size_t>(index) >= state.searchPaths.size())
        return E_INVALIDARG;
    const std::wstring& folder = state.searchPaths[static_cast<size_t>(index)];
    *path = SysAllocStringLen(folder.c_str(), static_cast<UINT>(folder.size()));
    return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT CZUVOMCLManager::GetSearchPathCount(long* count)
{
    if (!count)
        return E_POINTER;
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    *count = static_cast<long>(state.searchPaths.size());
    return S_OK;
}

// Empties the folder list only. The bare-name step keeps its setting, so modules may still be
// found through the system's default folders.
HRESULT CZUVOMCLManager::ClearSearchPaths()
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    state.searchPaths.clear();
    // Modules already loaded stay if they are in use; idle ones go, and their next request has to
    // search again.
    UnloadUnusedModules();
    return S_OK;
}

// Drops added folders and lets idle modules go, so the next request for one of them loads it from
// the default folders. Modules in use stay as they are.
HRESULT CZUVOMCLManager::RestoreDefaultSearchPaths()
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    state.searchPaths.clear();
    UnloadUnusedModules();
    return SetDefaultSearchPaths();
}

// Rebuilds the list in a fixed order: this module's folder, the shared folder under Common Files,
// the host's folder. Files beside this module are therefore preferred to a shared copy, and a
// shared copy to one beside the host.
HRESULT CZUVOMCLManager::SetDefaultSearchPaths()
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    state.searchPaths.clear();

    // An empty entry would make the joined path a bare file name, which LoadLibraryW looks for in
    // the current folder and PATH too.
    if (!ModuleDirectory().empty())
        state.searchPaths.push_back(ModuleDirectory());

    wchar_t common[MAX_PATH] = {};
    // FALSE asks only for the path and does not create the folder. The test of the first character
    // keeps an empty answer from becoming a path on the current drive's root.
    if (SHGetSpecialFolderPathW(nullptr, common, CSIDL_PROGRAM_FILES_COMMON, FALSE) && common[0]) {
        std::wstring shared(common);
        EnsureTrailingBackslash(shared);
        shared += L"ZUVO\\2.0\\";
        if (IsDirectory(shared.c_str()))
            state.searchPaths.push_back(std::move(shared));
    }

    // May be the same folder as the first entry, when the module lies beside the host; it is then
    // searched twice with the same outcome.
    if (!ProcessDirectory().empty())
        state.searchPaths.push_back(ProcessDirectory());

    // Turns the bare-name step on again after ReleaseModules has turned it off.
    state.bPlainNames = true;
    return S_OK;
}

// Rows stay in the table and only idle modules lose their handles, so a later request can load
// them again.
HRESULT CZUVOMCLManager::UnloadUnusedModules()
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    for (auto& entry : state.modules)
        entry->UnloadIfUnused();
    return S_OK;
}

// Unloads what it can and erases the rows left without a module, including those that were never
// loaded. From then on the erased CLSIDs go straight to COM until rows are added again. S_FALSE
// means that some modules are still held.
HRESULT CZUVOMCLManager::ReleaseModules()
{
    LoaderState& state = State();
    CAutoLock lock(state.lock);
    state.bPlainNames = false;
    UnloadUnusedModules();
    // Runs from the back, so an erase shifts only rows already visited: with 3 rows it visits 2,
    // 1, 0. The test comes before the decrement, which keeps the unsigned index from wrapping in
    // the body.
    for (size_t i = state.modules.size(); i-- > 0;) {
        if (!state.modules[i]->GetModule())
            state.modules.erase(state.modules.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return state.modules.empty() ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------------------------------------

HRESULT CreateFilterFromModule(IBaseFilter** filter, HMODULE module, const CLSID& clsid)
{
    if (!module || !filter)
        return E_POINTER;
    ReleaseOut(filter);

    using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    // DllCanUnloadNow is not called here but is still required: a module without it could never be
    // released again by UnloadIfUnused.
    if (!getClassObject || !GetProcAddress(module, "DllCanUnloadNow"))
        return E_INVALIDARG;

    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    // A success without a factory is turned into a failure, so the call below has an object to
    // work on.
    if (!factory)
        return E_FAIL;

    ComPtr<IBaseFilter> created;
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(created.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    // Likewise for the filter: S_OK from this function means that filter holds an object with one
    // reference for the caller.
    if (!created)
        return E_FAIL;
    *filter = created.Detach();
    return S_OK;
}
