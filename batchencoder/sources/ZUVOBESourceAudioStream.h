#pragma once
// The audio stream of a source: decoder (with the set-up two decoders need), an ACM Wrapper
// behind the Vorbis decoder, then the audio transformation filter (a sibling filter), told the
// PCM format of the request.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "batchencoder/sources/ZUVOBE1SourceStream.h"

class CZUVOBESourceAudioStream : public CZUVOBE1SourceBaseStream {
public:
    CZUVOBESourceAudioStream(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result);
    ~CZUVOBESourceAudioStream() override;

    HRESULT Build(IPin** outPin, CTQMediaType* outType, IPin** sourcePin, const StreamRequest* request) override;

private:
    void SetUpDecoder(const GUID& clsid) override;
    // Without the transformation filter's module: the stream as it is when it has the
    // requested format (or in a preview), else the platform's resampler, else the failure that
    // names the module.
    HRESULT ConnectWithoutTransform(IPin** current, const StreamRequest* request, HRESULT missing, IPin** outPin,
                                    CTQMediaType* outType);

    Microsoft::WRL::ComPtr<IBaseFilter> m_pTransform;
    // The platform's resampler in the transformation filter's place.
    Microsoft::WRL::ComPtr<IBaseFilter> m_pResampler;
};

// Decoded PCM of another sample size than 8 or 16 bits, as the type for the direct connection
// to the transformation filter: 16 bits (block align and bytes per second to match; an
// extensible format's valid bits too). Other types stay as they are.
void RewritePcmTo16Bits(CTQMediaType* type);

// The audio media type of a wave format, as the DirectShow base classes build it: major type
// audio, the subtype from the format tag (from SubFormat for WAVE_FORMAT_EXTENSIBLE),
// FORMAT_WaveFormatEx with the whole format as block, fixed-size samples of the block align.
HRESULT CreateAudioMediaType(const WAVEFORMATEX* format, CTQMediaType* type);
