/*
 * Receives media samples on the pins of DirectShow sink filters and writes them to a file, as raw
 * bytes or as AVI or WAVE, while recording calls and totals for a test to check. Pause from the
 * stopped state resets the counters and calls StartFile, OnReceive hands each accepted sample to
 * WriteSample, and Stop calls FinishFile, closes the file and records what each connected input
 * received. The AVI and audio writers extend these steps with their own headers. m_csWrite guards
 * the file, the name and the counters, which streaming threads and callers share. Certain words in
 * the file name make a run fail on purpose.
 */
#include "tests/support/standins/StandInMuxers.h"

#include <control.h>
#include <dvdmedia.h>
#include <evcode.h>
#include <uuids.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "tests/support/standins/MediaTypeText.h"

using Microsoft::WRL::ComPtr;

namespace standin {

namespace {

// Interface name under which the sink's calls are recorded. The number recorded beside it is the
// method's vtable slot, so SetFileName, the first method after the three of IUnknown, is 3.
const char kSinkFace[] = "IFileSinkFilter2";

// Names count from zero: a count of 2 gives "Input 0" and "Input 1", and a count of 0 gives no
// pins.
std::vector<std::wstring> InputNames(int count)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(L"Input " + std::to_wstring(i));
    return names;
}

// The result points into the type's own format block, so the type must outlive it. Null means the
// format is neither kind of video header, or its block is too short to hold one.
const BITMAPINFOHEADER* Bitmap(const CMediaType& type)
{
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    return nullptr;
}

// Frame duration in 100 ns units. A type that gives none, or a zero or negative one, counts as
// 400000, which is 40 ms or 25 frames a second, so callers can use the result as a time scale
// without testing for zero.
REFERENCE_TIME FrameTime(const CMediaType& type)
{
    REFERENCE_TIME time = 0;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        time = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    else if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        time = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
    return time > 0 ? time : 400000;
}

// Like Bitmap, this points into the type's format block. 16 bytes are enough because a PCM format
// may end before cbSize; callers must therefore not read cbSize through the result, and use
// WaveBytes when they need it.
const WAVEFORMATEX* Wave(const CMediaType& type)
{
    if (IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) && type.cbFormat >= 16)
        return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    return nullptr;
}

// The WAVEFORMATEX of a type as a file stores it: with its cbSize and the bytes it counts.
std::vector<uint8_t> WaveBytes(const CMediaType& type)
{
    std::vector<uint8_t> bytes(type.pbFormat, type.pbFormat + type.cbFormat);
    // A 16-byte PCM block grows to the 18 bytes of WAVEFORMATEX, and the zero fill makes its
    // cbSize 0. Longer blocks are kept whole with their extra bytes.
    if (bytes.size() < sizeof(WAVEFORMATEX))
        bytes.resize(sizeof(WAVEFORMATEX), 0);
    return bytes;
}

// Thread body for StopGraphFromAnotherThread. It owns the IMediaControl reference passed as the
// argument, and the module reference taken before the thread was created.
DWORD WINAPI StopGraph(void* argument)
{
    auto* control = static_cast<IMediaControl*>(argument);
    control->Stop();
    // The reference goes before the module does, since the call below does not return.
    control->Release();
    // The thread holds the module it runs in, so that nothing unloads it under the thread.
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT only looks the handle up, so the one reference taken by the creator is
    // the one given back. FreeLibraryAndExitThread does both in one call; after a plain
    // FreeLibrary the code to return to could already be unmapped.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&StopGraph), &module))
        FreeLibraryAndExitThread(module, 0);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CStandInFileSink

CStandInFileSink::CStandInFileSink(const wchar_t* name, const CLSID& clsid, const std::vector<std::wstring>& inputs)
    : CStandInFilter(name, clsid, inputs, {}),
      m_vLastStop(inputs.size(), 0),
      m_vSamples(inputs.size(), 0),
      m_vBytes(inputs.size(), 0)
{
}

// IFileSinkFilter2 derives from IFileSinkFilter, so one pointer answers both. Other interfaces are
// left to the base filter.
HRESULT STDMETHODCALLTYPE CStandInFileSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IFileSinkFilter2) || IsEqualIID(riid, IID_IFileSinkFilter))
        return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    return CStandInFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CStandInFileSink::SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    // Recorded before the null check, so a call that fails shows up in the record too.
    Record(kSinkFace, 3, "SetFileName", {Arg(fileName)});
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_csWrite);
    m_wsFileName = fileName;
    // Every new name clears the failure chosen by the last one. The marker needs a dot on both
    // sides, is case-sensitive and is looked for in the whole path: "out.stall.avi" selects Stall,
    // "stall.avi" none. With several markers the first test below that matches wins.
    m_eFailure = Failure::None;
    if (m_wsFileName.find(L".errorabort.") != std::wstring::npos)
        m_eFailure = Failure::ErrorAbort;
    else if (m_wsFileName.find(L".stopgraph.") != std::wstring::npos)
        m_eFailure = Failure::StopGraph;
    else if (m_wsFileName.find(L".errorthencomplete.") != std::wstring::npos)
        m_eFailure = Failure::ErrorThenComplete;
    else if (m_wsFileName.find(L".stall.") != std::wstring::npos)
        m_eFailure = Failure::Stall;
    return S_OK;
}

