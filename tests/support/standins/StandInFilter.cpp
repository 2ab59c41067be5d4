/*
 * Passes samples and stream control calls from the input pins to the output pins paired with them
 * by index, and sends seeking calls the other way. A sample enters at ProcessSample and goes
 * through OnReceive, which takes an output buffer, has Transform fill it and delivers it on the
 * calling thread. Type checks, buffer sizes and stream events likewise go from the pins to hooks
 * of the owning filter. A filter without outputs tracks the end of its inputs instead, with
 * m_bCompleteSent under m_csComplete allowing one completion event until a flush ends or the
 * filter is paused from stopped.
 */
#include "tests/support/standins/StandInFilter.h"

#include <evcode.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>

#include "tests/support/StandInModuleKit.h"

using Microsoft::WRL::ComPtr;

namespace standin {

// ---------------------------------------------------------------------------------------------
// CSeekingPassThrough

#define ZUVO_FORWARD_SEEKING(call)              \
    ComPtr<IMediaSeeking> upstream = SeekingTarget(); \
    return upstream ? upstream->call : E_NOTIMPL

// The macro is a whole function body: it declares a local and returns. The local ComPtr keeps the
// target referenced during the call, and looking it up anew for each call means a reconnected pin
// is followed at once.
STDMETHODIMP CSeekingPassThrough::GetCapabilities(DWORD* capabilities) { ZUVO_FORWARD_SEEKING(GetCapabilities(capabilities)); }
STDMETHODIMP CSeekingPassThrough::CheckCapabilities(DWORD* capabilities) { ZUVO_FORWARD_SEEKING(CheckCapabilities(capabilities)); }
STDMETHODIMP CSeekingPassThrough::IsFormatSupported(const GUID* format) { ZUVO_FORWARD_SEEKING(IsFormatSupported(format)); }
STDMETHODIMP CSeekingPassThrough::QueryPreferredFormat(GUID* format) { ZUVO_FORWARD_SEEKING(QueryPreferredFormat(format)); }
STDMETHODIMP CSeekingPassThrough::GetTimeFormat(GUID* format) { ZUVO_FORWARD_SEEKING(GetTimeFormat(format)); }
STDMETHODIMP CSeekingPassThrough::IsUsingTimeFormat(const GUID* format) { ZUVO_FORWARD_SEEKING(IsUsingTimeFormat(format)); }
STDMETHODIMP CSeekingPassThrough::SetTimeFormat(const GUID* format) { ZUVO_FORWARD_SEEKING(SetTimeFormat(format)); }
STDMETHODIMP CSeekingPassThrough::GetDuration(LONGLONG* duration) { ZUVO_FORWARD_SEEKING(GetDuration(duration)); }
STDMETHODIMP CSeekingPassThrough::GetStopPosition(LONGLONG* stop) { ZUVO_FORWARD_SEEKING(GetStopPosition(stop)); }
STDMETHODIMP CSeekingPassThrough::GetCurrentPosition(LONGLONG* current) { ZUVO_FORWARD_SEEKING(GetCurrentPosition(current)); }
STDMETHODIMP CSeekingPassThrough::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                    const GUID* sourceFormat)
{
    ZUVO_FORWARD_SEEKING(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
STDMETHODIMP CSeekingPassThrough::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    ZUVO_FORWARD_SEEKING(SetPositions(current, currentFlags, stop, stopFlags));
}
STDMETHODIMP CSeekingPassThrough::GetPositions(LONGLONG* current, LONGLONG* stop) { ZUVO_FORWARD_SEEKING(GetPositions(current, stop)); }
STDMETHODIMP CSeekingPassThrough::GetAvailable(LONGLONG* earliest, LONGLONG* latest) { ZUVO_FORWARD_SEEKING(GetAvailable(earliest, latest)); }
STDMETHODIMP CSeekingPassThrough::SetRate(double rate) { ZUVO_FORWARD_SEEKING(SetRate(rate)); }
STDMETHODIMP CSeekingPassThrough::GetRate(double* rate) { ZUVO_FORWARD_SEEKING(GetRate(rate)); }
STDMETHODIMP CSeekingPassThrough::GetPreroll(LONGLONG* preroll) { ZUVO_FORWARD_SEEKING(GetPreroll(preroll)); }

#undef ZUVO_FORWARD_SEEKING

// Raises the request in place and keeps larger wishes already in it. With size 4096, a request for
// 0 buffers of 1000 bytes becomes 4 of 4096, while one for 8 buffers of 10000 bytes stays as it
// is.
HRESULT SetBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, long size)
{
    request->cBuffers = std::max<long>(request->cBuffers, 4);
    request->cbBuffer = std::max<long>(request->cbBuffer, size);
    request->cbAlign = std::max<long>(request->cbAlign, 1);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked. Only the buffer size is
    // checked here; a smaller number of buffers is accepted.
    return actual.cbBuffer >= size ? S_OK : E_FAIL;
}

