// Stand-ins for the sibling modules the media detector creates, built on the filter kit:
// - ZUVO_DETECTOR_TEST_RENDERER: the test renderer, one input pin that takes any media type but
//   a file reader's byte stream;
// - ZUVO_DETECTOR_DVD_SOURCE: the DVD source (also built as the MP4 source), which loads any
//   existing file, offers one MPEG-2 video output pin (720 x 576, 16:9, 25 frames per second)
//   and answers IFennorDiscSource (3 titles of 4 chapters; title N lasts N seconds, chapter C of
//   a title lasts C tenths of a second; the nine-argument call checks that it got 1 to 9);
// - ZUVO_DETECTOR_CD_SOURCE: the audio CD source: the standard File Source (Async) aggregated
//   under an object that adds IFennorDiscSource (one title of 5 tracks; track N lasts N seconds),
//   so that the WAVE Parser reads a track file that holds a WAVE file.
// Both disc sources answer IFennorDiscOpen too: the title and chapter selected take effect when
// the selection is applied, and GetSelection reports the applied ones (-1 before any).
#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <new>
#include <string>

#include "baseclasses/Filter.h"
#include "baseclasses/Pin.h"
#include "com/SiblingInterfaces.h"
#include "tests/support/StandInModuleKit.h"

namespace {

#ifndef ZUVO_DETECTOR_TEST_RENDERER

// The selection part of the disc sources: selected values wait for ApplySelection.
class CDiscOpenPart : public IFennorDiscOpen {
public:
    // The Reserved slots do nothing and report success.
    STDMETHODIMP Reserved3() override { return S_OK; }
    // Takes any number without comparing it to the title count, and leaves a chapter chosen
    // earlier pending.
    STDMETHODIMP SelectTitle(long title) override
    {
        m_lPendingTitle = title;
        return S_OK;
    }
    // The title must be the pending one, so SelectTitle comes first: after SelectTitle(2),
    // SelectChapter(2, 3) is taken and SelectChapter(1, 3) is refused with nothing changed.
    STDMETHODIMP SelectChapter(long title, long chapter) override
    {
        if (title != m_lPendingTitle)
            return E_INVALIDARG;
        m_lPendingChapter = chapter;
        return S_OK;
    }
    STDMETHODIMP Reserved6() override { return S_OK; }
    // Both pointers are required; if either is null, neither value is written.
    STDMETHODIMP GetSelection(long* title, long* chapter) override
    {
        if (!title || !chapter)
            return E_POINTER;
        *title = m_lTitle;
        *chapter = m_lChapter;
        return S_OK;
    }
    STDMETHODIMP Reserved8() override { return S_OK; }
    STDMETHODIMP Reserved9() override { return S_OK; }
    STDMETHODIMP Reserved10() override { return S_OK; }
    STDMETHODIMP Reserved11() override { return S_OK; }
    STDMETHODIMP Reserved12() override { return S_OK; }
    // Copies title and chapter together and keeps the pending pair, so applying twice gives the
    // same selection.
    STDMETHODIMP ApplySelection() override
    {
        m_lTitle = m_lPendingTitle;
        m_lChapter = m_lPendingChapter;
        return S_OK;
    }

private:
    // Pending and applied values are kept apart so that GetSelection does not change between a
    // Select call and ApplySelection.
    long m_lPendingTitle = -1;
    long m_lPendingChapter = -1;
    long m_lTitle = -1;
    long m_lChapter = -1;
};

#endif

#ifdef ZUVO_DETECTOR_TEST_RENDERER

// Refusing the byte stream keeps a file reader from connecting straight to this pin; a parser has
// to sit between them.
class CAnyInputPin : public CBaseInputPin {
public:
    explicit CAnyInputPin(CBaseFilter* filter) : CBaseInputPin(L"In", filter) {}
    // Any type of a stream, not the byte stream of a file reader.
    HRESULT CheckMediaType(const CMediaType& type) override
    {
        return IsEqualGUID(type.majortype, MEDIATYPE_Stream) ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
    }
};

// The constructor and destructor keep the kit's live-object counter in balance; the pin is a
// member and so lives exactly as long as the filter.
class CStandInFilter : public CBaseFilter {
public:
    explicit CStandInFilter(const CLSID& clsid) : CBaseFilter(L"Test renderer stand-in", nullptr, clsid), m_pin(this)
    {
        ++standin::g_liveObjects;
    }
    ~CStandInFilter() override { --standin::g_liveObjects; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

private:
    CAnyInputPin m_pin;
};

#elif defined(ZUVO_DETECTOR_CD_SOURCE)

// The filter face is the outer object's own, so that the source reports the class it was created
// as (an engine builds it again by that class); everything else of it is the reader's.
class CStandInFilter : public IFennorDiscSource, public CDiscOpenPart, public IBaseFilter {
public:
    // The reference count starts at 0 and the reader is not created yet; that step can fail and
    // hands out this object, so it is left to Init.
    explicit CStandInFilter(const CLSID& clsid) : m_clsid(clsid) { ++standin::g_liveObjects; }
    virtual ~CStandInFilter() { --standin::g_liveObjects; }

