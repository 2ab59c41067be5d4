#pragma once
// What the video and the audio encoder stream share: a child of the writer on graph 0 of the
// batch encoder that owns its copy of a codec chooser, the one view of the active codec's class,
// the encoder filter once there is one and the record of its input connection.
//
// Derived is the stream class (its error lines carry its name). It supplies
//     CPSDOM* ActiveCodec();                              the codec object to choose for
//     HRESULT ChooseFor(CPSDOM* codec, GUID* encoderId);  sets the view, writes the encoder ID
//     void Reset();                                       forgets settings, views, pins, encoder
// and makes this class its friend.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <cstdarg>
#include <memory>
#include <string>

#include "base/PSDOM.h"
#include "base/ZUVOFilterAliases.h"
#include "com/ComBoundary.h"
#include "com/ZUVOMCLManager.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCBaseObject.h"
#include "dshow/ZUVODSBCLog.h"
#include "dshow/ZUVODSBCMediaType.h"
#include "dshow/ZUVODSBCPinHelpers.h"

template <class Derived, class Chooser, class Views>
class CFennorBEEncoderStream : public CZUVODSBaseObject {
public:
    // Takes over a codec chooser (an object of the chooser class's own name) once its encoder
    // can be chosen, resetting the stream first. E_POINTER for null, E_INVALIDARG for another
    // class, ChooseEncoder's failure otherwise. The one rule of ownership: on every failure the
    // caller keeps the object; on success the stream owns it.
    HRESULT SetSettings(CPSDOM* settings)
    {
        if (!settings)
            return Fail(E_POINTER, "No codec settings");
        if (settings == m_pSettings.get())
            m_pSettings.release();  // handed in again: the caller owns it once more
        Self().Reset();
        auto* chooser = dynamic_cast<Chooser*>(settings);
        if (settings->GetObjectClassName() != Chooser::StaticClassName() || !chooser)
            return Fail(E_INVALIDARG, "Codec settings of class %s", settings->GetObjectClassName().c_str());
        m_pSettings.reset(chooser);
        GUID encoder = GUID_NULL;
        const HRESULT hr = ChooseEncoder(&encoder);
        if (FAILED(hr)) {
            m_pSettings.release();
            return Fail(hr, "No encoder for these codec settings");
        }
        return hr;
    }

    // The stream's chooser, or null; it stays the stream's.
    Chooser* GetSettings()
    {
        CAutoLock lock(m_csLock);
        return m_pSettings.get();
    }

    Views GetViews()
    {
        CAutoLock lock(m_csLock);
        return m_views;
    }

    // Sets the view of the active codec's class and writes the ID of its encoder filter
    // (GUID_NULL for a codec that needs none). E_POINTER without a chooser or without an active
    // codec, E_INVALIDARG for a codec of a class the stream does not know.
    HRESULT ChooseEncoder(GUID* encoderId)
    {
        CAutoLock lock(m_csLock);
        if (encoderId)
            *encoderId = GUID_NULL;
        if (!m_pSettings)
            return E_POINTER;
        CZUVOMCLManager::Instance();
        CPSDOM* codec = Self().ActiveCodec();
        if (!codec)
            return E_POINTER;
        m_views = Views();
        GUID chosen = GUID_NULL;
        const HRESULT hr = Self().ChooseFor(codec, &chosen);
        if (FAILED(hr)) {
            m_views = Views();
            return hr;
        }
        if (encoderId)
            *encoderId = chosen;
        return S_OK;
    }

protected:
    CFennorBEEncoderStream(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result)
        : CZUVODSBaseObject(name, parent, result, false)
    {
    }

    // Writes an error line of the stream and returns hr.
    HRESULT Fail(HRESULT hr, const char* format, ...) const
    {
        va_list args;
        va_start(args, format);
        ZUVODSBCLogErrorLineV(GetLogger(), hr, ZUVODSBCLogTypeName<Derived>(), this, format, args);
        va_end(args);
        return hr;
    }

    // Creates the encoder filter on graph 0 under the name, once. E_POINTER without a graph;
    // the loader's failure otherwise.
    HRESULT CreateEncoder(const GUID& encoderId, const wchar_t* name)
    {
        if (m_pEncoder)
            return S_OK;
        CFennorGraph* graph = GetGraph(0);
        if (!graph)
            return Fail(E_POINTER, "No graph for the encoder filter");
        const HRESULT hr = graph->CreateAndAddFilter(m_pEncoder.ReleaseAndGetAddressOf(), encoderId, name);
        if (FAILED(hr)) {
            m_pEncoder.Reset();
            return Fail(hr, "Can't create the encoder filter");
        }
        return S_OK;
    }

