#include "tests/support/standins/StandInDisc.h"

#include <uuids.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/support/StandInModuleKit.h"

using Microsoft::WRL::ComPtr;

namespace standin {

namespace {

// One second in the 100-nanosecond units of REFERENCE_TIME. The reader pin also uses it as the
// factor between byte positions and sample times.
const REFERENCE_TIME kSecond = 10000000;

// Gives the path in memory from CoTaskMemAlloc, which the caller frees. Both outputs are cleared
// before the path is looked at, so a caller that gets E_FAIL because nothing is loaded still finds
// a null name and an empty type.
HRESULT CurrentFile(const std::wstring& path, LPOLESTR* file, AM_MEDIA_TYPE* type)
{
    if (!file)
        return E_POINTER;
    *file = nullptr;
    if (type)
        std::memset(type, 0, sizeof(*type));
    if (path.empty())
        return E_FAIL;
    const size_t bytes = (path.size() + 1) * sizeof(wchar_t);
    *file = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*file)
        return E_OUTOFMEMORY;
    std::memcpy(*file, path.c_str(), bytes);
    return S_OK;
}

}  // namespace

MediaDescription DvdTitleMedia()
{
    MediaDescription media;
    // The two audio streams have the same format, so only their ids, 128 and 129, tell them apart.
    media.streams = {StreamDescription::Video("MPG2", 720, 576, 25.0).WithVideoInfo2(16, 9),
                     StreamDescription::Audio(48000, 2, 16).WithId(128),
                     StreamDescription::Audio(48000, 2, 16).WithId(129), StreamDescription::Subpicture(32),
                     StreamDescription::Subpicture(33)};
    return media;
}

// ---------------------------------------------------------------------------------------------
// CDiscFaces

CDiscFaces::CDiscFaces(const CRecorder& recorder, long titles, long chapters)
    : m_recorder(recorder), m_lTitles(titles), m_lChapters(chapters)
{
}

// Returns true when the interface is one of the two disc ones, with a reference handed out in ppv.
// On false ppv is untouched and the caller goes on to its base class. The callers check ppv for
// null first.
bool CDiscFaces::QueryDiscInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IFennorDiscSource)) {
        GetInterface(static_cast<IFennorDiscSource*>(this), ppv);
        return true;
    }
    if (IsEqualIID(riid, IID_IFennorDiscOpen)) {
        GetInterface(static_cast<IFennorDiscOpen*>(this), ppv);
        return true;
    }
    return false;
}

STDMETHODIMP CDiscFaces::GetTitleCount(long* count)
{
    // As in the other methods here, the call is recorded before its arguments are checked, so
    // refused calls show up in the log too.
    m_recorder.Record("IFennorDiscSource", 8, "GetTitleCount", {Arg(static_cast<const void*>(count))});
    if (!count)
        return E_POINTER;
    *count = m_lTitles;
    return S_OK;
}

// The length is made up from the number, so a test can tell which title was asked for: title 3
// gives 30000000, three seconds. The number isn't compared with m_lTitles, and both reserved
// arguments must be 0.
STDMETHODIMP CDiscFaces::GetTitleLength(long title, long reserved1, LONGLONG* length, long reserved2)
{
    m_recorder.Record("IFennorDiscSource", 9, "GetTitleLength",
                      {Arg(title), Arg(reserved1), Arg(static_cast<const void*>(length)), Arg(reserved2)});
    if (!length || reserved1 != 0 || reserved2 != 0)
        return E_INVALIDARG;
    *length = static_cast<LONGLONG>(title) * kSecond;
    return S_OK;
}

STDMETHODIMP CDiscFaces::GetChapterCount(long title, long* count)
{
    // Each title reports the same count; the title only goes into the record.
    m_recorder.Record("IFennorDiscSource", 15, "GetChapterCount", {Arg(title), Arg(static_cast<const void*>(count))});
    if (!count)
        return E_POINTER;
    *count = m_lChapters;
    return S_OK;
}