    // The caller must already hold a reference. The query below raises the count and Release
    // lowers it again; starting from 0, that Release would delete the object in the middle of
    // Init.
    HRESULT Init()
    {
        // Aggregation requires asking for IID_IUnknown. Several bases bring an IUnknown, so the
        // cast picks the same one that QueryInterface returns as this object's identity.
        HRESULT hr = CoCreateInstance(CLSID_AsyncReader, static_cast<IFennorDiscSource*>(this), CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, reinterpret_cast<void**>(m_pInner.GetAddressOf()));
        if (FAILED(hr))
            return hr;
        // An interface of the inner object counts on the outer one: that count is given back.
        hr = m_pInner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&m_pReader));
        // If the count were kept, the object would hold a reference to itself and never reach
        // zero.
        if (SUCCEEDED(hr))
            Release();
        return hr;
    }

    // IBaseFilter, IMediaFilter and IPersist: the reader's, under this object's class.
    STDMETHODIMP GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = m_clsid;
        return S_OK;
    }
    // The forwarding methods use m_pReader without a check; QueryInterface offers the filter face
    // only once Init has set it.
    STDMETHODIMP Stop() override { return m_pReader->Stop(); }
    STDMETHODIMP Pause() override { return m_pReader->Pause(); }
    STDMETHODIMP Run(REFERENCE_TIME start) override { return m_pReader->Run(start); }
    STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override { return m_pReader->GetState(timeout, state); }
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override { return m_pReader->SetSyncSource(clock); }
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override { return m_pReader->GetSyncSource(clock); }
    STDMETHODIMP EnumPins(IEnumPins** pins) override { return m_pReader->EnumPins(pins); }
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override { return m_pReader->FindPin(id, pin); }
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override { return m_pReader->QueryFilterInfo(info); }
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override
    {
        return m_pReader->JoinFilterGraph(graph, name);
    }
    STDMETHODIMP QueryVendorInfo(LPWSTR* info) override { return m_pReader->QueryVendorInfo(info); }

    // The outer object's IUnknown under the filter kit's CUnknown protocol, for QueryNewObject.
    ULONG NonDelegatingAddRef() { return AddRef(); }
    // This object is always the outer one, so the non-delegating calls share the single count and
    // the single QueryInterface.
    ULONG NonDelegatingRelease() { return Release(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) { return QueryInterface(riid, ppv); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // COM compares objects by their IUnknown pointer, so the query must give the same base
        // each time.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFennorDiscSource)) {
            *ppv = static_cast<IFennorDiscSource*>(this);
            AddRef();
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IFennorDiscOpen)) {
            *ppv = static_cast<IFennorDiscOpen*>(this);
            AddRef();
            return S_OK;
        }
        // IBaseFilter derives from IMediaFilter and that from IPersist, so one pointer serves all
        // three. Until m_pReader is set these requests fall through to the line below.
        if (m_pReader &&
            (IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist))) {
            *ppv = static_cast<IBaseFilter*>(this);
            AddRef();
            return S_OK;
        }
        // Whatever else is asked for, such as IFileSourceFilter, comes from the reader. No AddRef
        // here: an interface of the aggregated reader already counts on this object.
        return m_pInner ? m_pInner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_lRef); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // Kept in a local, because the member no longer exists after delete this.
        long count = --m_lRef;
        if (count == 0) {
            m_lRef = 1;  // the inner object's release may call back
            if (m_pReader) {
                // Traced: the count is set to 1, AddRef makes it 2, and the reader's Release comes
                // back to this object and makes it 1. It does not reach 0 again, so the object is
                // not deleted twice.
                AddRef();  // the count the inner interface was given back for
                m_pReader->Release();
                m_pReader = nullptr;
            }
            // Dropped while this object is still whole, since the reader may call its outer object
            // as it goes; left to the member destructors, that call would meet a half-destroyed
            // object.
            m_pInner.Reset();
            delete this;
        }
        return static_cast<ULONG>(count);
    }

    STDMETHODIMP Reserved3(INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved4(INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved5(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved6() override { return S_OK; }
    STDMETHODIMP Reserved7(INT_PTR) override { return S_OK; }
    STDMETHODIMP GetTitleCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    // Lengths are in units of 100 nanoseconds, 10000000 to the second, so 3 gives 30000000. The
    // number is not range-checked, but both reserved arguments must be 0, and a null length gives
    // E_INVALIDARG rather than E_POINTER.
    STDMETHODIMP GetTitleLength(long track, long reserved1, LONGLONG* length, long reserved2) override
    {
        if (!length || reserved1 != 0 || reserved2 != 0)
            return E_INVALIDARG;
        *length = static_cast<LONGLONG>(track) * 10000000;
        return S_OK;
    }
    STDMETHODIMP Reserved10(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved11(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved12(INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved13(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved14(INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    // Titles count from 0 here: title 0 has the five tracks, and other numbers succeed with a
    // count of 0.
    STDMETHODIMP GetChapterCount(long title, long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = title == 0 ? 5 : 0;
        return S_OK;
    }
    // Tracks count from 0 to 4. Track 4 gives 40000000, four seconds, and track 0 gives a length
    // of zero; track 5 is refused.
    STDMETHODIMP GetChapterLength(long title, long track, long reserved, LONGLONG* length) override
    {
        if (!length || title != 0 || reserved != 0 || track < 0 || track >= 5)
            return E_INVALIDARG;
        *length = static_cast<LONGLONG>(track) * 10000000;
        return S_OK;
    }
    // Accepts whatever it is given, unlike the same method of the DVD source.
    STDMETHODIMP Reserved17(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override
    {
        return S_OK;
    }
    STDMETHODIMP Reserved18(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved19(INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved20(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved21(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved22(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }

private:
    std::atomic<long> m_lRef{0};
    CLSID m_clsid;
    // The one counted reference to the reader; it keeps the object behind m_pReader alive.
    Microsoft::WRL::ComPtr<IUnknown> m_pInner;
    IBaseFilter* m_pReader = nullptr;  // the inner reader's filter face, without a count of its own
};

#else

// {E06D8026-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

class CDiscOutputPin : public CBaseOutputPin {
public:
    explicit CDiscOutputPin(CBaseFilter* filter) : CBaseOutputPin(L"Video", filter) {}
    // Looks at the major type only, so video types other than the one offered below pass as well.
    HRESULT CheckMediaType(const CMediaType& type) override
    {
        return IsEqualGUID(type.majortype, MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Position 0 holds the only type. The answer for other positions is a success code, so a
    // caller has to compare with S_OK to notice the end of the list.
    HRESULT GetMediaType(int position, CMediaType* type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        type->SetType(MEDIATYPE_Video);
        type->SetSubtype(kMpeg2Video);
        type->SetFormatType(FORMAT_VideoInfo2);
        // The buffer belongs to the media type; this pointer only fills it in.
        auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        if (!info)
            return E_OUTOFMEMORY;
        // Cleared first, so that the rectangles, bit rates and flags not set below are zero
        // instead of leftover memory.
        ZeroMemory(info, sizeof(*info));
        // 400000 units of 100 nanoseconds are 40 milliseconds a frame, which makes 25 frames per
        // second.
        info->AvgTimePerFrame = 400000;
        // The shape has to be stated: 720 by 576 square pixels would be 5:4, not 16:9.
        info->dwPictAspectRatioX = 16;
        info->dwPictAspectRatioY = 9;
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = 720;
        info->bmiHeader.biHeight = 576;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = 12;
        info->bmiHeader.biCompression = MAKEFOURCC('M', 'P', 'G', '2');
        return S_OK;
    }
    // Overwrites the request with one buffer of 4096 bytes. SetProperties needs somewhere to
    // report what it granted, but only its result code is passed on.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = 1;
        request->cbBuffer = 4096;
        request->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(request, &actual);
    }
};

class CStandInFilter : public CBaseFilter, public IFileSourceFilter, public IFennorDiscSource, public CDiscOpenPart {
public:
    explicit CStandInFilter(const CLSID& clsid) : CBaseFilter(L"DVD source stand-in", nullptr, clsid), m_pin(this)
    {
        ++standin::g_liveObjects;
    }
    ~CStandInFilter() override { --standin::g_liveObjects; }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Each interface is a separate base with its own address, so the cast chooses the pointer
        // that is handed out.
        if (IsEqualIID(riid, IID_IFileSourceFilter))
            return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
        if (IsEqualIID(riid, IID_IFennorDiscSource))
            return GetInterface(static_cast<IFennorDiscSource*>(this), ppv);
        if (IsEqualIID(riid, IID_IFennorDiscOpen))
            return GetInterface(static_cast<IFennorDiscOpen*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    // The pin appears only after a successful Load; before that the filter has no pins.
    int GetPinCount() override { return m_wsFile.empty() ? 0 : 1; }
    // Uses the same test as GetPinCount, so the count and the pins agree.
    CBasePin* GetPin(int index) override { return index == 0 && !m_wsFile.empty() ? &m_pin : nullptr; }

    // IFileSourceFilter
    STDMETHODIMP Load(LPCOLESTR file, const AM_MEDIA_TYPE*) override
    {
        if (!file)
            return E_POINTER;
        // Only the path's existence is checked and the content is not read. A failed Load leaves
        // the earlier name, and with it the pin, in place.
        if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        m_wsFile = file;
        return S_OK;
    }
    // Fails whether or not a file is loaded; the outputs are cleared first so that the caller
    // finds nothing to free.
    STDMETHODIMP GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override
    {
        if (!file)
            return E_POINTER;
        *file = nullptr;
        if (type)
            ZeroMemory(type, sizeof(*type));
        return E_FAIL;
    }

    // IFennorDiscSource
    STDMETHODIMP Reserved3(INT_PTR, INT_PTR, INT_PTR) override { return S_FALSE; }
    // Answers with a failure, where the neighbouring slots report success.
    STDMETHODIMP Reserved4(INT_PTR, INT_PTR, INT_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved6() override { return S_OK; }
    STDMETHODIMP Reserved7(INT_PTR) override { return S_OK; }
    STDMETHODIMP GetTitleCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 3;
        return S_OK;
    }
    // In units of 100 nanoseconds: title 3 gives 30000000, three seconds. Numbers above the title
    // count are not refused.
    STDMETHODIMP GetTitleLength(long title, long reserved1, LONGLONG* length, long reserved2) override
    {
        if (!length || reserved1 != 0 || reserved2 != 0)
            return E_INVALIDARG;
        *length = static_cast<LONGLONG>(title) * 10000000;
        return S_OK;
    }
    STDMETHODIMP Reserved10(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved11(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved12(INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved13(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved14(INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    // The title is ignored; each one has the same four chapters.
    STDMETHODIMP GetChapterCount(long, long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 4;
        return S_OK;
    }
    // A tenth of a second is 1000000 units, so chapter 4 gives 4000000. Titles count from 1 here,
    // so 0 is refused, while the chapter number is not checked.
    STDMETHODIMP GetChapterLength(long title, long chapter, long reserved, LONGLONG* length) override
    {
        if (!length || reserved != 0 || title <= 0)
            return E_INVALIDARG;
        *length = static_cast<LONGLONG>(chapter) * 1000000;
        return S_OK;
    }
    STDMETHODIMP Reserved17(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6, INT_PTR a7,
                            INT_PTR a8, INT_PTR a9) override
    {
        // Each argument must hold its own position number, so a call that drops, swaps or shifts
        // one of them fails.
        const bool inOrder = a1 == 1 && a2 == 2 && a3 == 3 && a4 == 4 && a5 == 5 && a6 == 6 && a7 == 7 && a8 == 8 &&
                             a9 == 9;
        return inOrder ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP Reserved18(INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved19(INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved20(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    STDMETHODIMP Reserved21(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return S_OK; }
    // Checks the last argument only: it must arrive as 6.
    STDMETHODIMP Reserved22(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR a6) override
    {
        return a6 == 6 ? S_OK : E_INVALIDARG;
    }

private:
    // Built with a pointer to the filter that contains it, so the pin must not be used apart from
    // this filter.
    CDiscOutputPin m_pin;
    // Empty means that nothing is loaded; the pin methods depend on it.
    std::wstring m_wsFile;
};

#endif

// The class asked for is passed to the filter, which reports it as its own. A failed allocation
// gives null, which QueryNewObject receives like any other result.
HRESULT CreateStandIn(const CLSID& clsid, REFIID riid, void** ppv)
{
#ifdef ZUVO_DETECTOR_CD_SOURCE
    // Init is handed over as a callback instead of being called here, because it may only run
    // while a reference to the object is held.
    return standin::QueryNewObject(new (std::nothrow) CStandInFilter(clsid), riid, ppv,
                                   [](CStandInFilter& filter) { return filter.Init(); });
#else
    return standin::QueryNewObject(new (std::nothrow) CStandInFilter(clsid), riid, ppv);
#endif
}

}  // namespace

// Gives the module its exports, with CreateStandIn as the function that makes the objects.
ZUVO_STANDIN_MODULE_EXPORTS(&CreateStandIn)
