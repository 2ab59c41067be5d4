#pragma once
// Private interfaces of the sibling encoder modules that the video and audio encoder streams
// configure. The IIDs and the slot order (counted from 0 with IUnknown's three) are the modules'
// binary contract. Operations named ReservedN hold slots whose meaning belongs to the module;
// nothing here calls them, they only put the later slots at their index. Every operation returns
// an HRESULT; numbers are passed as 32-bit values.
#include <windows.h>
#include <unknwn.h>
#include <oleauto.h>

#define ZUVO_ENCODER_RESERVED(slot) virtual HRESULT STDMETHODCALLTYPE Reserved##slot() = 0;

// MPEG-4 video encoder (filter alias ID 0C): one entry point that takes a code and the address of
// the 420-byte encoder record (FennorBEMpeg4Record.h); the third argument is passed as 0.
MIDL_INTERFACE("4444BBA8-4D61-492B-B650-EE19B5E69801")
IFennorMpeg4EncoderSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetParameters(long code, void* record, long reserved) = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorMpeg4EncoderSetup, 0x4444bba8, 0x4d61, 0x492b, 0xb6, 0x50, 0xee, 0x19, 0xb5, 0xe6, 0x98, 0x01)

// H.264 video encoder (alias 26): the whole H.264 settings object as XML text.
MIDL_INTERFACE("872BA198-578D-472D-B91A-A2CD7F0168C2")
IFennorH264EncoderSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetSettingsXml(BSTR xml) = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorH264EncoderSetup, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01, 0x68, 0xc2)

// Motion JPEG video encoder (alias 2B).
MIDL_INTERFACE("E402F7B4-4A08-4B87-AF33-EC9EF7D9ECE4")
IFennorMjpegEncoderSetup : public IUnknown
{
    ZUVO_ENCODER_RESERVED(3)
    ZUVO_ENCODER_RESERVED(4)
    // Called with 1.
    virtual HRESULT STDMETHODCALLTYPE SetOption5(long value) = 0;  // slot 5
    ZUVO_ENCODER_RESERVED(6)
    // Kilobits per second.
    virtual HRESULT STDMETHODCALLTYPE SetBitrate(long kilobits) = 0;  // slot 7
};
__CRT_UUID_DECL(IFennorMjpegEncoderSetup, 0xe402f7b4, 0x4a08, 0x4b87, 0xaf, 0x33, 0xec, 0x9e, 0xf7, 0xd9, 0xec, 0xe4)

// H.263 and Flash video encoder (alias 2A): an FLV encoder document as zero-terminated UTF-16
// XML text (not a BSTR).
MIDL_INTERFACE("BF496285-29A0-4F8F-81DC-A540A8A5E3C0")
IFennorFlvEncoderSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetSettingsXml(const wchar_t* xml) = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorFlvEncoderSetup, 0xbf496285, 0x29a0, 0x4f8f, 0x81, 0xdc, 0xa5, 0x40, 0xa8, 0xa5, 0xe3, 0xc0)

// MPEG-1 and MPEG-2 video encoder (alias 30). What slots 5, 7, 11 and 13 switch beyond the
// values sent is the module's.
MIDL_INTERFACE("2B94C689-741E-4587-8F7B-47FEC3FF0904")
IFennorMpegEncoderSetup : public IUnknown
{
    // 1 for MPEG-1, 2 for MPEG-2.
    virtual HRESULT STDMETHODCALLTYPE SetStandard(long standard) = 0;  // slot 3
    ZUVO_ENCODER_RESERVED(4)
    virtual HRESULT STDMETHODCALLTYPE SetOption5(long value) = 0;  // slot 5 (MPEG-2: 4)
    ZUVO_ENCODER_RESERVED(6)
    virtual HRESULT STDMETHODCALLTYPE SetOption7(long value) = 0;  // slot 7 (MPEG-2: 8)
    ZUVO_ENCODER_RESERVED(8)
    // Kilobits per second.
    virtual HRESULT STDMETHODCALLTYPE SetBitrate(long kilobits) = 0;  // slot 9
    ZUVO_ENCODER_RESERVED(10)
    virtual HRESULT STDMETHODCALLTYPE SetIPFrameDistance(long frames) = 0;  // slot 11 (3)
    ZUVO_ENCODER_RESERVED(12)
    virtual HRESULT STDMETHODCALLTYPE SetGopSize(long frames) = 0;  // slot 13 (15)
    ZUVO_ENCODER_RESERVED(14)
    ZUVO_ENCODER_RESERVED(15)
    ZUVO_ENCODER_RESERVED(16)
    ZUVO_ENCODER_RESERVED(17)
    ZUVO_ENCODER_RESERVED(18)
    ZUVO_ENCODER_RESERVED(19)
    ZUVO_ENCODER_RESERVED(20)
    ZUVO_ENCODER_RESERVED(21)
    ZUVO_ENCODER_RESERVED(22)
    // 1 constant, 2 variable, 3 average bit rate.
    virtual HRESULT STDMETHODCALLTYPE SetRateMode(long mode) = 0;  // slot 23
};
__CRT_UUID_DECL(IFennorMpegEncoderSetup, 0x2b94c689, 0x741e, 0x4587, 0x8f, 0x7b, 0x47, 0xfe, 0xc3, 0xff, 0x09, 0x04)