    // Connects the source pin to the encoder's input pin 0 (the preferred type first, then each
    // type the source offers); the type used becomes the input connection's. With log false a
    // failure is returned without an error line (a caller that tries again).
    HRESULT ConnectToEncoder(IPin** source, const AM_MEDIA_TYPE* preferred, bool log = true)
    {
        CFennorGraph* graph = GetGraph(0);
        if (!graph || !m_pEncoder)
            return Fail(E_POINTER, "No graph or no encoder filter to connect");
        Microsoft::WRL::ComPtr<IPin> input;
        HRESULT hr = ::GetInputPin(m_pEncoder.Get(), 0, input.GetAddressOf());
        if (FAILED(hr))
            return Fail(hr, "The encoder filter has no input pin");
        hr = ConnectPinsWithMediaType(source, input.GetAddressOf(), *graph->GetFilterGraph2(), preferred, &m_mtInput);
        if (FAILED(hr)) {
            m_mtInput.Clear();
            return log ? Fail(hr, "Can't connect the encoder filter's input") : hr;
        }
        return S_OK;
    }

    // The encoder filter's private interface Face; E_NOINTERFACE (with an error line) when the
    // filter lacks it.
    template <class Face>
    HRESULT EncoderFace(Microsoft::WRL::ComPtr<Face>& face)
    {
        const HRESULT hr = m_pEncoder ? m_pEncoder.As(&face) : E_POINTER;
        return FAILED(hr) ? Fail(hr, "The encoder filter has no setup interface") : S_OK;
    }

    // The first steps of ConnectInput, under the lock: S_FALSE when the input was connected
    // before, E_POINTER for a null pin or without a chooser, ChooseEncoder's failure; S_OK to go
    // on with the view of the active codec set and the encoder's ID written.
    HRESULT PrepareInput(IPin** source, GUID* encoderId)
    {
        if (m_mtInput.IsValid())
            return S_FALSE;
        if (!source || !*source || !m_pSettings)
            return Fail(E_POINTER, "No source pin or no codec settings");
        const HRESULT hr = ChooseEncoder(encoderId);
        return FAILED(hr) ? Fail(hr, "No encoder for these codec settings") : S_OK;
    }

    // The chooser's chosen codec object; with orDefault its default one when none is chosen.
    CPSDOM* ChosenCodec(bool orDefault)
    {
        const long choice = m_pSettings->GetChoice();
        CPSDOM* codec = choice < 0 ? nullptr : m_pSettings->Item(static_cast<unsigned long>(choice));
        const long defaultChoice = orDefault && !codec ? m_pSettings->GetDefaultChoice() : -1;
        return defaultChoice < 0 ? codec : m_pSettings->Item(static_cast<unsigned long>(defaultChoice));
    }

    // The part of Reset both streams share: the chooser, the views, the input connection and the
    // encoder filter, which leaves graph 0.
    void ResetChoiceAndEncoder()
    {
        m_pSettings.reset();
        m_views = Views();
        m_mtInput.Clear();
        if (m_pEncoder) {
            if (CFennorGraph* graph = GetGraph(0))
                graph->RemoveFilter(m_pEncoder.GetAddressOf());
            m_pEncoder.Reset();
        }
    }

    // GetOutputPin: the encoder's output pin 0 when there is an encoder, else the kept pin when
    // the codec passes the source on (passesOn), with a reference. E_FAIL for a codec that
    // needs its encoder, E_POINTER when no pin is kept.
    HRESULT HandOutPin(IPin** pin, bool passesOn, IPin* kept)
    {
        if (!pin)
            return E_POINTER;
        ReleaseOut(pin);
        if (m_pEncoder)
            return ::GetOutputPin(m_pEncoder.Get(), 0, pin);
        if (!passesOn)
            return Fail(E_FAIL, "The encoder filter is not connected");
        if (!kept)
            return Fail(E_POINTER, "No source pin is kept");
        kept->AddRef();
        *pin = kept;
        return S_OK;
    }

    // The connection from upstream to the encoder's input; unset until it is made.
    CTQMediaType m_mtInput;
    std::unique_ptr<Chooser> m_pSettings;
    Views m_views;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pEncoder;

private:
    Derived& Self() { return *static_cast<Derived*>(this); }
};

namespace FennorBEEncoderStream {

// The encoder ID of a codec settings object: its own ID when the component loader knows it,
// else the fallback.
inline GUID KnownEncoderId(const GUID& id, const GUID& fallback)
{
    GUID result = GUID_NULL;
    CZUVOMCLManager::Instance().GetKnownId(&result, &id, &fallback);
    return result;
}

// The same for a codec settings object, with the alias number of its class's own encoder.
template <class Codec>
GUID KnownEncoderId(const Codec* codec, unsigned long fallbackAlias)
{
    return KnownEncoderId(codec->guidEncoder, ZUVOFilterAliasId(fallbackAlias));
}

// Points view at the active codec object as the class of the view; E_POINTER when the object
// is not of that class.
template <class View>
HRESULT SetView(CPSDOM* codec, View** view)
{
    *view = dynamic_cast<View*>(codec);
    return *view ? S_OK : E_POINTER;
}

}  // namespace FennorBEEncoderStream
