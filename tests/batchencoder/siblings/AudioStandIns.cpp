// Stand-in of the audio transformation filter, on the stand-in kit: PCM in (8, 16, 24 or 32
// bits, up to eight channels; 8 and 16 only while ZUVO_STANDIN_TRANSFORM_16_BITS is set); out exactly the type SetOutputMediaType set (until then the
// input's type), converted for real: rate by the nearest sample, channels (down-mixed to mono,
// or the last channel repeated), sample size. Calls of IAudioTransformControl are recorded.
// Rates above 192,000 Hz are beyond it: for such a request it offers the requested format at the
// input's rate (a transformation that cannot deliver what it was told).
#include <windows.h>
#include <strmif.h>

#include <algorithm>
#include <new>

#include "SiblingStandIns.h"
#include "batchencoder/processor/ZUVOProcessorSiblingInterfaces.h"
#include "tests/support/StandInModuleKit.h"
#include "tests/support/standins/PcmFrames.h"
#include "tests/support/standins/StandInFilter.h"

using standin::Arg;
using standin::PcmFormat;

namespace siblings {

namespace {

class CAudioTransformation : public standin::CPrivateFace<standin::CStandInFilter, IAudioTransformControl> {
public:
    explicit CAudioTransformation(const CLSID& clsid)
        : CPrivateFace("IAudioTransformControl", {}, L"Audio transformation stand-in", clsid,
                       std::vector<std::wstring>{L"In"}, std::vector<std::wstring>{L"Out"})
    {
        // A transformation that takes 8 and 16 bits only: set, it refuses larger samples.
        m_bUpTo16Bits = GetEnvironmentVariableW(L"ZUVO_STANDIN_TRANSFORM_16_BITS", nullptr, 0) > 0;
    }

    HRESULT CheckInputType(int, const CMediaType& type) override
    {
        const PcmFormat format = standin::PcmFormatOf(type);
        if (!format.Valid())
            return VFW_E_TYPE_NOT_ACCEPTED;
        return m_bUpTo16Bits && format.bitsPerSample > 16 ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
    }

    HRESULT GetOutputType(int output, int position, CMediaType* type) override
    {
        if (position != 0 || !m_requested.IsValid())
            return CPrivateFace::GetOutputType(output, position, type);
        *type = m_requested;
        auto* wave = reinterpret_cast<WAVEFORMATEX*>(type->Format());
        const DWORD inputRate = standin::PcmFormatOf(Input(0).CurrentMediaType()).samplesPerSecond;
        if (wave && type->FormatLength() >= sizeof(WAVEFORMATEX) && wave->nSamplesPerSec > kMaxRate && inputRate) {
            wave->nSamplesPerSec = inputRate;
            wave->nAvgBytesPerSec = inputRate * wave->nBlockAlign;
        }
        return S_OK;
    }

    long OutputBufferSize(int output) override
    {
        standin::PcmConverter converter;
        converter.Reset(standin::PcmFormatOf(Input(0).CurrentMediaType()),
                        standin::PcmFormatOf(Output(output).CurrentMediaType()));
        const long in = std::max<long>(Input(0).UpstreamBufferSize(), 4096);
        return std::max(CPrivateFace::OutputBufferSize(output), static_cast<long>(converter.MaxOutputBytes(in)));
    }

    STDMETHODIMP Pause() override
    {
        m_bConverting = false;
        return CPrivateFace::Pause();
    }
    void OnNewSegment(int) override { m_converter.Restart(); }

    HRESULT Transform(int, IMediaSample* in, IMediaSample* out) override
    {
        if (!m_bConverting) {
            m_converter.Reset(standin::PcmFormatOf(Input(0).CurrentMediaType()),
                              standin::PcmFormatOf(Output(0).CurrentMediaType()));
            m_bConverting = true;
        }
        BYTE* source = nullptr;
        BYTE* target = nullptr;
        if (FAILED(in->GetPointer(&source)) || FAILED(out->GetPointer(&target)))
            return E_FAIL;
        const size_t written = m_converter.Convert(source, static_cast<size_t>(in->GetActualDataLength()), target,
                                                   static_cast<size_t>(out->GetSize()));
        return out->SetActualDataLength(static_cast<long>(written));
    }

    // IAudioTransformControl
    STDMETHODIMP Reserved3() override { return Reserved(3); }
    STDMETHODIMP SetOutputMediaType(const AM_MEDIA_TYPE* type) override
    {
        Value(4, "SetOutputMediaType", Arg(type));
        if (!type)
            return E_POINTER;
        if (!standin::PcmFormatOf(*type).Valid())
            return VFW_E_TYPE_NOT_ACCEPTED;
        return m_requested.Set(*type);
    }

private:
    static constexpr DWORD kMaxRate = 192000;

    CMediaType m_requested;
    bool m_bUpTo16Bits = false;
    standin::PcmConverter m_converter;
    bool m_bConverting = false;
};

}  // namespace

const standin::CreateFunction CreateAudioTransformation = &standin::CreateObject<CAudioTransformation>;

}  // namespace siblings
