#pragma once
// The source streams: one stream object turns one output pin of a source's splitter into the
// stream the next stage asked for (decoder, conversion filters, the output pin and media type
// that match the stream request). The source creates one per stream it builds, calls Build and
// puts the result into its connection.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "batchencoder/job/ZUVOStreamSelector.h"
#include "dshow/ZUVODSBCBaseObject.h"
#include "dshow/ZUVODSBCMediaType.h"

class CZUVODSBCDecodersManager;
class CFennorGraph;

// A plain interface: no IUnknown part and no reference count; the source owns its streams.
class IZUVOBE1SourceStream {
public:
    // Builds the chain behind *sourcePin for the request. On S_OK *outPin is the chain's output
    // pin (with a reference) and *outType the media type the source announces for it.
    virtual HRESULT Build(IPin** outPin, CTQMediaType* outType, IPin** sourcePin, const StreamRequest* request) = 0;
    // S_OK with the stream's decoder (with a reference), S_FALSE and null when it uses none;
    // *decoder is released first.
    virtual HRESULT GetDecoderFilter(IBaseFilter** decoder) = 0;

protected:
    ~IZUVOBE1SourceStream() = default;
};

class CZUVOBE1SourceBaseStream : public IZUVOBE1SourceStream, public CZUVODSBaseObject {
public:
    ~CZUVOBE1SourceBaseStream() override;

    HRESULT GetDecoderFilter(IBaseFilter** decoder) override;
    // TuneAudioDecoder applied to the held filter.
    virtual HRESULT TuneDecoder(IBaseFilter** filter, long value);

    // A stream of a preview: where a format filter's module is missing, the decoded format is
    // taken as it is (the renderers take it). Set before Build.
    void SetPreviewMode(bool preview) { m_bPreview = preview; }
    bool IsPreviewMode() const { return m_bPreview; }

protected:
    // A child of the source (parent) without a graph of its own; the decoder chooser is the
    // batch encoder's (not owned).
    CZUVOBE1SourceBaseStream(const wchar_t* name, CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                             HRESULT* result);

    // The encoder's graph and its IFilterGraph2, or null.
    CFennorGraph* Graph();
    IFilterGraph2* FilterGraph();

    // Decodes the stream on *pin when it is compressed: the decoder chooser picks a decoder,
    // which is added to the graph and connected; *current then is its first output pin of
    // majorType. Without a decoder *current is the pin itself. *clsid receives the decoder's
    // CLSID or alias ID (GUID_NULL without one). Failures are logged under typeName.
    HRESULT InsertDecoder(IPin** pin, const GUID& majorType, const char* typeName, IPin** current, GUID* clsid);
    // Called with the decoder after it joined the graph and before its input is connected.
    virtual void SetUpDecoder(const GUID& /*clsid*/) {}

    CZUVODSBCDecodersManager* m_pDecoders;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pDecoder;
    bool m_bPreview = false;
};

// Whether the media type asks for a format (a request without one takes the stream as it is).
inline bool RequestHasMediaType(const StreamRequest& request)
{
    return !request.bNoMediaType && !IsEqualGUID(request.mediaType.majortype, GUID_NULL);
}
