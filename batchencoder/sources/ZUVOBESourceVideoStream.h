#pragma once
// The video stream of a source: decoder, then when needed the frame-rate corrector, the
// deinterlacer and the video resizer/processor (sibling filters), so that the output has the
// subtype, frame rate, frame size and picture aspect of the request.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>

#include "batchencoder/sources/ZUVOBE1SourceStream.h"

class CZUVOBESourceVideoStream : public CZUVOBE1SourceBaseStream {
public:
    CZUVOBESourceVideoStream(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result);
    ~CZUVOBESourceVideoStream() override;

    HRESULT Build(IPin** outPin, CTQMediaType* outType, IPin** sourcePin, const StreamRequest* request) override;

    // One attempt with the chosen decoded type: the conversion filters the request needs behind
    // *current, then the output pin and its type.
    HRESULT BuildChain(IPin** current, CTQMediaType* chosen, const StreamRequest* request, IPin** outPin,
                       CTQMediaType* outType);
    // Takes the conversion filters of an earlier attempt out of the graph.
    void RemoveChainFilters();

private:
    // Creates a format filter of the chain into member (*created). Its module missing, a
    // preview goes on without it (*leftOut) and a conversion fails naming it, `need` telling why.
    HRESULT CreateFormatFilter(const GUID& aliasId, const wchar_t* name, Microsoft::WRL::ComPtr<IBaseFilter>& member,
                               const std::string& need, bool* leftOut, bool* created);
    // Connects current to the filter's first input, directly with *chosen (direct) or with the
    // output's types (the type used goes to *chosen), and makes current its first output.
    HRESULT ConnectFormatFilter(IBaseFilter* filter, Microsoft::WRL::ComPtr<IPin>& current, CTQMediaType* chosen,
                                bool direct, const char* what);
    // Steps of BuildChain; each may replace *current by the output of the filter it inserted.
    HRESULT InsertFrameRateCorrector(Microsoft::WRL::ComPtr<IPin>& current, CTQMediaType* chosen, double target,
                                     bool* leftOut);
    HRESULT InsertDeinterlacer(Microsoft::WRL::ComPtr<IPin>& current, CTQMediaType* chosen, bool* leftOut);
    HRESULT InsertVideoProcessor(Microsoft::WRL::ComPtr<IPin>& current, CTQMediaType* chosen,
                                 const StreamRequest* request, long width, long height, double sourceAspect,
                                 double targetAspect);
    // Without the video processor's module: the platform's colour converter when only the
    // subtype differs, else the failure that names the module.
    HRESULT ConvertWithoutProcessor(Microsoft::WRL::ComPtr<IPin>& current, CTQMediaType* chosen,
                                    const StreamRequest* request, bool sameSize, HRESULT missing, IPin** outPin,
                                    CTQMediaType* outType);

    Microsoft::WRL::ComPtr<IBaseFilter> m_pDeinterlacer;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pFrameRateCorrector;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pVideoProcessor;
    // The platform's colour converter in the video processor's place.
    Microsoft::WRL::ComPtr<IBaseFilter> m_pColourConverter;
    // The code of a sibling module found missing by the last attempt, S_OK when none was.
    HRESULT m_hrMissingModule = S_OK;
};
