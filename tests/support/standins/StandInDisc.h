#pragma once
// Disc sources of the stand-in kit. CDiscFaces answers IFennorDiscSource and IFennorDiscOpen
// over a made-up disc: title (track) N lasts N seconds, chapter C of a title C tenths of a
// second; every call is recorded. CStandInDiscSource is a DVD-like source that loads a path and
// delivers the streams of a media description (or the module's defaults); CStandInCdSource is
// an audio CD track source whose one output pin hands the track file (a WAVE file) to a parser
// through IAsyncReader, as a file source does.
#include <windows.h>
#include <strmif.h>

#include <deque>
#include <memory>
#include <string>

#include "baseclasses/Filter.h"
#include "baseclasses/Pin.h"
#include "base/ScopedHandle.h"
#include "dshow/SiblingInterfaces.h"
#include "tests/support/standins/StandInCallLog.h"
#include "tests/support/standins/StandInSource.h"

namespace standin {

// The streams of a DVD title as the disc source stand-ins deliver them by default: MPEG-2 video
// 720 x 576 (16:9, 25 frames per second), two PCM audio streams (48,000 Hz stereo 16-bit) with
// the IDs 128 and 129, two sub-picture streams with the IDs 32 and 33.
MediaDescription DvdTitleMedia();

// IFennorDiscSource with its reserved slots handed to one operation, so that its slot 6 and the
// one of IFennorDiscOpen (both without arguments) stay apart.
class CDiscSourceFace : public IFennorDiscSource {
public:
    STDMETHODIMP Reserved3(INT_PTR a1, INT_PTR a2, INT_PTR a3) final { return SourceReserved(3, {a1, a2, a3}); }
    STDMETHODIMP Reserved4(INT_PTR a1, INT_PTR a2, INT_PTR a3) final { return SourceReserved(4, {a1, a2, a3}); }
    STDMETHODIMP Reserved5(INT_PTR a1, INT_PTR a2) final { return SourceReserved(5, {a1, a2}); }
    STDMETHODIMP Reserved6() final { return SourceReserved(6, {}); }
    STDMETHODIMP Reserved7(INT_PTR a1) final { return SourceReserved(7, {a1}); }
    STDMETHODIMP Reserved10(INT_PTR a1, INT_PTR a2) final { return SourceReserved(10, {a1, a2}); }
    STDMETHODIMP Reserved11(INT_PTR a1, INT_PTR a2) final { return SourceReserved(11, {a1, a2}); }
    STDMETHODIMP Reserved12(INT_PTR a1, INT_PTR a2, INT_PTR a3) final { return SourceReserved(12, {a1, a2, a3}); }
    STDMETHODIMP Reserved13(INT_PTR a1, INT_PTR a2) final { return SourceReserved(13, {a1, a2}); }
    STDMETHODIMP Reserved14(INT_PTR a1, INT_PTR a2, INT_PTR a3) final { return SourceReserved(14, {a1, a2, a3}); }
    STDMETHODIMP Reserved17(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6, INT_PTR a7,
                            INT_PTR a8, INT_PTR a9) final
    {
        return SourceReserved(17, {a1, a2, a3, a4, a5, a6, a7, a8, a9});
    }
    STDMETHODIMP Reserved18(INT_PTR a1, INT_PTR a2) final { return SourceReserved(18, {a1, a2}); }
    STDMETHODIMP Reserved19(INT_PTR a1) final { return SourceReserved(19, {a1}); }
    STDMETHODIMP Reserved20(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4) final
    {
        return SourceReserved(20, {a1, a2, a3, a4});
    }
    STDMETHODIMP Reserved21(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6) final
    {
        return SourceReserved(21, {a1, a2, a3, a4, a5, a6});
    }
    STDMETHODIMP Reserved22(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6) final
    {
        return SourceReserved(22, {a1, a2, a3, a4, a5, a6});
    }

protected:
    virtual HRESULT SourceReserved(int slot, std::initializer_list<INT_PTR> arguments) = 0;
};

// IFennorDiscOpen with its reserved slots handed to one operation.
class CDiscOpenFace : public IFennorDiscOpen {
public:
    STDMETHODIMP Reserved3() final { return OpenReserved(3); }
    STDMETHODIMP Reserved6() final { return OpenReserved(6); }
    STDMETHODIMP Reserved8() final { return OpenReserved(8); }
    STDMETHODIMP Reserved9() final { return OpenReserved(9); }
    STDMETHODIMP Reserved10() final { return OpenReserved(10); }
    STDMETHODIMP Reserved11() final { return OpenReserved(11); }
    STDMETHODIMP Reserved12() final { return OpenReserved(12); }

protected:
    virtual HRESULT OpenReserved(int slot) = 0;
};

class CDiscFaces : public CDiscSourceFace, public CDiscOpenFace {
public:
    CDiscFaces(const CRecorder& recorder, long titles, long chapters);
    virtual ~CDiscFaces() = default;

