#pragma once
// Private interfaces of the sibling filter modules that the engines and the decoder chooser call
// (the disc sources, the stream records, the AAC and AC3 decoders' set-up). The IIDs and the slot
// order (counted from 0 with IUnknown's three) are the modules' binary contract; operations
// named ReservedN hold slots whose meaning belongs to the modules, with the 32-bit arguments
// that are passed through to them.
#include <windows.h>
#include <unknwn.h>

// Control interface of the DVD, DVD-VR and audio CD source filters: titles, chapters (audio CD:
// tracks of title 0) and disc information. Lengths are in 100-ns units.
MIDL_INTERFACE("5E774A9A-8B36-4A21-8D2A-F02C47B5FB10")
IFennorDiscSource : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;     // slot 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;     // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5(INT_PTR a1, INT_PTR a2) = 0;                 // slot 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;                                       // slot 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7(INT_PTR a1) = 0;                             // slot 7
    virtual HRESULT STDMETHODCALLTYPE GetTitleCount(long* count) = 0;                        // slot 8
    virtual HRESULT STDMETHODCALLTYPE GetTitleLength(long title, long reserved1, LONGLONG* length,
                                                     long reserved2) = 0;                    // slot 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10(INT_PTR a1, INT_PTR a2) = 0;                // slot 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11(INT_PTR a1, INT_PTR a2) = 0;                // slot 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;    // slot 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13(INT_PTR a1, INT_PTR a2) = 0;                // slot 13
    virtual HRESULT STDMETHODCALLTYPE Reserved14(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;    // slot 14
    virtual HRESULT STDMETHODCALLTYPE GetChapterCount(long title, long* count) = 0;          // slot 15
    virtual HRESULT STDMETHODCALLTYPE GetChapterLength(long title, long chapter, long reserved,
                                                       LONGLONG* length) = 0;                // slot 16
    virtual HRESULT STDMETHODCALLTYPE Reserved17(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5,
                                                 INT_PTR a6, INT_PTR a7, INT_PTR a8, INT_PTR a9) = 0;  // slot 17
    virtual HRESULT STDMETHODCALLTYPE Reserved18(INT_PTR a1, INT_PTR a2) = 0;                // slot 18
    virtual HRESULT STDMETHODCALLTYPE Reserved19(INT_PTR a1) = 0;                            // slot 19
    virtual HRESULT STDMETHODCALLTYPE Reserved20(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4) = 0;  // slot 20
    virtual HRESULT STDMETHODCALLTYPE Reserved21(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5,
                                                 INT_PTR a6) = 0;                            // slot 21
    virtual HRESULT STDMETHODCALLTYPE Reserved22(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5,
                                                 INT_PTR a6) = 0;                            // slot 22
};
__CRT_UUID_DECL(IFennorDiscSource, 0x5e774a9a, 0x8b36, 0x4a21, 0x8d, 0x2a, 0xf0, 0x2c, 0x47, 0xb5, 0xfb, 0x10)

// Selection interface of the same disc source filters: which title and chapter the output carries.
MIDL_INTERFACE("23275BC4-101D-4F01-992E-111D32D877E5")
IFennorDiscOpen : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                                       // slot 3
    virtual HRESULT STDMETHODCALLTYPE SelectTitle(long title) = 0;                           // slot 4
    virtual HRESULT STDMETHODCALLTYPE SelectChapter(long title, long chapter) = 0;           // slot 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;                                       // slot 6
    virtual HRESULT STDMETHODCALLTYPE GetSelection(long* title, long* chapter) = 0;          // slot 7
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;                                       // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;                                       // slot 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;                                      // slot 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;                                      // slot 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;                                      // slot 12
    virtual HRESULT STDMETHODCALLTYPE ApplySelection() = 0;                                  // slot 13
};
__CRT_UUID_DECL(IFennorDiscOpen, 0x23275bc4, 0x101d, 0x4f01, 0x99, 0x2e, 0x11, 0x1d, 0x32, 0xd8, 0x77, 0xe5)

// The stream records that output pins of the disc sources and splitters fill. Callers zero them
// and read only the 32-bit stream ID at byte 4.
struct FennorAudioStreamRecord {
    DWORD dwReserved;
    DWORD dwStreamId;
    BYTE abReserved[180];
};
static_assert(sizeof(FennorAudioStreamRecord) == 188, "audio stream record is 188 bytes");

struct FennorSubpictureStreamRecord {
    DWORD dwReserved;
    DWORD dwStreamId;
    BYTE abReserved[172];
};
static_assert(sizeof(FennorSubpictureStreamRecord) == 180, "subpicture stream record is 180 bytes");

// Stream description interface of output pins of the disc sources and splitters.
MIDL_INTERFACE("BA386F69-4985-41EF-AF45-E97FA2BF2894")
IFennorStreamSelect : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                                              // slot 3
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamInfo(FennorAudioStreamRecord* record) = 0;         // slot 4
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureStreamInfo(FennorSubpictureStreamRecord* record) = 0;  // slot 5
};
__CRT_UUID_DECL(IFennorStreamSelect, 0xba386f69, 0x4985, 0x41ef, 0xaf, 0x45, 0xe9, 0x7f, 0xa2, 0xbf, 0x28, 0x94)

// Set-up interface of the AAC audio decoder: Setup(1) after its input is connected.
MIDL_INTERFACE("8E595C66-D3B3-4549-9119-E51CBAA35940")
IFennorAACDecoderSetup : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                                       // slot 3
    virtual HRESULT STDMETHODCALLTYPE Setup(long value) = 0;                                 // slot 4
};
__CRT_UUID_DECL(IFennorAACDecoderSetup, 0x8e595c66, 0xd3b3, 0x4549, 0x91, 0x19, 0xe5, 0x1c, 0xba, 0xa3, 0x59, 0x40)

// The same IIDs as constants, for QueryInterface calls that name them.
inline constexpr IID IID_IFennorDiscSource = {0x5e774a9a, 0x8b36, 0x4a21, {0x8d, 0x2a, 0xf0, 0x2c, 0x47, 0xb5, 0xfb, 0x10}};
inline constexpr IID IID_IFennorDiscOpen = {0x23275bc4, 0x101d, 0x4f01, {0x99, 0x2e, 0x11, 0x1d, 0x32, 0xd8, 0x77, 0xe5}};
inline constexpr IID IID_IFennorStreamSelect = {0xba386f69, 0x4985, 0x41ef, {0xaf, 0x45, 0xe9, 0x7f, 0xa2, 0xbf, 0x28, 0x94}};
inline constexpr IID IID_IFennorAACDecoderSetup = {0x8e595c66, 0xd3b3, 0x4549, {0x91, 0x19, 0xe5, 0x1c, 0xba, 0xa3, 0x59, 0x40}};

// The configuration interface of the outside AC3 decoder: only the operations TuneAudioDecoder
// calls are named; the others hold their places in the table.
MIDL_INTERFACE("E4539501-C609-46EA-AD2A-0E9700245683")
IZUVOAC3DecoderConfig : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLevels(double* first, double* second) = 0;           // slot 14
    virtual HRESULT STDMETHODCALLTYPE SetLevel(double value) = 0;                            // slot 15
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOption21(int value) = 0;                            // slot 21
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOption23(int value) = 0;                            // slot 23
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOption25(bool* flag, double* first, double* second) = 0; // slot 25
};
__CRT_UUID_DECL(IZUVOAC3DecoderConfig, 0xe4539501, 0xc609, 0x46ea, 0xad, 0x2a, 0x0e, 0x97, 0x00, 0x24, 0x56, 0x83)