// The caller gets its own copy of the name and frees it with CoTaskMemFree. Before a name is set
// the call fails with E_FAIL and a null name.
STDMETHODIMP CStandInFileSink::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type)
{
    if (!fileName)
        return E_POINTER;
    *fileName = nullptr;
    // SetFileName keeps no media type, so the caller gets an empty one rather than stale memory.
    if (type)
        std::memset(type, 0, sizeof(*type));
    CAutoLock lock(m_csWrite);
    if (m_wsFileName.empty())
        return E_FAIL;
    // Room for the terminating null as well: "a.avi" has 5 characters and takes 6 * 2 = 12 bytes.
    const size_t bytes = (m_wsFileName.size() + 1) * sizeof(wchar_t);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    std::memcpy(*fileName, m_wsFileName.c_str(), bytes);
    return S_OK;
}

// The flags are kept for GetMode alone; StartFile creates the file the same way whatever they are.
STDMETHODIMP CStandInFileSink::SetMode(DWORD flags)
{
    Record(kSinkFace, 5, "SetMode", {Arg(static_cast<unsigned long>(flags))});
    m_dwMode = flags;
    return S_OK;
}

STDMETHODIMP CStandInFileSink::GetMode(DWORD* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = m_dwMode;
    return S_OK;
}

STDMETHODIMP CStandInFileSink::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    CAutoLock lock(m_csWrite);
    *current = WrittenPosition();
    return S_OK;
}

// Call with m_csWrite held, as GetCurrentPosition does. Example: input 0 has reached 2000000 and
// still delivers, input 1 ended at 5000000, so the result is 2000000; once input 0 ends too it is
// 5000000. A connected input that has delivered nothing holds the result at 0.
LONGLONG CStandInFileSink::WrittenPosition()
{
    // What every input that still delivers has reached; once all ended, the last end time.
    LONGLONG lowest = -1;
    LONGLONG highest = 0;
    for (int i = 0; i < InputCount(); ++i) {
        if (!Input(i).IsConnected())
            continue;
        highest = std::max(highest, m_vLastStop[static_cast<size_t>(i)]);
        // A negative lowest means that no delivering input has been seen yet; 0 cannot serve for
        // that, as it is a real position.
        if (!Input(i).HasReceivedEndOfStream() && (lowest < 0 || m_vLastStop[static_cast<size_t>(i)] < lowest))
            lowest = m_vLastStop[static_cast<size_t>(i)];
    }
    return lowest >= 0 ? lowest : highest;
}

// An unconnected input gives an empty type, which is not valid; StartFile of the AVI writer skips
// inputs by that test. The result is a copy, so pointers into its format last only as long as the
// caller keeps it.
CMediaType CStandInFileSink::InputType(int input)
{
    return Input(input).IsConnected() ? Input(input).CurrentMediaType() : CMediaType();
}