// The result of QueryInterface can be ignored, since a peer without IMediaSeeking leaves the
// pointer null, the same answer as for an unconnected pin.
ComPtr<IMediaSeeking> PeerSeeking(CBasePin& pin)
{
    ComPtr<IPin> peer;
    ComPtr<IMediaSeeking> seeking;
    if (SUCCEEDED(pin.ConnectedTo(peer.GetAddressOf())) && peer)
        peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.GetAddressOf()));
    return seeking;
}

// ---------------------------------------------------------------------------------------------
// Pins

CStandInInputPin::CStandInInputPin(const wchar_t* name, CStandInFilter* filter, int index)
    : CBaseInputPin(name, filter), m_pOwner(filter), m_iIndex(index)
{
}

HRESULT CStandInInputPin::CheckMediaType(const CMediaType& type)
{
    return m_pOwner->CheckInputType(m_iIndex, type);
}

HRESULT CStandInInputPin::ProcessSample(IMediaSample* sample)
{
    return m_pOwner->OnReceive(m_iIndex, sample);
}

// The hook runs only after the base class has accepted the connection, and a failure it returns
// becomes the result of the connection attempt.
HRESULT CStandInInputPin::CompleteConnect(IPin* receivePin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    return FAILED(hr) ? hr : m_pOwner->OnInputConnected(m_iIndex);
}

// The base class goes first because SendCompleteIfDone reads HasReceivedEndOfStream, which the
// base class keeps. Any result but S_OK, S_FALSE included, is returned without telling the owner,
// so the end is not passed on.
STDMETHODIMP CStandInInputPin::EndOfStream()
{
    HRESULT hr = CBaseInputPin::EndOfStream();
    if (hr != S_OK)
        return hr;
    m_pOwner->OnEndOfStream(m_iIndex);
    return S_OK;
}

STDMETHODIMP CStandInInputPin::BeginFlush()
{
    CBaseInputPin::BeginFlush();
    m_pOwner->OnFlush(m_iIndex, true);
    return S_OK;
}

STDMETHODIMP CStandInInputPin::EndFlush()
{
    CBaseInputPin::EndFlush();
    m_pOwner->OnFlush(m_iIndex, false);
    return S_OK;
}

// The owner resets its state before the segment goes downstream. OnFlush calls the same hook when
// a flush ends, so a flush followed by a new segment runs it twice; an override has to stand that.
STDMETHODIMP CStandInInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    CBaseInputPin::NewSegment(start, stop, rate);
    m_pOwner->OnNewSegment(m_iIndex);
    const int output = m_pOwner->OutputOf(m_iIndex);
    if (output >= 0 && m_pOwner->Output(output).IsConnected())
        return m_pOwner->Output(output).DeliverNewSegment(start, stop, rate);
    return S_OK;
}

// The 0 for a missing allocator drops out of the maximum taken in OutputBufferSize.
long CStandInInputPin::UpstreamBufferSize() const
{
    ALLOCATOR_PROPERTIES properties{};
    if (!m_pAllocator || FAILED(m_pAllocator->GetProperties(&properties)))
        return 0;
    return properties.cbBuffer;
}

CStandInOutputPin::CStandInOutputPin(const wchar_t* name, CStandInFilter* filter, int index)
    : CBaseOutputPin(name, filter), m_pOwner(filter), m_iIndex(index)
{
}

HRESULT STDMETHODCALLTYPE CStandInOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IMediaSeeking))
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Output types are derived from the input's type by default, so the input has to be connected
// first.
HRESULT CStandInOutputPin::CheckMediaType(const CMediaType& type)
{
    if (!m_pOwner->Input(m_pOwner->InputOf(m_iIndex)).IsConnected())
        return VFW_E_NOT_CONNECTED;
    return m_pOwner->CheckOutputType(m_iIndex, type);
}

// VFW_S_NO_MORE_ITEMS is a success code: before the input is connected, the type list is empty
// rather than in error.
HRESULT CStandInOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (!m_pOwner->Input(m_pOwner->InputOf(m_iIndex)).IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_pOwner->GetOutputType(m_iIndex, position, type);
}

HRESULT CStandInOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    return SetBuffers(allocator, request, m_pOwner->OutputBufferSize(m_iIndex));
}

