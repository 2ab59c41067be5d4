#pragma once
// A filter with one input and one output pin that turns each input sample into one output
// sample. A concrete transform supplies the type checks, its output types, its buffer sizes and
// Transform; the base carries the stream control calls from the input to the output and delivers
// the transformed samples on the thread that calls Receive.
#include <windows.h>
#include <strmif.h>

#include "baseclasses/Filter.h"
#include "baseclasses/MediaType.h"
#include "baseclasses/Pin.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(const wchar_t* name, CTransformFilter* filter);

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT ProcessSample(IMediaSample* sample) override;

    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CTransformFilter* m_pTransform;
};

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(const wchar_t* name, CTransformFilter* filter);

    // Refused while the input is not connected.
    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    CTransformFilter* m_pTransform;
};

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(const wchar_t* name, IUnknown* outer, const CLSID& clsid);
    ~CTransformFilter() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

    // What a concrete transform supplies.
    virtual HRESULT CheckInputType(const CMediaType& input) = 0;
    virtual HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) = 0;
    // The output types offered once the input is connected, from position 0.
    virtual HRESULT GetOutputType(int position, CMediaType* type) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // Fills the output sample from the input sample.
    virtual HRESULT Transform(IMediaSample* input, IMediaSample* output) = 0;

    // The sample path: a delivery buffer of the output pin, Transform, Deliver.
    virtual HRESULT Receive(IMediaSample* sample);

    CTransformInputPin& Input() { return m_input; }
    CTransformOutputPin& Output() { return m_output; }

protected:
    CTransformInputPin m_input;
    CTransformOutputPin m_output;
};