// The plain sink takes every valid type except a byte stream; the AVI and audio writers narrow
// this down to formats they can describe in a header.
HRESULT CStandInFileSink::CheckInputType(int, const CMediaType& type)
{
    return type.IsValid() && !IsEqualGUID(type.majortype, MEDIATYPE_Stream) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CStandInFileSink::Pause()
{
    // Only the step out of the stopped state begins a new file. Pausing a running graph must keep
    // the file and its counts, so it goes straight to the base class.
    if (IsStopped()) {
        CAutoLock lock(m_csWrite);
        std::fill(m_vLastStop.begin(), m_vLastStop.end(), 0);
        std::fill(m_vSamples.begin(), m_vSamples.end(), 0);
        std::fill(m_vBytes.begin(), m_vBytes.end(), 0);
        m_nReceived = 0;
        m_bFailed = false;
        // The file is opened before the base class changes state, so when it cannot be created
        // Pause fails and the filter stays stopped.
        const HRESULT hr = StartFile();
        if (FAILED(hr))
            return hr;
        // From here OnReceive accepts samples and Stop has a file to finish.
        m_bRunning = true;
    }
    return CStandInFilter::Pause();
}

STDMETHODIMP CStandInFileSink::Stop()
{
    // Called before m_csWrite is taken, because a streaming thread may hold or want that lock in
    // OnReceive and must be able to leave.
    const HRESULT hr = CStandInFilter::Stop();
    CAutoLock lock(m_csWrite);
    // A second Stop, or one without a started run, neither finishes the file again nor records
    // totals twice.
    if (m_bRunning) {
        m_bRunning = false;
        FinishFile();
        m_file.Close();
        for (int i = 0; i < InputCount(); ++i) {
            if (!Input(i).IsConnected())
                continue;
            const CMediaType type = InputType(i);
            // One entry per connected input with its type, sample count and byte count. Samples
            // refused by OnReceive are not in the counts.
            Record("Sink", 0, "Received",
                   {Arg(i), Arg(&type), Arg(m_vSamples[static_cast<size_t>(i)]), Arg(m_vBytes[static_cast<size_t>(i)])});
        }
    }
    return hr;
}

HRESULT CStandInFileSink::StartFile()
{
    // Without a name the run goes on with no file, so the derived writers test IsOpen before they
    // write a header or finish one.
    return m_wsFileName.empty() ? S_OK : m_file.Create(m_wsFileName);
}

void CStandInFileSink::WriteSample(int, const BYTE* data, long length)
{
    m_file.Write(data, static_cast<size_t>(length));
}

void CStandInFileSink::FinishFile()
{
}

// Runs on streaming threads; the lock keeps samples of different inputs from mixing in the file.
// S_FALSE is DirectShow's answer for no more samples wanted, while S_OK asks for the next.
HRESULT CStandInFileSink::OnReceive(int input, IMediaSample* sample)
{
    CAutoLock lock(m_csWrite);
    if (!m_bRunning || m_bFailed)
        return S_FALSE;
    // The count runs over all inputs together and moves only when a failure is selected. Four
    // samples are written normally and the fifth triggers it; later samples take the count past 5,
    // so it triggers once in a run.
    if (m_eFailure != Failure::None && ++m_nReceived == 5) {
        if (m_eFailure == Failure::ErrorAbort || m_eFailure == Failure::ErrorThenComplete)
            NotifyEvent(EC_ERRORABORT, HRESULT_FROM_WIN32(ERROR_DISK_FULL), 0);
        if (m_eFailure == Failure::StopGraph)
            StopGraphFromAnotherThread();
        // ErrorThenComplete only sends the event, then writes this sample and the rest. The other
        // failures refuse everything from here on, and Stall does so without any event.
        if (m_eFailure != Failure::ErrorThenComplete) {
            m_bFailed = true;
            return S_FALSE;
        }
    }
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)))
        return E_FAIL;
    const long length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // Samples without times leave the position alone, and the maximum keeps it from moving back
    // when stop times arrive out of order.
    if (SUCCEEDED(sample->GetTime(&start, &stop)))
        m_vLastStop[static_cast<size_t>(input)] = std::max(m_vLastStop[static_cast<size_t>(input)], stop);
    ++m_vSamples[static_cast<size_t>(input)];
    m_vBytes[static_cast<size_t>(input)] += length;
    WriteSample(input, data, length);
    return S_OK;
}