// Outputs can share an upstream: with one input and two outputs, InputOf gives 0 for both, so both
// pass seeking to the same peer.
ComPtr<IMediaSeeking> CStandInOutputPin::SeekingTarget()
{
    return m_pOwner->InputCount() > 0 ? PeerSeeking(m_pOwner->Input(m_pOwner->InputOf(m_iIndex))) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// CStandInFilter

CStandInFilter::CStandInFilter(const wchar_t* name, const CLSID& clsid, const std::vector<std::wstring>& inputs,
                               const std::vector<std::wstring>& outputs)
    : CBaseFilter(name, nullptr, clsid)
{
    ++g_liveObjects;
    // InputCount() is evaluated before push_back adds the pin, so it is the new pin's own index: 0
    // for the first, 1 for the second. The outputs below are numbered the same way.
    for (const std::wstring& pin : inputs)
        m_vInputs.push_back(std::make_unique<CStandInInputPin>(pin.c_str(), this, InputCount()));
    for (const std::wstring& pin : outputs)
        m_vOutputs.push_back(std::make_unique<CStandInOutputPin>(pin.c_str(), this, OutputCount()));
}

CStandInFilter::~CStandInFilter()
{
    --g_liveObjects;
}

// With outputs present, seeking is answered by the output pins, and the request for it on the
// filter goes to the base class.
HRESULT STDMETHODCALLTYPE CStandInFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IMediaSeeking) && m_vOutputs.empty())
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CStandInFilter::GetPinCount()
{
    return InputCount() + OutputCount();
}

// Inputs come first, then outputs. With two inputs and one output, index 2 is output 0 and index 3
// gives null.
CBasePin* CStandInFilter::GetPin(int index)
{
    if (index < 0)
        return nullptr;
    if (index < InputCount())
        return m_vInputs[static_cast<size_t>(index)].get();
    index -= InputCount();
    return index < OutputCount() ? m_vOutputs[static_cast<size_t>(index)].get() : nullptr;
}

STDMETHODIMP_(ULONG) CStandInFilter::GetMiscFlags()
{
    return m_vOutputs.empty() ? AM_FILTER_MISC_FLAGS_IS_RENDERER : 0;
}

STDMETHODIMP CStandInFilter::Pause()
{
    {
        CAutoLock lock(m_csComplete);
        // This has to be tested before the base class leaves the stopped state. Pausing a running
        // filter keeps the flag, so resuming does not announce the same end twice.
        if (IsStopped())
            m_bCompleteSent = false;
    }
    return CBaseFilter::Pause();
}

// Inputs may end while the filter is paused, when SendCompleteIfDone declines to send. This call
// makes up for it once the filter runs.
STDMETHODIMP CStandInFilter::Run(REFERENCE_TIME start)
{
    HRESULT hr = CBaseFilter::Run(start);
    if (SUCCEEDED(hr))
        SendCompleteIfDone();
    return hr;
}

HRESULT CStandInFilter::CheckInputType(int, const CMediaType& type)
{
    return type.IsValid() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CStandInFilter::GetOutputType(int output, int position, CMediaType* type)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = Input(InputOf(output)).CurrentMediaType();
    return S_OK;
}

