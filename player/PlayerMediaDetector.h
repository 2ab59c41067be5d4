#pragma once
// The media detector's in-process interfaces: what the playback engine and the batch encoder ask
// of a path (kind, filters, streams) and the DVD / audio CD questions that the detector hands on
// to the disc source filter it kept. Not registered and not described by a type library; the
// IIDs and the slot order are the binary contract of the callers.
#include <windows.h>
#include <unknwn.h>

#include <cstddef>

#include "dshow/ZUVODSBCMediaType.h"

// Source kinds. Every other source is a media file (GUID_NULL, the kind of its file-kind row, or
// the CLSID the generic analysis found). They only name kinds and never create a filter.
// {BD40C5F0-DD12-49E6-93B4-553F025E4AE1}
inline constexpr GUID ZUVO_SOURCE_KIND_DVD = {0xbd40c5f0, 0xdd12, 0x49e6, {0x93, 0xb4, 0x55, 0x3f, 0x02, 0x5e, 0x4a, 0xe1}};
// {A01568C0-0E4C-4859-AC97-A921239A9992}
inline constexpr GUID ZUVO_SOURCE_KIND_MVR = {0xa01568c0, 0x0e4c, 0x4859, {0xac, 0x97, 0xa9, 0x21, 0x23, 0x9a, 0x99, 0x92}};
// {754DBBCE-B312-4E0D-9A78-372C9F6736A6}
inline constexpr GUID ZUVO_SOURCE_KIND_AUDIOCD = {0x754dbbce, 0xb312, 0x4e0d, {0x9a, 0x78, 0x37, 0x2c, 0x9f, 0x67, 0x36, 0xa6}};
// Kinds of three file-kind rows, only reported.
// {D2855FA9-61A7-4DB0-B979-71F297C17A04}
inline constexpr GUID ZUVO_SOURCE_KIND_OGG = {0xd2855fa9, 0x61a7, 0x4db0, {0xb9, 0x79, 0x71, 0xf2, 0x97, 0xc1, 0x7a, 0x04}};
// {4A875F0B-D51D-4565-AF61-3BB141743970}
inline constexpr GUID ZUVO_SOURCE_KIND_QUICKTIME = {0x4a875f0b, 0xd51d, 0x4565, {0xaf, 0x61, 0x3b, 0xb1, 0x41, 0x74, 0x39, 0x70}};
// {1E31FCB0-80E6-4850-9F51-785FCFC2CC0A}
inline constexpr GUID ZUVO_SOURCE_KIND_FLV = {0x1e31fcb0, 0x80e6, 0x4850, {0x9f, 0x51, 0x78, 0x5f, 0xcf, 0xc2, 0xcc, 0x0a}};

// The source record. The system never fills it: only its size and its zero content are fixed.
struct SOURCEMEDIAINFO {
    BYTE bReserved[720];
};
static_assert(sizeof(SOURCEMEDIAINFO) == 720, "SOURCEMEDIAINFO layout");

MIDL_INTERFACE("B673ADAF-7CB9-4513-8320-7C108D7937D5")
IPlayerMediaAnalyzer : public IUnknown
{
    // Replaces every result by those of the path; the second argument is not used (pass 0).
    virtual HRESULT STDMETHODCALLTYPE Analyze(const wchar_t* path, DWORD reserved) = 0;             // slot 3
    virtual HRESULT STDMETHODCALLTYPE GetSourceFlags(DWORD* flags) = 0;                             // slot 4
    virtual HRESULT STDMETHODCALLTYPE GetSourceKind(GUID* kind) = 0;                                // slot 5
    virtual HRESULT STDMETHODCALLTYPE GetSourceFilterClsid(CLSID* clsid) = 0;                       // slot 6
    virtual HRESULT STDMETHODCALLTYPE GetSplitterClsid(CLSID* clsid) = 0;                           // slot 7
    virtual HRESULT STDMETHODCALLTYPE GetSubSplitterClsid(CLSID* clsid) = 0;                        // slot 8
    // *length: the name's length without terminator; a null buffer only asks for it. A name that
    // does not fit is cut, terminated and answered with STRSAFE_E_INSUFFICIENT_BUFFER.
    virtual HRESULT STDMETHODCALLTYPE GetSourceKindName(char* buffer, size_t bufferSize, size_t* length) = 0;  // slot 9
    // S_OK when the kind matches and the detector holds the source filter, else S_FALSE.
    virtual HRESULT STDMETHODCALLTYPE IsDVD() = 0;                                                  // slot 10
    virtual HRESULT STDMETHODCALLTYPE IsMVR() = 0;                                                  // slot 11
    virtual HRESULT STDMETHODCALLTYPE IsAudioCD() = 0;                                              // slot 12
    virtual HRESULT STDMETHODCALLTYPE IsMediaFile() = 0;                                            // slot 13
};
__CRT_UUID_DECL(IPlayerMediaAnalyzer, 0xb673adaf, 0x7cb9, 0x4513, 0x83, 0x20, 0x7c, 0x10, 0x8d, 0x79, 0x37, 0xd5)