STDMETHODIMP CDiscFaces::GetChapterLength(long title, long chapter, long reserved, LONGLONG* length)
{
    m_recorder.Record("IFennorDiscSource", 16, "GetChapterLength",
                      {Arg(title), Arg(chapter), Arg(reserved), Arg(static_cast<const void*>(length))});
    // A source without chapters answers E_NOTIMPL whatever the arguments are. Otherwise a chapter
    // lasts a tenth of a second times its number, so chapter 5 gives 5000000.
    if (m_lChapters == 0)
        return E_NOTIMPL;
    if (!length || reserved != 0 || title <= 0)
        return E_INVALIDARG;
    *length = static_cast<LONGLONG>(chapter) * (kSecond / 10);
    return S_OK;
}

// Titles count from 0 here. A refused title leaves the former selection in place, and an accepted
// one drops the chapter, with -1 standing for none.
STDMETHODIMP CDiscFaces::SelectTitle(long title)
{
    m_recorder.Record("IFennorDiscOpen", 4, "SelectTitle", {Arg(title)});
    if (title < 0 || title >= m_lTitles)
        return E_INVALIDARG;
    m_lTitle = title;
    m_lChapter = -1;
    return S_OK;
}

STDMETHODIMP CDiscFaces::SelectChapter(long title, long chapter)
{
    m_recorder.Record("IFennorDiscOpen", 5, "SelectChapter", {Arg(title), Arg(chapter)});
    // With no chapter count to compare with, any chapter from 0 up is accepted; SelectionLength
    // then ignores it.
    if (title < 0 || title >= m_lTitles || chapter < 0 || (m_lChapters > 0 && chapter >= m_lChapters))
        return E_INVALIDARG;
    m_lTitle = title;
    m_lChapter = chapter;
    return S_OK;
}

STDMETHODIMP CDiscFaces::GetSelection(long* title, long* chapter)
{
    m_recorder.Record("IFennorDiscOpen", 7, "GetSelection",
                      {Arg(static_cast<const void*>(title)), Arg(static_cast<const void*>(chapter))});
    if (!title || !chapter)
        return E_POINTER;
    *title = m_lTitle;
    *chapter = m_lChapter;
    return S_OK;
}

STDMETHODIMP CDiscFaces::ApplySelection()
{
    m_recorder.Record("IFennorDiscOpen", 13, "ApplySelection");
    // With no title selected this does nothing and still answers S_OK.
    if (m_lTitle >= 0)
        OnSelectionApplied();
    return S_OK;
}

// A chapter, where the source has chapters, decides alone: title 2 with chapter 5 gives 5000000,
// half a second, while title 2 without one gives 20000000. Title 0 without a chapter gives 0.
REFERENCE_TIME CDiscFaces::SelectionLength() const
{
    if (m_lChapter >= 0 && m_lChapters > 0)
        return static_cast<REFERENCE_TIME>(m_lChapter) * (kSecond / 10);
    return static_cast<REFERENCE_TIME>(m_lTitle) * kSecond;
}

// Records a reserved slot and gives the answer fixed for that slot. All arguments go into one
// field with spaces between, such as 1 2 3, and a call without arguments gets no such field.
HRESULT CDiscFaces::SourceReserved(int slot, std::initializer_list<INT_PTR> arguments)
{
    // The record takes the arguments as they came.
    std::vector<INT_PTR> values(arguments);
    const std::string name = "Reserved" + std::to_string(slot);
    switch (values.size()) {
    case 0:
        m_recorder.Record("IFennorDiscSource", slot, name.c_str());
        break;
    default: {
        std::string joined;
        for (size_t i = 0; i < values.size(); ++i)
            joined += (i ? " " : "") + std::to_string(values[i]);
        m_recorder.Record("IFennorDiscSource", slot, name.c_str(), {joined});
        break;
    }
    }
    switch (slot) {
    case 3:
        return S_FALSE;
    case 4:
        return E_NOTIMPL;
    // Expects the arguments 1, 2, 3 and so on in order, which shows that each one arrived in its
    // place. An empty list passes.
    case 17:
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] != static_cast<INT_PTR>(i + 1))
                return E_INVALIDARG;
        return S_OK;
    // Only the number of arguments and the last one are checked, enough to notice a call with a
    // shifted argument list.
    case 22:
        return values.size() == 6 && values[5] == 6 ? S_OK : E_INVALIDARG;
    default:
        return S_OK;
    }
}