// MPEG audio encoder, layer II and MP3 (alias 2E).
MIDL_INTERFACE("ABC40974-CBA6-4CF9-8310-96E59FFBFE9E")
IFennorMpegAudioEncoder : public IUnknown
{
    // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5.
    virtual HRESULT STDMETHODCALLTYPE SetMpegVersion(long version) = 0;  // slot 3
    ZUVO_ENCODER_RESERVED(4)
    // 2 or 3.
    virtual HRESULT STDMETHODCALLTYPE SetLayer(long layer) = 0;  // slot 5
    ZUVO_ENCODER_RESERVED(6)
    // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono.
    virtual HRESULT STDMETHODCALLTYPE SetChannelMode(long mode) = 0;  // slot 7
    ZUVO_ENCODER_RESERVED(8)
    // The bit rate list's value (kilobits per second).
    virtual HRESULT STDMETHODCALLTYPE SetBitrate(long kilobits) = 0;  // slot 9
    ZUVO_ENCODER_RESERVED(10)
    ZUVO_ENCODER_RESERVED(11)
    ZUVO_ENCODER_RESERVED(12)
    ZUVO_ENCODER_RESERVED(13)
    ZUVO_ENCODER_RESERVED(14)
    ZUVO_ENCODER_RESERVED(15)
    ZUVO_ENCODER_RESERVED(16)
    ZUVO_ENCODER_RESERVED(17)
    ZUVO_ENCODER_RESERVED(18)
    ZUVO_ENCODER_RESERVED(19)
    ZUVO_ENCODER_RESERVED(20)
    // 1 constant, 2 average, 3 variable.
    virtual HRESULT STDMETHODCALLTYPE SetBitrateMode(long mode) = 0;  // slot 21
};
__CRT_UUID_DECL(IFennorMpegAudioEncoder, 0xabc40974, 0xcba6, 0x4cf9, 0x83, 0x10, 0x96, 0xe5, 0x9f, 0xfb, 0xfe, 0x9e)

// AAC audio encoder (alias 1C).
MIDL_INTERFACE("4F464646-6397-40AC-AFFF-664E1A0AAB38")
IFennorAacEncoder : public IUnknown
{
    ZUVO_ENCODER_RESERVED(3)
    ZUVO_ENCODER_RESERVED(4)
    ZUVO_ENCODER_RESERVED(5)
    ZUVO_ENCODER_RESERVED(6)
    ZUVO_ENCODER_RESERVED(7)
    ZUVO_ENCODER_RESERVED(8)
    ZUVO_ENCODER_RESERVED(9)
    ZUVO_ENCODER_RESERVED(10)
    ZUVO_ENCODER_RESERVED(11)
    // Bits per second.
    virtual HRESULT STDMETHODCALLTYPE SetBitrate(long bitsPerSecond) = 0;  // slot 12
    ZUVO_ENCODER_RESERVED(13)
    ZUVO_ENCODER_RESERVED(14)
    ZUVO_ENCODER_RESERVED(15)
    // 1 to 100.
    virtual HRESULT STDMETHODCALLTYPE SetQuality(long quality) = 0;  // slot 16
    ZUVO_ENCODER_RESERVED(17)
    // Given -1 after the bit rate in average-bit-rate mode.
    virtual HRESULT STDMETHODCALLTYPE SetOption18(long value) = 0;  // slot 18
};
__CRT_UUID_DECL(IFennorAacEncoder, 0x4f464646, 0x6397, 0x40ac, 0xaf, 0xff, 0x66, 0x4e, 0x1a, 0x0a, 0xab, 0x38)

// Vorbis audio encoder (alias 12): bit rates in bits per second, -1 for "not set".
MIDL_INTERFACE("EC0E4E48-2380-4A1E-A747-FEE20685C3A5")
IFennorVorbisEncoder : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetEncodingParameters(long minimum, long nominal, long maximum,
                                                            long quality) = 0;  // slot 3
    virtual HRESULT STDMETHODCALLTYPE GetEncodingParameters(long* value1, long* value2, long* value3, long* value4,
                                                            long* value5, long* value6) = 0;  // slot 4
};
__CRT_UUID_DECL(IFennorVorbisEncoder, 0xec0e4e48, 0x2380, 0x4a1e, 0xa7, 0x47, 0xfe, 0xe2, 0x06, 0x85, 0xc3, 0xa5)

// G.726 and IMA ADPCM audio encoder (alias 1E): 0x11 IMA ADPCM, 0x45 G.726.
MIDL_INTERFACE("529A3EC4-3397-415D-B873-23A265556FCA")
IFennorAdpcmCodec : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetFormatTag(long tag) = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorAdpcmCodec, 0x529a3ec4, 0x3397, 0x415d, 0xb8, 0x73, 0x23, 0xa2, 0x65, 0x55, 0x6f, 0xca)

#undef ZUVO_ENCODER_RESERVED
