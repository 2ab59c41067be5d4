#pragma once
// Pins of the module's own filters: the common IPin (connection, media-type agreement, the
// media-type enumerator), the input pin with IMemInputPin, and the output pin that agrees an
// allocator with its peer and delivers samples. A pin's references are its filter's: a pin
// lives exactly as long as the filter that owns it.
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <atomic>
#include <string>

#include "baseclasses/Filter.h"
#include "baseclasses/MediaType.h"
#include "baseclasses/Unknown.h"

class CBasePin : public CUnknown, public IPin {
public:
    CBasePin(const wchar_t* name, CBaseFilter* filter, PIN_DIRECTION direction);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Counted on the filter.
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // IPin
    STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // What a concrete pin supplies.
    // S_OK when the pin can carry the type; any other code refuses it.
    virtual HRESULT CheckMediaType(const CMediaType& type) = 0;
    // The pin's preferred types, from position 0; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* type);
    // Called with the agreed type during a connection; stores it.
    virtual HRESULT SetMediaType(const CMediaType& type);
    // Checks the peer before any type is tried (by default: the opposite direction).
    virtual HRESULT CheckConnect(IPin* pin);
    // The last step of a connection; a failure undoes it.
    virtual HRESULT CompleteConnect(IPin* receivePin);
    // Releases what the connection set up.
    virtual HRESULT BreakConnect();
    // State changes of the filter, under the filter's lock.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start);

    const std::wstring& GetName() const { return m_wsName; }
    CBaseFilter* GetFilter() const { return m_pFilter; }
    bool IsConnected() const { return m_pConnected != nullptr; }
    // The peer without a reference of the caller's, or null.
    IPin* GetConnected() const { return m_pConnected.Get(); }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    REFERENCE_TIME GetSegmentStart() const { return m_tSegmentStart; }
    REFERENCE_TIME GetSegmentStop() const { return m_tSegmentStop; }
    double GetSegmentRate() const { return m_dSegmentRate; }

protected:
    // Tries one type: own check, then the peer's ReceiveConnection, then CompleteConnect.
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType& type);
    // Tries the types of an enumerator that fit the partial type, in order.
    HRESULT TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);
    // The peer's types first, then the own ones.
    HRESULT AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* partial);
    // Drops the connection without asking the peer.
    void ResetConnection();

    std::wstring m_wsName;
    CBaseFilter* m_pFilter;
    PIN_DIRECTION m_eDirection;
    Microsoft::WRL::ComPtr<IPin> m_pConnected;
    CMediaType m_mt;
    REFERENCE_TIME m_tSegmentStart = 0;
    REFERENCE_TIME m_tSegmentStop = MAXLONGLONG;
    double m_dSegmentRate = 1.0;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const wchar_t* name, CBaseFilter* filter);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPin: the stream control calls of the upstream pin. A derived pin that passes them on
    // calls these first.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    // Checks the streaming state and a type change carried by the sample, then ProcessSample.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // What a concrete input pin does with a sample that may be processed.
    virtual HRESULT ProcessSample(IMediaSample* sample);

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT BreakConnect() override;

    bool IsFlushing() const { return m_bFlushing.load(); }
    bool HasReceivedEndOfStream() const { return m_bEndOfStream.load(); }

protected:
    // S_OK when a sample may be processed now: connected, not stopped, not flushing, before
    // end of stream.
    HRESULT CheckStreaming();

    Microsoft::WRL::ComPtr<IMemAllocator> m_pAllocator;
    bool m_bReadOnly = false;
    std::atomic<bool> m_bFlushing{false};
    std::atomic<bool> m_bEndOfStream{false};
};

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(const wchar_t* name, CBaseFilter* filter);
    ~CBaseOutputPin() override;

    // IPin: an output pin receives no stream control calls.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // The buffers this pin needs: set them on the allocator (IMemAllocator::SetProperties) from
    // the peer's request and check what the allocator granted.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    // Commit and decommit the allocator with the filter's state.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Streaming, called on the thread that produces the samples.
    HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    IMemAllocator* GetAllocatorInUse() const { return m_pAllocator.Get(); }

protected:
    // The peer's allocator when it offers one and accepts the buffer sizes, else a new
    // standard memory allocator.
    HRESULT DecideAllocator(IMemInputPin* input);

    Microsoft::WRL::ComPtr<IMemInputPin> m_pInputPin;
    Microsoft::WRL::ComPtr<IMemAllocator> m_pAllocator;
};
