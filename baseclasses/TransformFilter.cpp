/*
 * Samples arriving at the input pin go through ProcessSample to the filter's Receive, which takes
 * a buffer from the output pin, lets Transform fill it and delivers it on the same thread. End of
 * stream, flushes and new segments go through the input pin's base handling first, then downstream
 * if the output is connected. Types are agreed from input to output: the output pin checks its
 * type against the input's current one, so the input has to be connected first.
 */
#include "baseclasses/TransformFilter.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

CTransformInputPin::CTransformInputPin(const wchar_t* name, CTransformFilter* filter)
    : CBaseInputPin(name, filter), m_pTransform(filter)
{
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType& type)
{
    return m_pTransform->CheckInputType(type);
}

HRESULT CTransformInputPin::ProcessSample(IMediaSample* sample)
{
    return m_pTransform->Receive(sample);
}

STDMETHODIMP CTransformInputPin::EndOfStream()
{
    // A base result other than S_OK, S_FALSE included, is returned at once and keeps end of stream
    // from going downstream.
    HRESULT hr = CBaseInputPin::EndOfStream();
    if (hr != S_OK)
        return hr;
    return m_pTransform->Output().IsConnected() ? m_pTransform->Output().DeliverEndOfStream() : S_OK;
}

STDMETHODIMP CTransformInputPin::BeginFlush()
{
    CBaseInputPin::BeginFlush();
    return m_pTransform->Output().IsConnected() ? m_pTransform->Output().DeliverBeginFlush() : S_OK;
}

STDMETHODIMP CTransformInputPin::EndFlush()
{
    CBaseInputPin::EndFlush();
    return m_pTransform->Output().IsConnected() ? m_pTransform->Output().DeliverEndFlush() : S_OK;
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    CBaseInputPin::NewSegment(start, stop, rate);
    return m_pTransform->Output().IsConnected() ? m_pTransform->Output().DeliverNewSegment(start, stop, rate) : S_OK;
}

CTransformOutputPin::CTransformOutputPin(const wchar_t* name, CTransformFilter* filter)
    : CBaseOutputPin(name, filter), m_pTransform(filter)
{
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType& type)
{
    CTransformInputPin& input = m_pTransform->Input();
    if (!input.IsConnected())
        return VFW_E_NOT_CONNECTED;
    return m_pTransform->CheckTransform(input.CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (!m_pTransform->Input().IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_pTransform->GetOutputType(position, type);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    return m_pTransform->DecideBufferSize(allocator, request);
}

CTransformFilter::CTransformFilter(const wchar_t* name, IUnknown* outer, const CLSID& clsid)
    : CBaseFilter(name, outer, clsid), m_input(L"In", this), m_output(L"Out", this)
{
}

CTransformFilter::~CTransformFilter() = default;

CBasePin* CTransformFilter::GetPin(int index)
{
    if (index == 0)
        return &m_input;
    if (index == 1)
        return &m_output;
    return nullptr;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample)
{
    // Without a connected output the sample is dropped with success, so the upstream filter can go
    // on streaming.
    if (!m_output.IsConnected())
        return S_OK;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // GetTime gives VFW_S_NO_STOP_TIME for a sample with only a start time; the comparison with
    // S_OK treats it as untimed.
    const bool timed = sample->GetTime(&start, &stop) == S_OK;
    ComPtr<IMediaSample> output;
    HRESULT hr = m_output.GetDeliveryBuffer(output.GetAddressOf(), timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr))
        return hr;
    if (timed)
        output->SetTime(&start, &stop);
    // Allocator buffers are reused, so the flags are written when false too; otherwise an earlier
    // sample's value could remain.
    output->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    output->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    output->SetPreroll(sample->IsPreroll() == S_OK);
    hr = Transform(sample, output.Get());
    // Only a failure code holds the sample back; S_FALSE from Transform still leads to delivery.
    if (FAILED(hr))
        return hr;
    return m_output.Deliver(output.Get());
}