// Each operation calls the disc source's IFennorDiscSource operation of the slot its name
// carries, with the same arguments. E_FAIL unless the source is a DVD-Video disc or an audio CD
// whose source filter the detector holds.
MIDL_INTERFACE("78ED9D2E-AE1C-4A35-A55E-8E2641F63A54")
IPlayerDVDInfo : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;     // slot 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;     // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5(INT_PTR a1, INT_PTR a2) = 0;                 // slot 5
    virtual HRESULT STDMETHODCALLTYPE Reserved7(INT_PTR a1) = 0;                             // slot 6
    virtual HRESULT STDMETHODCALLTYPE GetTitleCount(long* count) = 0;                        // slot 7
    // The title's length in 100-ns units (audio CD: the track's).
    virtual HRESULT STDMETHODCALLTYPE GetTitleLength(long title, long reserved1, LONGLONG* length,
                                                     long reserved2) = 0;                    // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved10(INT_PTR a1, INT_PTR a2) = 0;                // slot 9
    virtual HRESULT STDMETHODCALLTYPE Reserved11(INT_PTR a1, INT_PTR a2) = 0;                // slot 10
    virtual HRESULT STDMETHODCALLTYPE Reserved12(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;    // slot 11
    virtual HRESULT STDMETHODCALLTYPE Reserved13(INT_PTR a1, INT_PTR a2) = 0;                // slot 12
    virtual HRESULT STDMETHODCALLTYPE Reserved14(INT_PTR a1, INT_PTR a2, INT_PTR a3) = 0;    // slot 13
    virtual HRESULT STDMETHODCALLTYPE GetChapterCount(long title, long* count) = 0;          // slot 14
    // The chapter's length in 100-ns units.
    virtual HRESULT STDMETHODCALLTYPE GetChapterLength(long title, long chapter, long reserved,
                                                       LONGLONG* length) = 0;                // slot 15
    virtual HRESULT STDMETHODCALLTYPE Reserved17(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5,
                                                 INT_PTR a6, INT_PTR a7, INT_PTR a8, INT_PTR a9) = 0;  // slot 16
    virtual HRESULT STDMETHODCALLTYPE Reserved18(INT_PTR a1, INT_PTR a2) = 0;                // slot 17
    virtual HRESULT STDMETHODCALLTYPE Reserved19(INT_PTR a1) = 0;                            // slot 18
    virtual HRESULT STDMETHODCALLTYPE Reserved20(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4) = 0;  // slot 19
    virtual HRESULT STDMETHODCALLTYPE Reserved21(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5,
                                                 INT_PTR a6) = 0;                            // slot 20
    virtual HRESULT STDMETHODCALLTYPE Reserved22(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5,
                                                 INT_PTR a6) = 0;                            // slot 21
};
__CRT_UUID_DECL(IPlayerDVDInfo, 0x78ed9d2e, 0xae1c, 0x4a35, 0xa5, 0x5e, 0x8e, 0x26, 0x41, 0xf6, 0x3a, 0x54)

// The stream records of the last analysis. Record reads copy the whole record; an index outside
// the list gives E_INVALIDARG and leaves the record untouched.
MIDL_INTERFACE("14A962E2-5DCB-463C-B12C-CFE3412A7A1F")
IFennorSourceMediaInfo : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetSourceInfo(SOURCEMEDIAINFO* info) = 0;                            // slot 3
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamCount(long* count) = 0;                                // slot 4
    virtual HRESULT STDMETHODCALLTYPE GetVideoStreamCount(long* count) = 0;                                // slot 5
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamInfo(long index, AUDIOSTREAMINFO* info) = 0;           // slot 6
    virtual HRESULT STDMETHODCALLTYPE GetVideoStreamInfo(long index, VIDEOSTREAMINFO* info) = 0;           // slot 7
    virtual HRESULT STDMETHODCALLTYPE GetSourceAudioStreamInfo(long index, AUDIOSTREAMINFO* info) = 0;     // slot 8
    virtual HRESULT STDMETHODCALLTYPE GetSourceVideoStreamInfo(long index, VIDEOSTREAMINFO* info) = 0;     // slot 9
};
__CRT_UUID_DECL(IFennorSourceMediaInfo, 0x14a962e2, 0x5dcb, 0x463c, 0xb1, 0x2c, 0xcf, 0xe3, 0x41, 0x2a, 0x7a, 0x1f)

inline constexpr IID IID_IPlayerMediaAnalyzer = {0xb673adaf, 0x7cb9, 0x4513, {0x83, 0x20, 0x7c, 0x10, 0x8d, 0x79, 0x37, 0xd5}};
inline constexpr IID IID_IPlayerDVDInfo = {0x78ed9d2e, 0xae1c, 0x4a35, {0xa5, 0x5e, 0x8e, 0x26, 0x41, 0xf6, 0x3a, 0x54}};
inline constexpr IID IID_IFennorSourceMediaInfo = {0x14a962e2, 0x5dcb, 0x463c, {0xb1, 0x2c, 0xcf, 0xe3, 0x41, 0x2a, 0x7a, 0x1f}};

// Creates a detector; the caller holds its only reference. What *analyzer held is released
// first. The detector is not aggregated: a non-null `outer` gives CLASS_E_NOAGGREGATION.
HRESULT CreatePlayerMediaDetector(IPlayerMediaAnalyzer** analyzer, IUnknown* outer);