HRESULT CDiscFaces::OpenReserved(int slot)
{
    m_recorder.Record("IFennorDiscOpen", slot, ("Reserved" + std::to_string(slot)).c_str());
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// CStandInFileSource, CStandInDiscSource

CStandInFileSource::CStandInFileSource(const wchar_t* name, const CLSID& clsid, const MediaDescription& defaults)
    : CStandInSource(name, clsid), m_defaults(defaults)
{
}

HRESULT STDMETHODCALLTYPE CStandInFileSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IFileSourceFilter))
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CStandInSource::NonDelegatingQueryInterface(riid, ppv);
}

// The name is stored last, after the description was read and the streams were set. A failed load
// therefore leaves GetCurFile with the name from before.
STDMETHODIMP CStandInFileSource::Load(LPCOLESTR file, const AM_MEDIA_TYPE* type)
{
    Record("IFileSourceFilter", 3, "Load", {Arg(file), Arg(type)});
    if (!file)
        return E_POINTER;
    MediaDescription media;
    HRESULT hr = ReadMedia(file, m_defaults, &media);
    if (FAILED(hr))
        return hr;
    hr = SetMedia(media);
    if (FAILED(hr))
        return hr;
    m_wsFile = file;
    return S_OK;
}

STDMETHODIMP CStandInFileSource::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type)
{
    return CurrentFile(m_wsFile, file, type);
}

// The filter passes itself as the recorder, so calls on its disc interfaces carry the same
// instance number as its Load calls.
CStandInDiscSource::CStandInDiscSource(const wchar_t* name, const CLSID& clsid, const MediaDescription& defaults,
                                       long titles, long chapters)
    : CStandInFileSource(name, clsid, defaults), CDiscFaces(*this, titles, chapters)
{
}

HRESULT STDMETHODCALLTYPE CStandInDiscSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // Has to come first, because QueryDiscInterface writes through ppv without a check.
    if (!ppv)
        return E_POINTER;
    if (QueryDiscInterface(riid, ppv))
        return S_OK;
    return CStandInFileSource::NonDelegatingQueryInterface(riid, ppv);
}

// Reached from ApplySelection only once a title is selected, so the length is never computed from
// a negative title.
void CStandInDiscSource::OnSelectionApplied()
{
    SetDuration(SelectionLength());
}

// ---------------------------------------------------------------------------------------------
// CFileReaderPin

CFileReaderPin::CFileReaderPin(CBaseFilter* filter)
    : CBasePin(L"Output", filter, PINDIR_OUTPUT), m_hRequest(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

CFileReaderPin::~CFileReaderPin() = default;

HRESULT STDMETHODCALLTYPE CFileReaderPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IAsyncReader))
        return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

// The file is opened and measured in local variables and taken over under the lock only when both
// worked. A failure leaves the pin's current file and length as they were, and the local handle
// closes itself.
HRESULT CFileReaderPin::Open(const std::wstring& path)
{
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return HRESULT_FROM_WIN32(GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        return HRESULT_FROM_WIN32(GetLastError());
    CAutoLock lock(m_csReader);
    m_hFile = std::move(file);
    m_llLength = size.QuadPart;
    return S_OK;
}

HRESULT CFileReaderPin::CheckMediaType(const CMediaType& type)
{
    return IsEqualGUID(type.majortype, MEDIATYPE_Stream) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers a stream of subtype WAVE first and then one without a subtype. CheckMediaType looks at
// the major type alone, so a connection may also settle on another subtype.
HRESULT CFileReaderPin::GetMediaType(int position, CMediaType* type)
{
    if (position < 0 || position > 1)
        return VFW_S_NO_MORE_ITEMS;
    type->SetType(MEDIATYPE_Stream);
    type->SetSubtype(position == 0 ? MEDIASUBTYPE_WAVE : GUID_NULL);
    type->SetFormatType(GUID_NULL);
    return S_OK;
}

// Uses the caller's allocator if it accepts the wanted properties, and otherwise creates the
// standard memory allocator. The granted values aren't passed back; the caller has to ask the
// allocator for them.
STDMETHODIMP CFileReaderPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                              IMemAllocator** actual)
{
    if (!properties || !actual)
        return E_POINTER;
    *actual = nullptr;
    ALLOCATOR_PROPERTIES wanted = *properties;
    // A caller without a wish may leave the alignment at 0; 1 states the same as a usable number.
    wanted.cbAlign = std::max<long>(wanted.cbAlign, 1);
    ALLOCATOR_PROPERTIES granted{};
    ComPtr<IMemAllocator> allocator(preferred);
    if (!allocator || FAILED(allocator->SetProperties(&wanted, &granted))) {
        // The refused allocator is released first, since GetAddressOf would overwrite the pointer
        // without releasing it.
        allocator.Reset();
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                      reinterpret_cast<void**>(allocator.GetAddressOf()));
        if (FAILED(hr))
            return hr;
        hr = allocator->SetProperties(&wanted, &granted);
        if (FAILED(hr))
            return hr;
    }
    *actual = allocator.Detach();
    return S_OK;
}