// Sample times start afresh in a new segment. Without the reset the maximum in OnReceive would
// hold the old position until the new times passed it.
void CStandInFileSink::OnNewSegment(int input)
{
    CAutoLock lock(m_csWrite);
    m_vLastStop[static_cast<size_t>(input)] = 0;
}

// False after ErrorAbort, StopGraph or Stall has struck, true after ErrorThenComplete, which
// leaves m_bFailed unset.
bool CStandInFileSink::MayComplete() const
{
    return !m_bFailed;
}

void CStandInFileSink::StopGraphFromAnotherThread()
{
    // The graph's Stop waits for the streaming thread that is in here.
    IFilterGraph* graph = GetFilterGraph();
    IMediaControl* control = nullptr;
    // The query adds a reference, which passes to the thread; if no thread starts, it is released
    // at the end of this method.
    if (!graph || FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))))
        return;
    HMODULE module = nullptr;
    // Taken without UNCHANGED_REFCOUNT, so it adds a module reference. This has to happen before
    // the thread exists, or the module could be unloaded before the thread first runs.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&StopGraph), &module);
    HANDLE thread = CreateThread(nullptr, 0, &StopGraph, control, 0, nullptr);
    if (thread) {
        // Closing the handle does not end the thread. Nobody waits for it, since it waits for the
        // caller in turn.
        CloseHandle(thread);
        return;
    }
    control->Release();
    if (module)
        FreeLibrary(module);
}

// ---------------------------------------------------------------------------------------------
// CStandInAviWriter

CStandInAviWriter::CStandInAviWriter(const CLSID& clsid)
    : CStandInFileSink(L"AVI writer stand-in", clsid, InputNames(4))
{
}

HRESULT STDMETHODCALLTYPE CStandInAviWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, __uuidof(IFennorMuxerSizeLimit)))
        return GetInterface(static_cast<IFennorMuxerSizeLimit*>(this), ppv);
    return CStandInFileSink::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CStandInAviWriter::SetMaxFileSize(LONGLONG bytes)
{
    // The limit is recorded but not applied to the file.
    Record("IFennorMuxerSizeLimit", 3, "SetMaxFileSize", {Arg(static_cast<long long>(bytes))});
    return S_OK;
}

