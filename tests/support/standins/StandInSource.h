#pragma once
// The source side of the stand-in kit: a filter whose output pins deliver the streams of a media
// description (StandInMedia.h) on a thread of their own per pin, from the seek position to the
// stream's end, then end of stream. Each pin answers IMediaSeeking (unless the description says
// seeking=no) and, for a stream with an ID, IFennorStreamSelect, whose calls are recorded.
#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "baseclasses/Filter.h"
#include "baseclasses/MediaType.h"
#include "baseclasses/Pin.h"
#include "dshow/SiblingInterfaces.h"
#include "tests/support/standins/PcmFrames.h"
#include "tests/support/standins/StandInCallLog.h"
#include "tests/support/standins/StandInMedia.h"

namespace standin {

// The media type a described stream is offered with.
CMediaType StreamMediaType(const StreamDescription& stream);

class CStandInSource;

class CStandInSourcePin : public CBaseOutputPin, public IMediaSeeking, public IFennorStreamSelect {
public:
    CStandInSourcePin(const std::wstring& name, CStandInSource* filter, const StreamDescription& stream);
    ~CStandInSourcePin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IMediaSeeking, in media time only.
    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

    // IFennorStreamSelect: an audio pin describes itself through slot 4, a sub-picture pin
    // through slot 5; the other slot fails.
    STDMETHODIMP Reserved3() override;
    STDMETHODIMP GetAudioStreamInfo(FennorAudioStreamRecord* record) override;
    STDMETHODIMP GetSubpictureStreamInfo(FennorSubpictureStreamRecord* record) override;

    const StreamDescription& Stream() const { return m_stream; }

private:
    // The PCM format the pin delivers: the connection's, else the stream's own.
    PcmFormat DeliveredPcm() const;
    // The time one sample covers and its bytes.
    REFERENCE_TIME SampleTime(uint64_t index) const;
    long SampleBytes() const;
    HRESULT FillSample(IMediaSample* sample, uint64_t index);
    // Under the seeking lock: the thread streams from the positions of this moment.
    void StartStreaming();
    void StopStreaming();
    void StreamLoop(LONGLONG start, LONGLONG stop);

    CStandInSource* m_pSource;
    StreamDescription m_stream;
    CMediaType m_type;
    CCritSec m_csSeeking;  // positions, and starting and ending the thread; never taken by the thread
    LONGLONG m_llStart = 0;
    LONGLONG m_llStop = MAXLONGLONG;  // the stream's end while no stop was set
    std::atomic<LONGLONG> m_llCurrent{0};
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStreaming{false};
};

class CStandInSource : public CBaseFilter, public CRecorder {
public:
    CStandInSource(const wchar_t* name, const CLSID& clsid);
    ~CStandInSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int index) override;

    // Replaces the pins by those of the description (only while stopped and unconnected).
    HRESULT SetMedia(const MediaDescription& media);
    const MediaDescription& Media() const { return m_media; }
    // The length every stream plays; the description's seconds unless a stand-in changes it.
    REFERENCE_TIME Duration() const { return m_llDuration.load(); }
    void SetDuration(REFERENCE_TIME duration) { m_llDuration = duration; }
    // Reads a description from the file, or gives the fallback when the file holds none. Fails
    // only when the path names nothing.
    static HRESULT ReadMedia(const wchar_t* path, const MediaDescription& fallback, MediaDescription* media);

private:
    MediaDescription m_media;
    std::atomic<REFERENCE_TIME> m_llDuration{10000000};
    std::vector<std::unique_ptr<CStandInSourcePin>> m_vPins;
};

}  // namespace standin
