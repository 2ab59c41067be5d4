#pragma once
// Private interfaces of the sibling muxer modules that the AVI and audio writers configure: the
// file-size limit of the AVI writer filter (the Windows Media writer's filter answers it too),
// and the output format, Windows Media Audio parameters, tags and byte count of the audio writer
// filter. The muxers are also the file sinks (IFileSinkFilter2 or IFileSinkFilter) and answer
// IMediaSeeking with the position of what they have written.
//
// The IIDs and the slot order (counted from 0 with IUnknown's three) are the modules' binary
// contract. Operations named ReservedN hold slots whose meaning belongs to the module; nothing
// here calls them. Every operation returns an HRESULT.
#include <windows.h>
#include <unknwn.h>

#include <array>

// The AVI writer filter (filter alias ID 02): the largest file it may write.
MIDL_INTERFACE("C8325861-3B95-4F72-B394-FC735CF60B91")
IFennorMuxerSizeLimit : public IUnknown
{
    // Bytes; 0 for no limit.
    virtual HRESULT STDMETHODCALLTYPE SetMaxFileSize(LONGLONG bytes) = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorMuxerSizeLimit, 0xc8325861, 0x3b95, 0x4f72, 0xb3, 0x94, 0xfc, 0x73, 0x5c, 0xf6, 0x0b, 0x91)

// The audio writer filter (alias 05): the output format it writes, and the bytes written so far.
MIDL_INTERFACE("D5F0AADD-EB7B-4ECE-A6AF-33D75CCDCB7A")
IFennorAudioWriterSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetFormat(GUID format) = 0;             // slot 3
    virtual HRESULT STDMETHODCALLTYPE GetFormat(GUID* format) = 0;            // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;                        // slot 5
    virtual HRESULT STDMETHODCALLTYPE GetOutputSize(LONGLONG* bytes) = 0;     // slot 6
};
__CRT_UUID_DECL(IFennorAudioWriterSetup, 0xd5f0aadd, 0xeb7b, 0x4ece, 0xa6, 0xaf, 0x33, 0xd7, 0x5c, 0xcd, 0xcb, 0x7a)

// The audio writer filter's Windows Media Audio encoding: sample rate, channels, bits per
// sample, format tag, three bit rates (bits per second), two values whose meaning is the
// module's (0 and 1), and a pointer that is passed null.
MIDL_INTERFACE("C0E64BD3-F644-40E6-9239-1200237C762F")
IFennorAudioWriterWmaSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;  // slot 3
    virtual HRESULT STDMETHODCALLTYPE SetWmaFormat(DWORD* samplesPerSecond, DWORD* channels, DWORD* bitsPerSample,
                                                   DWORD* formatTag, DWORD* bitRate1, DWORD* bitRate2, DWORD* bitRate3,
                                                   DWORD* value8, DWORD* value9,
                                                   void* reserved) = 0;  // slot 4
};
__CRT_UUID_DECL(IFennorAudioWriterWmaSetup, 0xc0e64bd3, 0xf644, 0x40e6, 0x92, 0x39, 0x12, 0x00, 0x23, 0x7c, 0x76, 0x2f)

// The audio writer filter's tags: one key and value pair of zero-terminated narrow texts.
MIDL_INTERFACE("6B82303A-B0C7-447E-820C-C82A7E34CE9E")
IFennorAudioWriterTags : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE AddTag(const char* key, const char* value) = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorAudioWriterTags, 0x6b82303a, 0xb0c7, 0x447e, 0x82, 0x0c, 0xc8, 0x2a, 0x7e, 0x34, 0xce, 0x9e)

// Output formats of the audio writer filter.
// MP3 (also MPEG audio) {B2A21E65-AB7C-4A27-9A61-522C83121C19}
constexpr GUID ZUVO_AUDIOWRITER_FORMAT_MP3 = {0xb2a21e65, 0xab7c, 0x4a27, {0x9a, 0x61, 0x52, 0x2c, 0x83, 0x12, 0x1c, 0x19}};
// Ogg Vorbis {BCA934C5-8BF8-4240-B412-DD3B2C787E94}
constexpr GUID ZUVO_AUDIOWRITER_FORMAT_OGG = {0xbca934c5, 0x8bf8, 0x4240, {0xb4, 0x12, 0xdd, 0x3b, 0x2c, 0x78, 0x7e, 0x94}};
// Windows Media Audio {1ED75155-991B-416A-B1DE-DAD4A62FF139}
constexpr GUID ZUVO_AUDIOWRITER_FORMAT_WMA = {0x1ed75155, 0x991b, 0x416a, {0xb1, 0xde, 0xda, 0xd4, 0xa6, 0x2f, 0xf1, 0x39}};
// WAVE {FAD40D11-DD16-4DBA-8B86-2E7910EB78F8}
constexpr GUID ZUVO_AUDIOWRITER_FORMAT_WAVE = {0xfad40d11, 0xdd16, 0x4dba, {0x8b, 0x86, 0x2e, 0x79, 0x10, 0xeb, 0x78, 0xf8}};

// The format type of the FLAC encoder's output; its format block holds the sample rate as the
// third 32-bit value. {1CDC48AC-4C24-4B8B-982B-7007A29D83C4}
constexpr GUID ZUVO_FORMAT_FLAC = {0x1cdc48ac, 0x4c24, 0x4b8b, {0x98, 0x2b, 0x70, 0x07, 0xa2, 0x9d, 0x83, 0xc4}};