// Takes video and audio only when Bitmap or Wave can read the format. HeaderList and StartFile
// rely on this and use the pointers from those two without a null check.
HRESULT CStandInAviWriter::CheckInputType(int, const CMediaType& type)
{
    if (IsEqualGUID(type.majortype, MEDIATYPE_Video))
        return Bitmap(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    if (IsEqualGUID(type.majortype, MEDIATYPE_Audio))
        return Wave(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

// Builds the hdrl list from the current state of m_vStreams. It is written twice, with zero counts
// at the start and with the real ones at the end, over the same place, so its size must depend on
// the streams and their formats alone and never on the counts.
std::vector<uint8_t> CStandInAviWriter::HeaderList() const
{
    mediafiles::detail::Writer out;
    const Stream* video = nullptr;
    uint32_t largest = 0;
    for (const Stream& stream : m_vStreams) {
        largest = std::max(largest, stream.largest);
        // The main header has room for one picture size and frame rate, so the first video stream
        // supplies them; with audio alone these fields are 0.
        if (stream.video && !video)
            video = &stream;
    }
    const BITMAPINFOHEADER* frame = video ? Bitmap(video->type) : nullptr;
    const size_t hdrl = out.Begin("LIST", "hdrl");
    const size_t avih = out.Begin("avih");
    // AVI wants microseconds here: 400000 units of 100 ns become 40000.
    out.U32(video ? static_cast<uint32_t>(FrameTime(video->type) / 10) : 0);
    out.U32(0);
    out.U32(0);
    out.U32(0x10);  // AVIF_HASINDEX
    out.U32(video ? video->chunks : 0);
    out.U32(0);
    out.U32(static_cast<uint32_t>(m_vStreams.size()));
    out.U32(largest);
    out.U32(frame ? static_cast<uint32_t>(frame->biWidth) : 0);
    // A top-down bitmap has a negative height, but the header fields take the plain size. The sign
    // survives in the bitmap header stored in strf.
    out.U32(frame ? static_cast<uint32_t>(std::abs(frame->biHeight)) : 0);
    for (int i = 0; i < 4; ++i)
        out.U32(0);
    out.End(avih);
    for (const Stream& stream : m_vStreams) {
        const size_t strl = out.Begin("LIST", "strl");
        const size_t strh = out.Begin("strh");
        if (stream.video) {
            const BITMAPINFOHEADER* bitmap = Bitmap(stream.type);
            out.FourCC("vids");
            // The handler field carries a readable code for uncompressed RGB, whose biCompression
            // is just 0; other formats use their own FourCC.
            if (bitmap->biCompression == BI_RGB)
                out.FourCC("DIB ");
            else
                out.U32(bitmap->biCompression);
            out.U32(0);
            out.U16(0);
            out.U16(0);
            out.U32(0);
            // Scale and rate: 10000000 / 400000 gives 25 frames a second, with no rounding of the
            // frame time.
            out.U32(static_cast<uint32_t>(FrameTime(stream.type)));
            out.U32(10000000);
            out.U32(0);
            out.U32(stream.chunks);
            out.U32(stream.largest);
            out.U32(0xFFFFFFFFu);
            out.U32(0);
            out.U16(0);
            out.U16(0);
            out.U16(static_cast<uint16_t>(bitmap->biWidth));
            out.U16(static_cast<uint16_t>(std::abs(bitmap->biHeight)));
            out.End(strh);
            const size_t strf = out.Begin("strf");
            BITMAPINFOHEADER header = *bitmap;
            // Only the fixed header is written, so biSize is set to that length in the copy.
            header.biSize = sizeof(BITMAPINFOHEADER);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
            out.Bytes(std::vector<uint8_t>(bytes, bytes + sizeof(header)));
            out.End(strf);
        } else {
            const WAVEFORMATEX* wave = Wave(stream.type);
            out.FourCC("auds");
            out.U32(0);
            out.U32(0);
            out.U16(0);
            out.U16(0);
            out.U32(0);
            // For audio one unit is a block: with nBlockAlign 4 and 176400 bytes a second, rate
            // over scale is 44100 blocks a second. The length below counts blocks too, and is 0
            // when nBlockAlign is 0, which avoids a division by zero.
            out.U32(wave->nBlockAlign);
            out.U32(wave->nAvgBytesPerSec);
            out.U32(0);
            out.U32(wave->nBlockAlign ? stream.bytes / wave->nBlockAlign : 0);
            out.U32(stream.largest);
            out.U32(0xFFFFFFFFu);
            out.U32(wave->nBlockAlign);
            for (int i = 0; i < 4; ++i)
                out.U16(0);
            out.End(strh);
            const size_t strf = out.Begin("strf");
            out.Bytes(WaveBytes(stream.type));
            out.End(strf);
        }
        out.End(strl);
    }
    out.End(hdrl);
    return std::move(out.Data());
}

HRESULT CStandInAviWriter::StartFile()
{
    // The tables of an earlier run must go, or its streams and index entries would appear in the
    // new file.
    m_vStreams.clear();
    m_vIndex.clear();
    for (int i = 0; i < InputCount(); ++i) {
        const CMediaType type = InputType(i);
        if (!type.IsValid())
            continue;
        Stream stream;
        stream.input = i;
        stream.video = IsEqualGUID(type.majortype, MEDIATYPE_Video) != 0;
        stream.type = type;
        const BITMAPINFOHEADER* bitmap = stream.video ? Bitmap(type) : nullptr;
        // The number is the stream's place in m_vStreams, not the pin's: if input 0 is unconnected
        // and input 1 brings audio, its chunks are "00wb". Video chunks end in "db" for
        // uncompressed RGB and "dc" otherwise.
        std::snprintf(stream.chunkId, sizeof(stream.chunkId), "%02u%s", static_cast<unsigned>(m_vStreams.size()),
                      !stream.video ? "wb" : (bitmap->biCompression == BI_RGB ? "db" : "dc"));
        m_vStreams.push_back(stream);
    }
    const HRESULT hr = CStandInFileSink::StartFile();
    if (FAILED(hr) || !m_file.IsOpen())
        return hr;
    m_riffAt = m_file.Begin("RIFF", "AVI ");
    // FinishFile writes the header again at this place.
    m_headerAt = m_file.Position();
    m_file.Write(HeaderList());
    m_moviAt = m_file.Begin("LIST", "movi");
    return m_file.Failure();
}

void CStandInAviWriter::WriteSample(int input, const BYTE* data, long length)
{
    for (Stream& stream : m_vStreams) {
        if (stream.input != input)
            continue;
        // The entry is made before Begin, while the position is still that of the chunk's start;
        // the index stores it relative to the movi list.
        m_vIndex.push_back(mediafiles::detail::AviIndexOf(stream.chunkId, m_file.Position() - (m_moviAt + 4),
                                                          static_cast<uint32_t>(length)));
        const uint32_t chunk = m_file.Begin(stream.chunkId);
        m_file.Write(data, static_cast<size_t>(length));
        m_file.End(chunk);
        ++stream.chunks;
        stream.bytes += static_cast<uint32_t>(length);
        // The largest chunk becomes the suggested buffer size in the final header.
        stream.largest = std::max(stream.largest, static_cast<uint32_t>(length));
        return;
    }
}

void CStandInAviWriter::FinishFile()
{
    if (!m_file.IsOpen())
        return;
    // The order matters: the movi list is closed first so that the index follows it, and the RIFF
    // chunk is closed after the index so that it includes it.
    m_file.End(m_moviAt);
    mediafiles::detail::Writer index;
    mediafiles::detail::AviIndex(index, m_vIndex);
    m_file.Write(index.Data());
    m_file.End(m_riffAt);
    // The header again, with the counts.
    m_file.WriteAt(m_headerAt, HeaderList());
}

// ---------------------------------------------------------------------------------------------
// CStandInAudioWriter

CStandInAudioWriter::CStandInAudioWriter(const CLSID& clsid)
    : CStandInFileSink(L"Audio writer stand-in", clsid, {L"Input"})
{
}

HRESULT STDMETHODCALLTYPE CStandInAudioWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, __uuidof(IFennorAudioWriterSetup)))
        return GetInterface(static_cast<IFennorAudioWriterSetup*>(this), ppv);
    if (IsEqualIID(riid, __uuidof(IFennorAudioWriterWmaSetup)))
        return GetInterface(static_cast<IFennorAudioWriterWmaSetup*>(this), ppv);
    if (IsEqualIID(riid, __uuidof(IFennorAudioWriterTags)))
        return GetInterface(static_cast<IFennorAudioWriterTags*>(this), ppv);
    return CStandInFileSink::NonDelegatingQueryInterface(riid, ppv);
}