// Only queues the sample; the file is read later in WaitForNext, and read errors appear there. The
// event is set under the same lock that guards its reset, so a waiting thread can't miss the
// request.
STDMETHODIMP CFileReaderPin::Request(IMediaSample* sample, DWORD_PTR user)
{
    if (!sample)
        return E_POINTER;
    CAutoLock lock(m_csReader);
    if (m_bFlushing)
        return VFW_E_WRONG_STATE;
    m_qRequests.push_back({sample, user});
    SetEvent(m_hRequest.Get());
    return S_OK;
}

// Hands requests back in the order they came. During a flush the queued samples come back unread
// with VFW_E_WRONG_STATE, one for each call, and once the queue is empty the same code comes with
// a null sample.
STDMETHODIMP CFileReaderPin::WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user)
{
    if (!sample || !user)
        return E_POINTER;
    *sample = nullptr;
    *user = 0;
    for (;;) {
        PendingRequest request;
        bool flushing = false;
        {
            CAutoLock lock(m_csReader);
            flushing = m_bFlushing;
            if (!m_qRequests.empty()) {
                request = m_qRequests.front();
                m_qRequests.pop_front();
            } else if (!flushing) {
                // The event is manual-reset and is cleared only when the queue is seen empty under
                // the lock. A Request that comes after this sets it again before the wait below.
                ResetEvent(m_hRequest.Get());
            }
        }
        if (request.sample) {
            *user = request.user;
            HRESULT hr = flushing ? VFW_E_WRONG_STATE : ReadSample(request.sample.Get());
            *sample = request.sample.Detach();
            return hr;
        }
        if (flushing)
            return VFW_E_WRONG_STATE;
        // Several threads may wake for one request. Those that find the queue empty go round and
        // wait again, each time with the full timeout.
        if (WaitForSingleObject(m_hRequest.Get(), timeout) != WAIT_OBJECT_0)
            return VFW_E_TIMEOUT;
    }
}

HRESULT CFileReaderPin::ReadSample(IMediaSample* sample)
{
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    HRESULT hr = sample->GetTime(&start, &stop);
    if (FAILED(hr))
        return hr;
    BYTE* buffer = nullptr;
    hr = sample->GetPointer(&buffer);
    if (FAILED(hr))
        return hr;
    // In IAsyncReader the sample times carry byte positions multiplied by 10000000. A start of
    // 20480000000 and a stop of 40960000000 mean 2048 bytes from position 2048, limited to the
    // size of the buffer.
    const LONGLONG position = start / kSecond;
    const LONG length = static_cast<LONG>(std::min<LONGLONG>((stop - start) / kSecond, sample->GetSize()));
    hr = SyncRead(position, length, buffer);
    if (FAILED(hr))
        return hr;
    CAutoLock lock(m_csReader);
    // SyncRead doesn't return a byte count, so it is worked out again from the file length: 512
    // bytes wanted at position 900 of a 1000-byte file give 100. At the end of the file hr is
    // S_FALSE, which is passed on.
    const LONG read = static_cast<LONG>(std::max<LONGLONG>(0, std::min<LONGLONG>(length, m_llLength - position)));
    sample->SetActualDataLength(read);
    return hr;
}

STDMETHODIMP CFileReaderPin::SyncReadAligned(IMediaSample* sample)
{
    return sample ? ReadSample(sample) : E_POINTER;
}

STDMETHODIMP CFileReaderPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer)
{
    if (!buffer)
        return E_POINTER;
    CAutoLock lock(m_csReader);
    if (!m_hFile)
        return E_UNEXPECTED;
    // The request is cut to what the file still holds. At or past the end this is 0, so nothing is
    // read and a request for some bytes gets S_FALSE.
    const LONG wanted = static_cast<LONG>(std::max<LONGLONG>(0, std::min<LONGLONG>(length, m_llLength - position)));
    // The position goes along with the read, so no call depends on where an earlier one left the
    // file pointer.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD read = 0;
    if (wanted > 0 && !ReadFile(m_hFile.Get(), buffer, static_cast<DWORD>(wanted), &read, &at))
        return HRESULT_FROM_WIN32(GetLastError());
    return static_cast<LONG>(read) == length ? S_OK : S_FALSE;
}