// The loop stops at the first answer other than S_OK, so an override of GetOutputType must end its
// list at some position. By default position 0 is compared and position 1 ends the search.
HRESULT CStandInFilter::CheckOutputType(int output, const CMediaType& type)
{
    for (int position = 0;; ++position) {
        CMediaType offered;
        if (GetOutputType(output, position, &offered) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (offered == type)
            return S_OK;
    }
}

long CStandInFilter::OutputBufferSize(int output)
{
    long size = 4096;
    CMediaType type = Output(output).CurrentMediaType();
    // The sample size counts only for fixed-size types. For example, a sample size of 6000 with
    // upstream buffers of 8192 gives 8192.
    if (type.bFixedSizeSamples && type.lSampleSize > 0)
        size = std::max<long>(size, static_cast<long>(type.lSampleSize));
    if (InputCount() > 0)
        size = std::max(size, Input(InputOf(output)).UpstreamBufferSize());
    return size;
}

HRESULT CStandInFilter::OnInputConnected(int)
{
    return S_OK;
}

HRESULT CStandInFilter::NewOutputSample(int output, IMediaSample* times, ComPtr<IMediaSample>* sample)
{
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // Only S_OK means that both times are set. A sample with just a start time answers
    // VFW_S_NO_STOP_TIME and is treated as untimed.
    const bool timed = times && times->GetTime(&start, &stop) == S_OK;
    HRESULT hr = Output(output).GetDeliveryBuffer(sample->ReleaseAndGetAddressOf(), timed ? &start : nullptr,
                                                  timed ? &stop : nullptr, 0);
    if (FAILED(hr))
        return hr;
    // Each flag is written whether set or not, because a pooled buffer may still carry those of
    // its previous use.
    if (times) {
        if (timed)
            (*sample)->SetTime(&start, &stop);
        (*sample)->SetSyncPoint(times->IsSyncPoint() == S_OK);
        (*sample)->SetDiscontinuity(times->IsDiscontinuity() == S_OK);
        (*sample)->SetPreroll(times->IsPreroll() == S_OK);
    }
    return S_OK;
}

// Without a connected output the sample counts as taken, so upstream keeps sending. If Transform
// fails, the buffer is released undelivered. Otherwise the result of Deliver goes back upstream,
// which lets a downstream refusal stop the source.
HRESULT CStandInFilter::OnReceive(int input, IMediaSample* sample)
{
    const int output = OutputOf(input);
    if (output < 0 || !Output(output).IsConnected())
        return S_OK;
    ComPtr<IMediaSample> out;
    HRESULT hr = NewOutputSample(output, sample, &out);
    if (FAILED(hr))
        return hr;
    hr = Transform(input, sample, out.Get());
    if (FAILED(hr))
        return hr;
    return Output(output).Deliver(out.Get());
}

HRESULT CStandInFilter::Transform(int, IMediaSample* in, IMediaSample* out)
{
    BYTE* source = nullptr;
    BYTE* target = nullptr;
    if (FAILED(in->GetPointer(&source)) || FAILED(out->GetPointer(&target)))
        return E_FAIL;
    // Input that does not fit is cut off: 5000 bytes into a buffer of 4096 copy 4096, and that
    // becomes the output's length.
    const long length = std::min(in->GetActualDataLength(), out->GetSize());
    std::memcpy(target, source, static_cast<size_t>(length));
    return out->SetActualDataLength(length);
}

void CStandInFilter::OnNewSegment(int)
{
}

bool CStandInFilter::MayComplete() const
{
    return true;
}

// In a filter with outputs, an input beyond the last one, such as input 1 of two with a single
// output, ends silently. Only a sink goes on to completion.
void CStandInFilter::OnEndOfStream(int input)
{
    const int output = OutputOf(input);
    if (output >= 0) {
        if (Output(output).IsConnected())
            Output(output).DeliverEndOfStream();
        return;
    }
    if (m_vOutputs.empty())
        SendCompleteIfDone();
}

void CStandInFilter::OnFlush(int input, bool begin)
{
    const int output = OutputOf(input);
    if (output >= 0 && Output(output).IsConnected()) {
        if (begin)
            Output(output).DeliverBeginFlush();
        else
            Output(output).DeliverEndFlush();
    }
    // The end of a flush starts the stream afresh: per-stream state is reset, and a sink may
    // announce completion again. The hook is called before the lock is taken.
    if (!begin) {
        OnNewSegment(input);
        CAutoLock lock(m_csComplete);
        m_bCompleteSent = false;
    }
}

void CStandInFilter::SendCompleteIfDone()
{
    {
        // Testing and setting the flag under one lock keeps two inputs that end on different
        // threads from both sending the event. MayComplete is called with this lock held.
        CAutoLock lock(m_csComplete);
        if (!m_vOutputs.empty() || m_bCompleteSent || GetFilterState() != State_Running || !MayComplete())
            return;
        // Unconnected inputs are skipped, but at least one must be connected: a sink with two
        // inputs completes when its only connected one has ended, and never with none.
        bool any = false;
        for (const auto& input : m_vInputs) {
            if (!input->IsConnected())
                continue;
            if (!input->HasReceivedEndOfStream())
                return;
            any = true;
        }
        if (!any)
            return;
        m_bCompleteSent = true;
    }
    // No lock of ours while the graph takes the event: Wine's graph holds its own lock both
    // there and while it stops the filters, which take the filter's lock.
    NotifyEvent(EC_COMPLETE, S_OK, 0);
}

// A sink with several inputs passes seeking through the first one only, even if just another is
// connected.
ComPtr<IMediaSeeking> CStandInFilter::SeekingTarget()
{
    return m_vInputs.empty() ? nullptr : PeerSeeking(*m_vInputs.front());
}

// ---------------------------------------------------------------------------------------------
// CStandInTestRenderer

CStandInTestRenderer::CStandInTestRenderer(const CLSID& clsid)
    : CStandInFilter(L"Test renderer stand-in", clsid, {L"In"}, {})
{
}

// Refusing MEDIATYPE_Stream keeps a file reader's pin from connecting directly, so a parser has to
// stand between the two.
HRESULT CStandInTestRenderer::CheckInputType(int, const CMediaType& type)
{
    return type.IsValid() && !IsEqualGUID(type.majortype, MEDIATYPE_Stream) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

}  // namespace standin
