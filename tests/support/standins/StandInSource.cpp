/*
 * Plays a described set of streams as a DirectShow source: SetMedia turns each stream into an
 * output pin, and each pin makes its own samples from a sample index. Active starts a thread per
 * connected pin, which runs StreamLoop from the start position to the stop position and then sends
 * end of stream. SampleTime maps an index to media time, and both the loop and FillSample rest on
 * it, so times and contents are repeatable. Seeks and Inactive end the thread and meet under the
 * seeking lock, while the thread itself sees only atomics and the positions it was handed at its
 * start.
 */
#include "tests/support/standins/StandInSource.h"

#include <uuids.h>
#include <amvideo.h>

#include <algorithm>
#include <cstring>

#include "tests/support/StandInModuleKit.h"
#include "tests/support/standins/PcmFrames.h"
#include "tests/support/standins/VideoFrames.h"
#include "tests/support/standins/MediaTypeText.h"
#include "tests/support/standins/StandInFilter.h"

namespace standin {

namespace {

const REFERENCE_TIME kAudioSampleTime = 400000;       // 40 ms of audio per sample
const REFERENCE_TIME kSubpictureSampleTime = 5000000;  // a sub-picture every half second

// Returns references to GUIDs that outlive the call, so callers may keep the reference. An unknown
// or empty name falls through to YUY2.
const GUID& NamedSubtype(const std::string& name)
{
    if (name == "YV12")
        return MEDIASUBTYPE_YV12;
    if (name == "RGB24")
        return MEDIASUBTYPE_RGB24;
    if (name == "RGB32")
        return MEDIASUBTYPE_RGB32;
    if (name == "RGB565")
        return MEDIASUBTYPE_RGB565;
    if (name == "MPG2")
        return kSubtypeMpeg2Video;
    return MEDIASUBTYPE_YUY2;
}

VideoTypeSpec VideoSpecOf(const StreamDescription& stream)
{
    // Frame time in 100-ns units, rounded to the nearest: 25 fps gives 400000 and 29.97 gives
    // 333667. A rate of 0.001 or less gives 0, which also keeps the division away from zero.
    const REFERENCE_TIME frame = stream.fps > 0.001 ? static_cast<REFERENCE_TIME>(10000000.0 / stream.fps + 0.5) : 0;
    const GUID& subtype = NamedSubtype(stream.subtype);
    VideoTypeSpec spec = SpecOf(PixelFormatOf(subtype), stream.width, stream.height, frame);
    // The described subtype is set over whatever SpecOf chose from the pixel format, and the two
    // subtypes below then also get their own bit count and compression.
    spec.subtype = subtype;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB565)) {
        spec.bitCount = 16;
        spec.compression = BI_BITFIELDS;
    } else if (IsEqualGUID(subtype, kSubtypeMpeg2Video)) {
        spec.bitCount = 12;
        spec.compression = MAKEFOURCC('M', 'P', 'G', '2');
    }
    spec.videoInfo2 = stream.videoInfo2;
    spec.aspectX = stream.aspectX;
    spec.aspectY = stream.aspectY;
    spec.interlaceFlags = stream.interlaceFlags;
    return spec;
}

PcmFormat PcmOf(const StreamDescription& stream)
{
    PcmFormat format;
    format.samplesPerSecond = stream.samplesPerSecond;
    format.channels = stream.channels;
    format.bitsPerSample = stream.bitsPerSample;
    format.formatTag = WAVE_FORMAT_PCM;
    return format;
}

}  // namespace

