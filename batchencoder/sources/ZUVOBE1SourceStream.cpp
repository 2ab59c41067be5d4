/*
 * Holds what the source streams have in common: access to the encoder's graph and the decoder step
 * at the head of a chain. InsertDecoder asks the decoder chooser for a filter, keeps it in
 * m_pDecoder and connects it; GetDecoderFilter later hands that same filter out, for instance to
 * connect subpictures.
 */
#include "batchencoder/sources/ZUVOBE1SourceStream.h"

#include "com/ComBoundary.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCDecodersManager.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

CZUVOBE1SourceBaseStream::CZUVOBE1SourceBaseStream(const wchar_t* name, CZUVODSBaseObject* parent,
                                                   CZUVODSBCDecodersManager* decoders, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false), m_pDecoders(decoders)
{
}

CZUVOBE1SourceBaseStream::~CZUVOBE1SourceBaseStream() = default;

HRESULT CZUVOBE1SourceBaseStream::GetDecoderFilter(IBaseFilter** decoder)
{
    if (!decoder)
        return E_POINTER;
    ReleaseOut(decoder);
    if (!m_pDecoder)
        return S_FALSE;
    *decoder = m_pDecoder.Get();
    (*decoder)->AddRef();
    return S_OK;
}

HRESULT CZUVOBE1SourceBaseStream::TuneDecoder(IBaseFilter** filter, long value)
{
    return TuneAudioDecoder(filter ? *filter : nullptr, static_cast<int>(value));
}

CFennorGraph* CZUVOBE1SourceBaseStream::Graph()
{
    return GetGraph(0);
}

// The pointer is borrowed from the graph object; no reference is added for the caller.
IFilterGraph2* CZUVOBE1SourceBaseStream::FilterGraph()
{
    CFennorGraph* graph = Graph();
    return graph ? *graph->GetFilterGraph2() : nullptr;
}

// *current comes back with a reference in both cases, decoder or not, so the caller releases it
// the same way. After a failure past the chooser, m_pDecoder may still hold the filter.
HRESULT CZUVOBE1SourceBaseStream::InsertDecoder(IPin** pin, const GUID& majorType, const char* typeName,
                                                IPin** current, GUID* clsid)
{
    ReleaseOut(current);
    *clsid = GUID_NULL;
    CFennorGraph* graph = Graph();
    IFilterGraph2* filterGraph = FilterGraph();
    if (!graph || !filterGraph || !m_pDecoders) {
        LogError(E_POINTER, typeName, "No graph or no decoder chooser");
        return E_POINTER;
    }
    bool notNeeded = true;
    HRESULT hr = m_pDecoders->GetDecoder(m_pDecoder.ReleaseAndGetAddressOf(), clsid, &notNeeded,
                                         graph->GetFilterGraph2(), pin);
    if (FAILED(hr)) {
        LogError(hr, typeName, "No decoder for the stream");
        return hr;
    }
    // The decoder is dropped and *clsid cleared together, so a later comparison with a decoder ID
    // can't match when none is in the chain.
    if (notNeeded || !m_pDecoder) {
        m_pDecoder.Reset();
        *clsid = GUID_NULL;
        *current = *pin;
        (*current)->AddRef();
        return S_OK;
    }

    IBaseFilter* decoder = m_pDecoder.Get();
    hr = graph->AddFilter(&decoder, nullptr);
    if (FAILED(hr)) {
        LogError(hr, typeName, "Can't add the decoder to the graph");
        return hr;
    }
    // The set-up comes before the connection, so that the decoder has its settings when it agrees
    // on media types.
    SetUpDecoder(*clsid);
    ComPtr<IPin> input;
    hr = GetInputPin(decoder, 0, input.GetAddressOf());
    if (SUCCEEDED(hr)) {
        IPin* in = input.Get();
        hr = ConnectPinsAnyMediaType(pin, &in, filterGraph, nullptr);
    }
    if (FAILED(hr)) {
        LogError(hr, typeName, "Can't connect the decoder");
        return hr;
    }
    hr = GetPinByMediaType(decoder, PINDIR_OUTPUT, 0, current, majorType, nullptr);
    if (FAILED(hr))
        LogError(hr, typeName, "The decoder has no output of the stream's kind");
    return hr;
}