// Takes effect at the next start, since StartFile is where the format is read.
STDMETHODIMP CStandInAudioWriter::SetFormat(GUID format)
{
    Record("IFennorAudioWriterSetup", 3, "SetFormat", {GuidText(format)});
    CAutoLock lock(m_csWrite);
    m_guidFormat = format;
    return S_OK;
}

STDMETHODIMP CStandInAudioWriter::GetFormat(GUID* format)
{
    Record("IFennorAudioWriterSetup", 4, "GetFormat", {Arg(static_cast<const void*>(format))});
    if (!format)
        return E_POINTER;
    CAutoLock lock(m_csWrite);
    *format = m_guidFormat;
    return S_OK;
}

STDMETHODIMP CStandInAudioWriter::Reserved5()
{
    return RecordReserved("IFennorAudioWriterSetup", 5);
}

// The size is the current file position, so headers count as well. It fails again after Stop,
// which closes the file.
STDMETHODIMP CStandInAudioWriter::GetOutputSize(LONGLONG* bytes)
{
    if (!bytes)
        return E_POINTER;
    CAutoLock lock(m_csWrite);
    *bytes = 0;
    // Bytes of the file being written; none is before a run.
    if (!m_file.IsOpen())
        return E_UNEXPECTED;
    *bytes = m_file.Position();
    return S_OK;
}

STDMETHODIMP CStandInAudioWriter::Reserved3()
{
    return RecordReserved("IFennorAudioWriterWmaSetup", 3);
}