    // IFennorDiscSource
    STDMETHODIMP GetTitleCount(long* count) override;
    STDMETHODIMP GetTitleLength(long title, long reserved1, LONGLONG* length, long reserved2) override;
    STDMETHODIMP GetChapterCount(long title, long* count) override;
    STDMETHODIMP GetChapterLength(long title, long chapter, long reserved, LONGLONG* length) override;
    // IFennorDiscOpen
    STDMETHODIMP SelectTitle(long title) override;
    STDMETHODIMP SelectChapter(long title, long chapter) override;
    STDMETHODIMP GetSelection(long* title, long* chapter) override;
    STDMETHODIMP ApplySelection() override;

    // Answers the disc interfaces' IIDs; false for any other.
    bool QueryDiscInterface(REFIID riid, void** ppv);

protected:
    // The length of the applied title or chapter.
    REFERENCE_TIME SelectionLength() const;
    // Called when a selection was applied.
    virtual void OnSelectionApplied() {}

    HRESULT SourceReserved(int slot, std::initializer_list<INT_PTR> arguments) override;
    HRESULT OpenReserved(int slot) override;

private:
    const CRecorder& m_recorder;
    long m_lTitles;
    long m_lChapters;
    long m_lTitle = -1;
    long m_lChapter = -1;
};

// A source that loads a path through IFileSourceFilter (a file holding a media description, or
// anything else for the defaults) and delivers its streams; the pins appear once loaded. The
// stream-select splitter stand-in is one.
class CStandInFileSource : public CStandInSource, public IFileSourceFilter {
public:
    CStandInFileSource(const wchar_t* name, const CLSID& clsid, const MediaDescription& defaults);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Load(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;

private:
    MediaDescription m_defaults;
    std::wstring m_wsFile;
};

// A DVD-like disc source: a file source with the disc interfaces, on which an applied selection
// makes every stream last as long as the selected title or chapter.
class CStandInDiscSource : public CStandInFileSource, public CDiscFaces {
public:
    CStandInDiscSource(const wchar_t* name, const CLSID& clsid, const MediaDescription& defaults, long titles,
                       long chapters);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

protected:
    void OnSelectionApplied() override;
};

// The one output pin of the audio CD source: the loaded file as a byte stream (MEDIATYPE_Stream,
// WAVE subtype) through IAsyncReader.
class CFileReaderPin : public CBasePin, public IAsyncReader {
public:
    CFileReaderPin(CBaseFilter* filter);
    ~CFileReaderPin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT Open(const std::wstring& path);

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }

    // IAsyncReader; requests are served in order when they are waited for.
    STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                  IMemAllocator** actual) override;
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override;
    STDMETHODIMP WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override;
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    // IAsyncReader's flush; IPin's operations of the same name, which no one calls on an output
    // pin, share them.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    HRESULT ReadSample(IMediaSample* sample);

    struct PendingRequest {
        Microsoft::WRL::ComPtr<IMediaSample> sample;
        DWORD_PTR user;
    };
    CCritSec m_csReader;
    CScopedHandle m_hFile;
    CScopedHandle m_hRequest;  // set while requests are queued or a flush runs
    LONGLONG m_llLength = 0;
    std::deque<PendingRequest> m_qRequests;
    bool m_bFlushing = false;
};

// The audio CD track source: loads a track file (which holds a WAVE file) and hands it on to
// the splitter through its reader pin. It reports reportedClsid as its class. With chapters, the
// disc is one title of that many tracks as chapters, and track C lasts C seconds.
class CStandInCdSource : public CBaseFilter, public CRecorder, public IFileSourceFilter, public CDiscFaces {
public:
    CStandInCdSource(const CLSID& clsid, const CLSID& reportedClsid, long tracks, long chapters = 0);
    ~CStandInCdSource() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetClassID(CLSID* clsid) override;
    int GetPinCount() override;
    CBasePin* GetPin(int index) override;

    STDMETHODIMP Load(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;

    STDMETHODIMP GetChapterLength(long title, long chapter, long reserved, LONGLONG* length) override;

private:
    long m_lTrackChapters;
    CLSID m_reportedClsid;
    CFileReaderPin m_pin;
    std::wstring m_wsFile;
};

}  // namespace standin
