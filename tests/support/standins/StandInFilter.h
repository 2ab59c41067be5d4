#pragma once
// The shared base of the stand-in filters: a filter of the filter kit with any number of input
// and output pins. Output pin i is fed by input pin i (or input 0 when there are fewer inputs),
// and by default it passes its input's samples, type and stream control calls through unchanged;
// a stand-in changes what it needs through the hooks below (types it takes, types it offers,
// what it does with a sample). Output pins answer IMediaSeeking by passing it to the pin that
// feeds their input. A filter without output pins is a sink: it answers IMediaSeeking itself the
// same way, reports itself as a renderer and sends EC_COMPLETE once every connected input has
// had its end of stream while the graph runs.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baseclasses/Filter.h"
#include "baseclasses/MediaType.h"
#include "baseclasses/Pin.h"
#include "tests/support/standins/StandInCallLog.h"

namespace standin {

// IMediaSeeking handed on to another object's IMediaSeeking, as a renderer or a transform filter
// passes seeking upstream. E_NOTIMPL while there is none.
class CSeekingPassThrough : public IMediaSeeking {
public:
    virtual ~CSeekingPassThrough() = default;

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

protected:
    // The IMediaSeeking the calls go to, with a reference; null when there is none.
    virtual Microsoft::WRL::ComPtr<IMediaSeeking> SeekingTarget() = 0;
};

// The IMediaSeeking of the pin connected to `pin`, or null.
Microsoft::WRL::ComPtr<IMediaSeeking> PeerSeeking(CBasePin& pin);

class CStandInFilter;

class CStandInInputPin : public CBaseInputPin {
public:
    CStandInInputPin(const wchar_t* name, CStandInFilter* filter, int index);

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT ProcessSample(IMediaSample* sample) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    int Index() const { return m_iIndex; }
    // The buffer size of the allocator agreed with the upstream pin; 0 before.
    long UpstreamBufferSize() const;

private:
    CStandInFilter* m_pOwner;
    int m_iIndex;
};

class CStandInOutputPin : public CBaseOutputPin, public CSeekingPassThrough {
public:
    CStandInOutputPin(const wchar_t* name, CStandInFilter* filter, int index);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    int Index() const { return m_iIndex; }

protected:
    Microsoft::WRL::ComPtr<IMediaSeeking> SeekingTarget() override;

private:
    CStandInFilter* m_pOwner;
    int m_iIndex;
};

class CStandInFilter : public CBaseFilter, public CSeekingPassThrough, public CRecorder {
public:
    // Pins named by the two lists; the module counts the filter among its live objects.
    CStandInFilter(const wchar_t* name, const CLSID& clsid, const std::vector<std::wstring>& inputs,
                   const std::vector<std::wstring>& outputs);
    ~CStandInFilter() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override;
    CBasePin* GetPin(int index) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Pause() override;

    int InputCount() const { return static_cast<int>(m_vInputs.size()); }
    int OutputCount() const { return static_cast<int>(m_vOutputs.size()); }
    CStandInInputPin& Input(int index) { return *m_vInputs[static_cast<size_t>(index)]; }
    CStandInOutputPin& Output(int index) { return *m_vOutputs[static_cast<size_t>(index)]; }
    // The input that feeds an output; the output an input feeds, or -1.
    int InputOf(int output) const { return output < InputCount() ? output : 0; }
    int OutputOf(int input) const { return input < OutputCount() ? input : -1; }

    // Hooks. S_OK when the input takes the type; by default any valid type.
    virtual HRESULT CheckInputType(int input, const CMediaType& type);
    // The output's types from position 0 (VFW_S_NO_MORE_ITEMS past the last); by default the
    // connected type of its input. Not asked while that input is unconnected.
    virtual HRESULT GetOutputType(int output, int position, CMediaType* type);
    // S_OK when the output may connect with the type; by default when it is one of the offered.
    virtual HRESULT CheckOutputType(int output, const CMediaType& type);
    // The size of one output buffer; by default the larger of the type's sample size and the
    // input allocator's buffers, at least 4096.
    virtual long OutputBufferSize(int output);
    // Called after an input pin connected.
    virtual HRESULT OnInputConnected(int input);
    // A sample on an input: by default one output sample with the input's times and flags,
    // filled by Transform and delivered on the input's output; dropped without one.
    virtual HRESULT OnReceive(int input, IMediaSample* sample);
    // Fills the output sample from the input sample (by default a copy of the bytes that fit).
    virtual HRESULT Transform(int input, IMediaSample* in, IMediaSample* out);
    // A new segment on an input (also after a flush): a stand-in with state per stream resets it.
    virtual void OnNewSegment(int input);
    // Whether a sink may send EC_COMPLETE once its inputs ended; by default it may. A stand-in
    // that stopped taking data after an error answers false.
    virtual bool MayComplete() const;

    // A delivery buffer of the output with the given times; the caller fills and delivers it.
    HRESULT NewOutputSample(int output, IMediaSample* times, Microsoft::WRL::ComPtr<IMediaSample>* sample);

protected:
    Microsoft::WRL::ComPtr<IMediaSeeking> SeekingTarget() override;

private:
    friend class CStandInInputPin;
    void OnEndOfStream(int input);
    void OnFlush(int input, bool begin);
    void SendCompleteIfDone();

    std::vector<std::unique_ptr<CStandInInputPin>> m_vInputs;
    std::vector<std::unique_ptr<CStandInOutputPin>> m_vOutputs;
    CCritSec m_csComplete;  // the sink's completion; never held while calling the graph
    bool m_bCompleteSent = false;
};

// A stand-in filter of the class Base that also answers the private interface Face (whose
// calls it records under faceName), and the IIDs of Face's base interfaces it lists.
template <class Base, class Face>
class CPrivateFace : public Base, public Face {
public:
    template <typename... Args>
    CPrivateFace(const char* faceName, std::initializer_list<IID> alsoAnswers, Args&&... arguments)
        : Base(std::forward<Args>(arguments)...), m_faceName(faceName), m_vAlsoAnswers(alsoAnswers)
    {
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return this->GetOwner()->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return this->GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return this->GetOwner()->Release(); }
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        bool answered = IsEqualIID(riid, __uuidof(Face)) != 0;
        for (const IID& also : m_vAlsoAnswers)
            answered = answered || IsEqualIID(riid, also);
        if (answered)
            return GetInterface(static_cast<Face*>(this), ppv);
        return Base::NonDelegatingQueryInterface(riid, ppv);
    }

protected:
    HRESULT Reserved(int slot) const { return this->RecordReserved(m_faceName, slot); }
    HRESULT Value(int slot, const char* operation, const std::string& value) const
    {
        return this->RecordValue(m_faceName, slot, operation, value);
    }
    const char* FaceName() const { return m_faceName; }

private:
    const char* m_faceName;
    std::vector<IID> m_vAlsoAnswers;
};

// Sets the buffers an output pin needs on its allocator: at least four of `size` bytes.
HRESULT SetBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, long size);

// The test renderer: a sink with one input that takes any type but a file reader's byte stream.
class CStandInTestRenderer : public CStandInFilter {
public:
    explicit CStandInTestRenderer(const CLSID& clsid);
    HRESULT CheckInputType(int input, const CMediaType& type) override;
};

}  // namespace standin