// The MP4 muxer (alias 18): container flavour (1 MP4, 3 PSP, else the 3GPP specification value),
// size limit, hint tracks and chapter marks.
MIDL_INTERFACE("DC7A83FB-BA7E-4174-9A0D-0149393DDDD6")
IFennorMp4MuxerSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                          // slot 3
    virtual HRESULT STDMETHODCALLTYPE SetFlavour(DWORD flavour) = 0;            // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;                          // slot 5
    virtual HRESULT STDMETHODCALLTYPE SetMaxFileSize(LONGLONG bytes) = 0;       // slot 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;                          // slot 7
    virtual HRESULT STDMETHODCALLTYPE SetHintTracks(BYTE on) = 0;               // slot 8
    // 100-ns units.
    virtual HRESULT STDMETHODCALLTYPE AddChapter(LONGLONG time) = 0;            // slot 9
};
__CRT_UUID_DECL(IFennorMp4MuxerSetup, 0xdc7a83fb, 0xba7e, 0x4174, 0x9a, 0x0d, 0x01, 0x49, 0x39, 0x3d, 0xdd, 0xd6)

// The MP4 muxer's tags: zero-terminated narrow texts.
MIDL_INTERFACE("4E968683-F040-41D2-B1DA-0D35881C499C")
IFennorMp4MuxerTags : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                          // slot 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;                          // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;                          // slot 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;                          // slot 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;                          // slot 7
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;                          // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;                          // slot 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;                         // slot 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;                         // slot 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;                         // slot 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;                         // slot 13
    virtual HRESULT STDMETHODCALLTYPE SetArtist(const char* text) = 0;          // slot 14
    virtual HRESULT STDMETHODCALLTYPE SetTitle(const char* text) = 0;           // slot 15
    virtual HRESULT STDMETHODCALLTYPE SetComment(const char* text) = 0;         // slot 16
};
__CRT_UUID_DECL(IFennorMp4MuxerTags, 0x4e968683, 0xf040, 0x41d2, 0xb1, 0xda, 0x0d, 0x35, 0x88, 0x1c, 0x49, 0x9c)

// The MPEG program and transport stream muxer (alias 31).
MIDL_INTERFACE("D6B597D4-78C8-443A-BDC7-5E7D3A4DE66F")
IFennorMpegMuxerSetup : public IUnknown
{
    // Called with 0.
    virtual HRESULT STDMETHODCALLTYPE Initialise(DWORD value) = 0;              // slot 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;                          // slot 4
    // 1 MPEG-1, 2 VCD, 3 MPEG-2, 4 SVCD, 5 MVCD, 6 DVD, 7 transport stream.
    virtual HRESULT STDMETHODCALLTYPE SetFormat(DWORD format) = 0;              // slot 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;                          // slot 6
    // Kilobytes; 0 for no limit.
    virtual HRESULT STDMETHODCALLTYPE SetMaxSizeKB(DWORD kilobytes) = 0;        // slot 7
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;                          // slot 8
    virtual HRESULT STDMETHODCALLTYPE GetOutputSizeKB(DWORD* kilobytes) = 0;    // slot 9
};
__CRT_UUID_DECL(IFennorMpegMuxerSetup, 0xd6b597d4, 0x78c8, 0x443a, 0xbd, 0xc7, 0x5e, 0x7d, 0x3a, 0x4d, 0xe6, 0x6f)

// The MPEG muxer's statistic value; the second argument is passed as 0.
MIDL_INTERFACE("6F8437C2-0D71-46E7-BBB0-5A3FFCEAA45E")
IFennorMpegMuxerStatistics : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetCounter(LONGLONG* value, DWORD reserved) = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorMpegMuxerStatistics, 0x6f8437c2, 0x0d71, 0x46e7, 0xbb, 0xb0, 0x5a, 0x3f, 0xfc, 0xea, 0xa4, 0x5e)

// The ASF/WMF writer filter (alias 32), which also encodes: the Windows Media profile, built
// from one record per stream (FennorBEWmfRecords.h).
MIDL_INTERFACE("C334E941-3AF6-43ED-8112-13DA5FB43DFA")
IFennorAsfProfileSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE StartProfile() = 0;                                   // slot 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;                                      // slot 4
    // The streams the profile holds.
    virtual HRESULT STDMETHODCALLTYPE GetStreamCount(DWORD* count) = 0;                     // slot 5
    virtual HRESULT STDMETHODCALLTYPE AddVideoStream(std::array<BYTE, 936> record) = 0;     // slot 6
    virtual HRESULT STDMETHODCALLTYPE AddAudioStream(std::array<BYTE, 888> record) = 0;     // slot 7
};
__CRT_UUID_DECL(IFennorAsfProfileSetup, 0xc334e941, 0x3af6, 0x43ed, 0x81, 0x12, 0x13, 0xda, 0x5f, 0xb4, 0x3d, 0xfa)

// The ASF/WMF writer filter's notification; what it tells the filter is the filter's.
MIDL_INTERFACE("EDC846D3-7E03-4495-B486-79B52FB9E942")
IFennorAsfWriterNotify : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Notify() = 0;  // slot 3
};
__CRT_UUID_DECL(IFennorAsfWriterNotify, 0xedc846d3, 0x7e03, 0x4495, 0xb4, 0x86, 0x79, 0xb5, 0x2f, 0xb9, 0xe9, 0x42)