STDMETHODIMP CStandInAudioWriter::SetWmaFormat(DWORD* samplesPerSecond, DWORD* channels, DWORD* bitsPerSample,
                                               DWORD* formatTag, DWORD* bitRate1, DWORD* bitRate2, DWORD* bitRate3,
                                               DWORD* value8, DWORD* value9, void* reserved)
{
    DWORD* const values[] = {samplesPerSecond, channels, bitsPerSample, formatTag, bitRate1,
                             bitRate2,         bitRate3, value8,        value9};
    // The nine values are read through their pointers for the record, so a null among them fails
    // the call before anything is recorded. The last argument is recorded as a bare pointer and
    // may be null.
    for (DWORD* value : values) {
        if (!value)
            return E_POINTER;
    }
    Record("IFennorAudioWriterWmaSetup", 4, "SetWmaFormat",
           {Arg(*samplesPerSecond), Arg(*channels), Arg(*bitsPerSample), Arg(*formatTag), Arg(*bitRate1),
            Arg(*bitRate2), Arg(*bitRate3), Arg(*value8), Arg(*value9), Arg(reserved)});
    return S_OK;
}

STDMETHODIMP CStandInAudioWriter::AddTag(const char* key, const char* value)
{
    Record("IFennorAudioWriterTags", 3, "AddTag", {Arg(key), Arg(value)});
    return key && value ? S_OK : E_POINTER;
}

HRESULT CStandInAudioWriter::CheckInputType(int, const CMediaType& type)
{
    return IsEqualGUID(type.majortype, MEDIATYPE_Audio) && Wave(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CStandInAudioWriter::StartFile()
{
    const HRESULT hr = CStandInFileSink::StartFile();
    if (FAILED(hr) || !m_file.IsOpen())
        return hr;
    const CMediaType type = InputType(0);
    const WAVEFORMATEX* wave = Wave(type);
    // Only the WAVE format with a PCM or extensible input gets RIFF headers; with any other choice
    // the samples go into the file bare. The wave pointer refers to the local type, which must
    // stay alive until the header is written.
    m_bWave = IsEqualGUID(m_guidFormat, ZUVO_AUDIOWRITER_FORMAT_WAVE) && wave &&
              (wave->wFormatTag == WAVE_FORMAT_PCM || wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE);
    if (!m_bWave)
        return S_OK;
    m_riffAt = m_file.Begin("RIFF", "WAVE");
    const uint32_t fmt = m_file.Begin("fmt ");
    if (wave->wFormatTag == WAVE_FORMAT_PCM)
        m_file.Write(wave, 16);
    else
        m_file.Write(WaveBytes(type));
    m_file.End(fmt);
    m_dataAt = m_file.Begin("data");
    return m_file.Failure();
}

void CStandInAudioWriter::FinishFile()
{
    // Both tests are needed: StartFile returns before it sets m_bWave when no file is open, so the
    // flag can still be that of an earlier run.
    if (!m_bWave || !m_file.IsOpen())
        return;
    // The inner chunk is closed before the RIFF chunk that contains it.
    m_file.End(m_dataAt);
    m_file.End(m_riffAt);
}

// ---------------------------------------------------------------------------------------------
// CStandInFlvMuxer, CStandInFlacSink

CStandInFlvMuxer::CStandInFlvMuxer(const CLSID& clsid)
    : CStandInFileSink(L"FLV muxer stand-in", clsid, InputNames(2))
{
}

CStandInFlacSink::CStandInFlacSink(const CLSID& clsid) : CStandInFileSink(L"Test renderer stand-in", clsid, {L"In"})
{
}

// Reports samples instead of 100 ns units when the input is FLAC: at a rate of 44100, a position
// of 20000000 (2 s) gives 88200. Other or unconnected inputs keep the time in 100 ns units.
LONGLONG CStandInFlacSink::WrittenPosition()
{
    const LONGLONG position = CStandInFileSink::WrittenPosition();
    const CMediaType type = InputType(0);
    if (!IsEqualGUID(type.formattype, ZUVO_FORMAT_FLAC) || type.cbFormat < 12)
        return position;
    // The rate is the third DWORD of the format block, hence the check for at least 12 bytes
    // above.
    const DWORD rate = reinterpret_cast<const DWORD*>(type.pbFormat)[2];
    // Multiplying first, in 64 bits, keeps the fraction of a second that dividing first would
    // drop.
    return position * rate / 10000000;
}

}  // namespace standin