STDMETHODIMP CFileReaderPin::Length(LONGLONG* total, LONGLONG* available)
{
    if (!total || !available)
        return E_POINTER;
    CAutoLock lock(m_csReader);
    *total = m_llLength;
    *available = m_llLength;
    return S_OK;
}

STDMETHODIMP CFileReaderPin::BeginFlush()
{
    CAutoLock lock(m_csReader);
    m_bFlushing = true;
    // Wakes the threads blocked in WaitForNext. The event stays set during the flush, so later
    // calls return at once too.
    SetEvent(m_hRequest.Get());
    return S_OK;
}

STDMETHODIMP CFileReaderPin::EndFlush()
{
    CAutoLock lock(m_csReader);
    m_bFlushing = false;
    // Requests that nobody collected during the flush stay queued and are read normally
    // afterwards.
    if (m_qRequests.empty())
        ResetEvent(m_hRequest.Get());
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CStandInCdSource

CStandInCdSource::CStandInCdSource(const CLSID& clsid, const CLSID& reportedClsid, long tracks, long chapters)
    : CBaseFilter(L"Audio CD source stand-in", nullptr, clsid),
      CDiscFaces(*this, tracks, chapters),
      m_lTrackChapters(chapters),
      m_reportedClsid(reportedClsid),
      m_pin(this)
{
    // Taken back in the destructor, so the module's count includes this filter for as long as it
    // exists.
    ++g_liveObjects;
}

CStandInCdSource::~CStandInCdSource()
{
    --g_liveObjects;
}

HRESULT STDMETHODCALLTYPE CStandInCdSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IFileSourceFilter))
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (QueryDiscInterface(riid, ppv))
        return S_OK;
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Reports a class id of its own, which may differ from the one given to CBaseFilter.
STDMETHODIMP CStandInCdSource::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_reportedClsid;
    return S_OK;
}

// A disc with track chapters answers for title 0 only, with chapters from 0 and whole seconds:
// chapter 3 gives 30000000, where the base would give a tenth of that. Without chapters the base
// records the call and answers E_NOTIMPL, so either way it is logged once.
STDMETHODIMP CStandInCdSource::GetChapterLength(long title, long chapter, long reserved, LONGLONG* length)
{
    if (m_lTrackChapters == 0)
        return CDiscFaces::GetChapterLength(title, chapter, reserved, length);
    Record("IFennorDiscSource", 16, "GetChapterLength",
           {Arg(title), Arg(chapter), Arg(reserved), Arg(static_cast<const void*>(length))});
    if (!length || reserved != 0 || title != 0 || chapter < 0 || chapter >= m_lTrackChapters)
        return E_INVALIDARG;
    *length = static_cast<LONGLONG>(chapter) * kSecond;
    return S_OK;
}

// The output pin appears only after a successful Load. GetPin tests the same condition, so count
// and pins agree.
int CStandInCdSource::GetPinCount()
{
    return m_wsFile.empty() ? 0 : 1;
}

CBasePin* CStandInCdSource::GetPin(int index)
{
    return index == 0 && !m_wsFile.empty() ? &m_pin : nullptr;
}

STDMETHODIMP CStandInCdSource::Load(LPCOLESTR file, const AM_MEDIA_TYPE* type)
{
    Record("IFileSourceFilter", 3, "Load", {Arg(file), Arg(type)});
    if (!file)
        return E_POINTER;
    // One filter loads one file; a second Load is refused while the first stays in use. After a
    // failed open the name is still empty, so another try is allowed.
    if (!m_wsFile.empty())
        return E_UNEXPECTED;
    HRESULT hr = m_pin.Open(file);
    if (FAILED(hr))
        return hr;
    // Storing the name is what makes the pin visible, so it waits until the pin has its file.
    m_wsFile = file;
    return S_OK;
}

STDMETHODIMP CStandInCdSource::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type)
{
    return CurrentFile(m_wsFile, file, type);
}

}  // namespace standin