// The pin's constructor calls this once and keeps the result as the one type it offers. Any kind
// that is neither video nor audio gets the sub-picture type, which has no format block and a
// variable sample size.
CMediaType StreamMediaType(const StreamDescription& stream)
{
    switch (stream.kind) {
    case StreamKind::Video:
        return VideoType(VideoSpecOf(stream));
    case StreamKind::Audio:
        return PcmType(PcmOf(stream));
    case StreamKind::Subpicture:
    default: {
        CMediaType type;
        type.SetType(MEDIATYPE_Video);
        type.SetSubtype(kSubtypeDvdSubpicture);
        type.SetFormatType(FORMAT_None);
        type.SetVariableSize();
        return type;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// CStandInSourcePin

CStandInSourcePin::CStandInSourcePin(const std::wstring& name, CStandInSource* filter, const StreamDescription& stream)
    : CBaseOutputPin(name.c_str(), filter), m_pSource(filter), m_stream(stream), m_type(StreamMediaType(stream))
{
}

CStandInSourcePin::~CStandInSourcePin()
{
    // Destroying a std::thread that is still joinable ends the process, so the thread must be
    // joined even when it has already run to its end.
    StopStreaming();
}

HRESULT STDMETHODCALLTYPE CStandInSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // Both interfaces depend on the description: without seeking, or without a stream ID, the
    // request goes on to the base class.
    if (IsEqualIID(riid, IID_IMediaSeeking) && m_pSource->Media().seeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (IsEqualIID(riid, IID_IFennorStreamSelect) && m_stream.hasId)
        return GetInterface(static_cast<IFennorStreamSelect*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CStandInSourcePin::CheckMediaType(const CMediaType& type)
{
    if (m_type == type)
        return S_OK;
    // Besides its own type an audio pin may accept the same PCM with 16 bits per sample.
    // GetMediaType does not list that type, so the downstream side has to propose it.
    if (m_stream.kind == StreamKind::Audio && m_stream.pcm16OnRequest) {
        PcmFormat narrow = PcmOf(m_stream);
        narrow.bitsPerSample = 16;
        if (PcmType(narrow) == type)
            return S_OK;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

PcmFormat CStandInSourcePin::DeliveredPcm() const
{
    // After a 16-bit connection of a wider stream, buffer size and contents must follow the
    // connection's type and not the description.
    return IsConnected() ? PcmFormatOf(CurrentMediaType()) : PcmOf(m_stream);
}

HRESULT CStandInSourcePin::GetMediaType(int position, CMediaType* type)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = m_type;
    return S_OK;
}

long CStandInSourcePin::SampleBytes() const
{
    switch (m_stream.kind) {
    case StreamKind::Video: {
        const BITMAPINFOHEADER* header = BitmapHeaderOf(m_type);
        // A picture in a known pixel format needs its whole image size; other video, which
        // FillSample fills with a byte pattern, gets a fixed 4096 bytes.
        return header && PixelFormatOf(m_type.subtype) != PixelFormat::Other ? static_cast<long>(header->biSizeImage)
                                                                             : 4096;
    }
    case StreamKind::Audio: {
        const PcmFormat format = DeliveredPcm();
        // One frame more than the 40 ms hold, as room for rounding: at 44100 Hz that is 1764 + 1
        // frames, or 7060 bytes in 16-bit stereo.
        return static_cast<long>((format.samplesPerSecond * kAudioSampleTime / 10000000 + 1) * format.BlockAlign());
    }
    default:
        return 64;
    }
}

HRESULT CStandInSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    return SetBuffers(allocator, request, SampleBytes());
}

// Start time of a sample in stream time, counted from 0 whatever the seek position. The end of a
// sample is the start of the next index, so samples follow each other without gaps. The times must
// grow with the index, or the loops in StreamLoop would not end.
REFERENCE_TIME CStandInSourcePin::SampleTime(uint64_t index) const
{
    switch (m_stream.kind) {
    case StreamKind::Video: {
        const VideoTypeSpec spec = VideoSpecOf(m_stream);
        // Without a frame time the pictures are spaced 400000 units apart, as at 25 fps; a step of
        // 0 would keep StreamLoop at time 0 forever.
        return static_cast<REFERENCE_TIME>(index) * (spec.timePerFrame > 0 ? spec.timePerFrame : 400000);
    }
    case StreamKind::Audio: {
        // Whole sample frames per sample, so that the times add up exactly.
        const uint64_t framesPerSample = m_stream.samplesPerSecond * kAudioSampleTime / 10000000;
        return static_cast<REFERENCE_TIME>(index * framesPerSample * 10000000 / m_stream.samplesPerSecond);
    }
    default:
        return static_cast<REFERENCE_TIME>(index) * kSubpictureSampleTime;
    }
}

HRESULT CStandInSourcePin::FillSample(IMediaSample* sample, uint64_t index)
{
    BYTE* bytes = nullptr;
    HRESULT hr = sample->GetPointer(&bytes);
    if (FAILED(hr))
        return hr;
    long length = std::min(SampleBytes(), sample->GetSize());
    if (m_stream.kind == StreamKind::Audio) {
        const PcmFormat format = DeliveredPcm();
        // The sample's first and next frame numbers come from the same times the sample is stamped
        // with. The next of one index is the first of the following one, so the frame numbering
        // continues across samples and does not depend on where a seek began. At 44100 Hz index 2
        // starts at 800000, which is frame 3528.
        const uint64_t first = static_cast<uint64_t>(SampleTime(index)) * format.samplesPerSecond / 10000000;
        const uint64_t next = static_cast<uint64_t>(SampleTime(index + 1)) * format.samplesPerSecond / 10000000;
        const size_t frames = std::min<size_t>(static_cast<size_t>(next - first), length / format.BlockAlign());
        FillPcm(format, bytes, frames, first);
        length = static_cast<long>(frames * format.BlockAlign());
    } else if (m_stream.kind == StreamKind::Video && PixelFormatOf(m_type.subtype) != PixelFormat::Other) {
        // FillPicture is given no length, so the buffer must hold the whole picture;
        // DecideBufferSize asks for that through SampleBytes.
        FillPicture(PictureOf(m_type), bytes, static_cast<long>(index));
    } else {
        // The pattern is shifted by the index and wraps at 256, so neighbouring samples differ:
        // sample 3 begins with 3, 4, 5.
        for (long i = 0; i < length; ++i)
            bytes[i] = static_cast<BYTE>(i + index);
    }
    return sample->SetActualDataLength(length);
}

// Body of the streaming thread. It returns after end of stream, on a stop request, or when a
// buffer or a delivery is refused; only the first of these tells the downstream filter that the
// stream is over. It must not take the seeking lock, since the threads that join it hold that
// lock.
void CStandInSourcePin::StreamLoop(LONGLONG start, LONGLONG stop)
{
    DeliverNewSegment(start, stop, 1.0);
    // The first sample that ends after the start.
    uint64_t index = 0;
    // With 400000 per sample and a start of 1000000 this stops at index 2, whose sample runs from
    // 800000 to 1200000 and so covers the start.
    while (SampleTime(index + 1) <= start)
        ++index;
    bool first = true;
    while (!m_bStop.load()) {
        const REFERENCE_TIME sampleStart = SampleTime(index);
        if (sampleStart >= stop) {
            DeliverEndOfStream();
            return;
        }
        Microsoft::WRL::ComPtr<IMediaSample> sample;
        // Blocks until a buffer is free; it fails once the allocator is decommitted, and that ends
        // the thread.
        if (FAILED(GetDeliveryBuffer(sample.GetAddressOf(), nullptr, nullptr, 0)))
            return;
        // Sample times are relative to the segment start, so a first sample that began before it
        // gets a negative begin: 800000 - 1000000 = -200000. The end is cut at the stop position.
        REFERENCE_TIME begin = sampleStart - start;
        REFERENCE_TIME end = std::min<REFERENCE_TIME>(SampleTime(index + 1), stop) - start;
        sample->SetTime(&begin, &end);
        sample->SetSyncPoint(TRUE);
        sample->SetDiscontinuity(first ? TRUE : FALSE);
        // Deliver must return exactly S_OK: S_FALSE, by which a downstream filter says it wants no
        // more data, ends the thread too.
        if (FAILED(FillSample(sample.Get(), index)) || Deliver(sample.Get()) != S_OK)
            return;
        // Adding the start again turns the end back into stream time, so the reported position is
        // the end of the last sample delivered.
        m_llCurrent = end + start;
        first = false;
        ++index;
    }
}

void CStandInSourcePin::StartStreaming()
{
    // Both flags are set before the thread exists, so that it neither sees an old stop request nor
    // is taken for finished before it has begun. The previous thread must have been joined,
    // because assigning over a joinable std::thread ends the process.
    m_bStop = false;
    m_bStreaming = true;
    const LONGLONG start = m_llStart;
    // The positions are copied into the thread, so a later change of m_llStart or m_llStop reaches
    // it only through a restart.
    const LONGLONG stop = std::min<LONGLONG>(m_llStop, m_pSource->Duration());
    m_thread = std::thread([this, start, stop] {
        StreamLoop(start, stop);
        m_bStreaming = false;
    });
}

void CStandInSourcePin::StopStreaming()
{
    // A thread that has finished by itself stays joinable until it is joined here. The join waits
    // without limit, so a caller whose thread may be blocked downstream has to flush first.
    if (!m_thread.joinable())
        return;
    m_bStop = true;
    m_thread.join();
}

HRESULT CStandInSourcePin::Active()
{
    // The base class commits the allocator, which must happen before the thread asks for its first
    // buffer.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr) || !IsConnected())
        return hr;
    CAutoLock lock(m_csSeeking);
    // Each run begins at the start position last set, not where the previous run ended.
    m_llCurrent = m_llStart;
    StartStreaming();
    return S_OK;
}

HRESULT CStandInSourcePin::Inactive()
{
    m_bStop = true;
    // Decommitting wakes a thread waiting for a buffer; a flush wakes one still blocked in a
    // downstream filter that has not stopped yet.
    HRESULT hr = CBaseOutputPin::Inactive();
    CAutoLock lock(m_csSeeking);  // a seek restarts the thread under the same lock
    // Gives the thread about 200 ms (40 waits of 5 ms) to end by itself before the flush is used.
    for (int wait = 0; wait < 40 && m_bStreaming.load(); ++wait)
        Sleep(5);
    if (m_bStreaming.load() && IsConnected()) {
        // The thread is joined between the two flush calls, so it cannot deliver an old sample
        // after the flush has ended.
        DeliverBeginFlush();
        StopStreaming();
        DeliverEndFlush();
    }
    StopStreaming();
    return hr;
}

// IMediaSeeking

STDMETHODIMP CStandInSourcePin::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                    AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::CheckCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    DWORD own = 0;
    GetCapabilities(&own);
    // The caller's mask is reduced to what the pin can do: S_OK if nothing was lost, S_FALSE if
    // part is left, E_FAIL if nothing is.
    const DWORD asked = *capabilities;
    *capabilities &= own;
    return *capabilities == asked ? S_OK : (*capabilities ? S_FALSE : E_FAIL);
}

STDMETHODIMP CStandInSourcePin::IsFormatSupported(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

STDMETHODIMP CStandInSourcePin::QueryPreferredFormat(GUID* format)
{
    return GetTimeFormat(format);
}

STDMETHODIMP CStandInSourcePin::GetTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::IsUsingTimeFormat(const GUID* format)
{
    return IsFormatSupported(format);
}

STDMETHODIMP CStandInSourcePin::SetTimeFormat(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CStandInSourcePin::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = m_pSource->Duration();
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    // m_llStop keeps its largest value until a stop is set, so the duration caps what is reported.
    // The lock is needed because m_llStop is not atomic.
    CAutoLock lock(m_csSeeking);
    *stop = std::min<LONGLONG>(m_llStop, m_pSource->Duration());
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    *current = m_llCurrent.load();
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                  const GUID* sourceFormat)
{
    if (!target)
        return E_POINTER;
    // A null format stands for the current one, which is media time, so the conversion is a plain
    // copy.
    const bool media = (!targetFormat || IsEqualGUID(*targetFormat, TIME_FORMAT_MEDIA_TIME)) &&
                       (!sourceFormat || IsEqualGUID(*sourceFormat, TIME_FORMAT_MEDIA_TIME));
    if (!media)
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

// Works out both positions first, then ends a running thread, stores the positions and starts a
// new thread from them. The seeking lock is held throughout, so Active and Inactive cannot start
// or join the thread in between.
STDMETHODIMP CStandInSourcePin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    const DWORD currentHow = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentHow != AM_SEEKING_NoPositioning && !current) || (stopHow != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    CAutoLock lock(m_csSeeking);
    LONGLONG newStart = m_llStart;
    LONGLONG newStop = m_llStop;
    if (currentHow == AM_SEEKING_AbsolutePositioning)
        newStart = *current;
    else if (currentHow == AM_SEEKING_RelativePositioning)
        newStart = m_llCurrent.load() + *current;
    // A relative stop counts from the present stop, capped at the duration; an incremental one
    // counts from the new start before it is moved to a keyframe.
    if (stopHow == AM_SEEKING_AbsolutePositioning)
        newStop = *stop;
    else if (stopHow == AM_SEEKING_RelativePositioning || stopHow == AM_SEEKING_IncrementalPositioning)
        newStop = (stopHow == AM_SEEKING_RelativePositioning ? std::min<LONGLONG>(m_llStop, m_pSource->Duration()) : newStart) + *stop;
    // The start moves back to a multiple of the keyframe distance: with 0.5 s, 12000000 becomes
    // 10000000. An incremental stop of 5000000 still lands at 17000000.
    const LONGLONG keyframes = static_cast<LONGLONG>(m_pSource->Media().keyframes * 10000000.0);
    if (keyframes > 0)
        newStart -= newStart % keyframes;
    newStart = std::max<LONGLONG>(0, std::min<LONGLONG>(newStart, m_pSource->Duration()));
    // Recorded before the return-time flags overwrite the arguments, so the log shows the values
    // asked for.
    m_pSource->Record("IMediaSeeking", 14, "SetPositions",
                      {currentHow == AM_SEEKING_NoPositioning ? "none" : Arg(static_cast<long long>(*current)),
                       stopHow == AM_SEEKING_NoPositioning ? "none" : Arg(static_cast<long long>(*stop))});
    // A thread that has reached its end is still joinable, so a seek after end of stream plays
    // again. A change of the stop alone restarts nothing.
    const bool restart = currentHow != AM_SEEKING_NoPositioning && m_thread.joinable();
    if (restart) {
        // The flush frees a thread blocked downstream; without it the join could wait forever.
        DeliverBeginFlush();
        StopStreaming();
        DeliverEndFlush();
    }
    m_llStart = newStart;
    m_llStop = newStop;
    if (currentHow != AM_SEEKING_NoPositioning)
        m_llCurrent = newStart;
    if (currentFlags & AM_SEEKING_ReturnTime)
        *current = newStart;
    if ((stopFlags & AM_SEEKING_ReturnTime) && stop)
        *stop = newStop;
    if (restart)
        StartStreaming();
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current)
        *current = m_llCurrent.load();
    if (stop)
        GetStopPosition(stop);
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        *latest = m_pSource->Duration();
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::SetRate(double rate)
{
    // Only normal speed is accepted, matching the rate of 1.0 that StreamLoop announces with each
    // segment.
    return rate == 1.0 ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CStandInSourcePin::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::GetPreroll(LONGLONG* preroll)
{
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}

// IFennorStreamSelect

STDMETHODIMP CStandInSourcePin::Reserved3()
{
    m_pSource->Record("IFennorStreamSelect", 3, "Reserved3");
    return E_NOTIMPL;
}

STDMETHODIMP CStandInSourcePin::GetAudioStreamInfo(FennorAudioStreamRecord* record)
{
    // Recorded before the checks, so that failing calls appear in the log as well.
    m_pSource->Record("IFennorStreamSelect", 4, "GetAudioStreamInfo", {Arg(static_cast<const void*>(record))});
    if (!record)
        return E_POINTER;
    if (m_stream.kind != StreamKind::Audio)
        return E_FAIL;
    // Only the stream ID is written; the record's other fields stay as the caller left them.
    record->dwStreamId = m_stream.id;
    return S_OK;
}

STDMETHODIMP CStandInSourcePin::GetSubpictureStreamInfo(FennorSubpictureStreamRecord* record)
{
    m_pSource->Record("IFennorStreamSelect", 5, "GetSubpictureStreamInfo", {Arg(static_cast<const void*>(record))});
    if (!record)
        return E_POINTER;
    if (m_stream.kind != StreamKind::Subpicture)
        return E_FAIL;
    record->dwStreamId = m_stream.id;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CStandInSource

CStandInSource::CStandInSource(const wchar_t* name, const CLSID& clsid) : CBaseFilter(name, nullptr, clsid)
{
    ++g_liveObjects;
}

CStandInSource::~CStandInSource()
{
    // The pins go before the live count drops, because their destructors join threads that still
    // use this filter.
    m_vPins.clear();
    --g_liveObjects;
}

int CStandInSource::GetPinCount()
{
    return static_cast<int>(m_vPins.size());
}

CBasePin* CStandInSource::GetPin(int index)
{
    return index >= 0 && index < GetPinCount() ? m_vPins[static_cast<size_t>(index)].get() : nullptr;
}

HRESULT CStandInSource::SetMedia(const MediaDescription& media)
{
    CAutoLock lock(m_csFilter);
    // Replacing the pins destroys them, so it is refused while the filter runs or any pin is
    // connected; the old description then stays in place.
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    for (const auto& pin : m_vPins)
        if (pin->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
    m_vPins.clear();
    m_media = media;
    m_llDuration = static_cast<REFERENCE_TIME>(media.seconds * 10000000.0 + 0.5);
    // Pins are numbered per kind from 0, in the order of the description: a video and two audio
    // streams give "Video 0", "Audio 0" and "Audio 1".
    int video = 0, audio = 0, subpicture = 0;
    for (const StreamDescription& stream : media.streams) {
        std::wstring name;
        switch (stream.kind) {
        case StreamKind::Video:
            name = L"Video " + std::to_wstring(video++);
            break;
        case StreamKind::Audio:
            name = L"Audio " + std::to_wstring(audio++);
            break;
        default:
            name = L"Sub-picture " + std::to_wstring(subpicture++);
            break;
        }
        m_vPins.push_back(std::make_unique<CStandInSourcePin>(name, this, stream));
    }
    return S_OK;
}

HRESULT CStandInSource::ReadMedia(const wchar_t* path, const MediaDescription& fallback, MediaDescription* media)
{
    if (!path)
        return E_POINTER;
    const DWORD attributes = GetFileAttributesW(path);
    // Any failure to read the attributes is reported as a file not found.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *media = fallback;
    // From here on the call succeeds: a directory, or a file that cannot be opened, keeps the
    // fallback.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return S_OK;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return S_OK;
    // Only the first 4096 bytes are looked at, so a large media file is not read whole. A failed
    // read leaves an empty text.
    std::string text(4096, '\0');
    DWORD read = 0;
    if (!ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr))
        read = 0;
    CloseHandle(file);
    text.resize(read);
    MediaDescription::FromText(text, media);
    return S_OK;
}

}  // namespace standin
