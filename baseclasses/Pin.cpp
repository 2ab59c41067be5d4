/*
 * Connects pins, agrees on a media type and an allocator, and moves samples from an output pin to
 * the input pin it feeds. Connect runs on the pin that starts; it tries types through
 * AttemptConnection, which calls the peer's ReceiveConnection and then its own CompleteConnect,
 * where an output pin settles the allocator. Connecting and disconnecting need a stopped filter
 * and hold the filter's lock. Once connected, Deliver calls the peer's Receive, which in
 * CBaseInputPin checks the stream state before ProcessSample sees the sample. References to a pin
 * are counted on its filter.
 */
#include "baseclasses/Pin.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <cstring>
#include <new>

using Microsoft::WRL::ComPtr;

namespace {

// IEnumMediaTypes over a pin's preferred types (CBasePin::GetMediaType), keeping the pin
// (and so its filter) alive.
class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pin, int position)
        : CUnknown(L"CEnumMediaTypes", nullptr), m_pPin(pin), m_iPosition(position)
    {
        m_pPin->AddRef();
    }
    ~CEnumMediaTypes() override { m_pPin->Release(); }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IEnumMediaTypes))
            return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // Each type is built in a temporary CMediaType and handed out as a separate CoTaskMem record,
    // which the caller frees with DeleteMediaType. Anything but S_OK from GetMediaType ends the
    // list, VFW_S_NO_MORE_ITEMS included, although that is a success code. With two types and a
    // count of 3 from the start, *fetched is 2 and the result is S_FALSE.
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override
    {
        if (!types || (count > 1 && !fetched))
            return E_POINTER;
        ULONG done = 0;
        while (done < count) {
            CMediaType type;
            if (m_pPin->GetMediaType(m_iPosition, &type) != S_OK)
                break;
            AM_MEDIA_TYPE* copy = CreateMediaType(&type);
            if (!copy) {
                // A failed call hands out nothing: if the third copy fails, the two already stored
                // are deleted and their slots set to null, so the caller has nothing to free.
                for (ULONG i = 0; i < done; ++i) {
                    DeleteMediaType(types[i]);
                    types[i] = nullptr;
                }
                if (fetched)
                    *fetched = 0;
                return E_OUTOFMEMORY;
            }
            types[done++] = copy;
            ++m_iPosition;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override
    {
        while (count > 0) {
            CMediaType type;
            if (m_pPin->GetMediaType(m_iPosition, &type) != S_OK)
                return S_FALSE;
            ++m_iPosition;
            --count;
        }
        return S_OK;
    }

    STDMETHODIMP Reset() override
    {
        m_iPosition = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(IEnumMediaTypes** clone) override
    {
        if (!clone)
            return E_POINTER;
        *clone = nullptr;
        auto* copy = new (std::nothrow) CEnumMediaTypes(m_pPin, m_iPosition);
        if (!copy)
            return E_OUTOFMEMORY;
        return GetInterface(static_cast<IEnumMediaTypes*>(copy), reinterpret_cast<void**>(clone));
    }

private:
    CBasePin* m_pPin;
    int m_iPosition;
};

// Frees every type an enumerator handed out.
class CEnumeratedType {
public:
    CEnumeratedType() = default;
    ~CEnumeratedType() { DeleteMediaType(m_pType); }
    CEnumeratedType(const CEnumeratedType&) = delete;
    CEnumeratedType& operator=(const CEnumeratedType&) = delete;
    AM_MEDIA_TYPE** Receive()
    {
        DeleteMediaType(m_pType);
        m_pType = nullptr;
        return &m_pType;
    }
    AM_MEDIA_TYPE* Get() const { return m_pType; }

private:
    AM_MEDIA_TYPE* m_pType = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CBasePin

CBasePin::CBasePin(const wchar_t* name, CBaseFilter* filter, PIN_DIRECTION direction)
    : CUnknown(name, nullptr), m_wsName(name ? name : L""), m_pFilter(filter), m_eDirection(direction)
{
}

CBasePin::~CBasePin() = default;

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IPin))
        return GetInterface(static_cast<IPin*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Passes the reference to the filter, so a client that holds only a pin keeps the whole filter
// alive. Releasing a pin likewise lowers the filter's count and does not delete the pin itself;
// its lifetime is the business of the filter that owns it.
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef()
{
    return m_pFilter->AddRef();
}

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease()
{
    return m_pFilter->Release();
}

// Starts a connection from this side. A fully specified type is tried alone, and its failure is
// final; a missing or partial one leads to a search through both pins' lists. Failures from
// CheckConnect onwards end in BreakConnect, which gives back what CheckConnect may have stored,
// such as the output pin's IMemInputPin.
STDMETHODIMP CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type)
{
    if (!receivePin)
        return E_POINTER;
    CAutoLock lock(m_pFilter->FilterLock());
    if (m_pConnected)
        return VFW_E_ALREADY_CONNECTED;
    if (!m_pFilter->IsStopped())
        return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    if (type) {
        CMediaType wanted(*type);
        if (!wanted.IsPartiallySpecified()) {
            hr = AttemptConnection(receivePin, wanted);
            if (FAILED(hr)) {
                BreakConnect();
                return hr;
            }
            return S_OK;
        }
    }
    hr = AgreeMediaType(receivePin, type);
    if (FAILED(hr))
        BreakConnect();
    return hr;
}

// Asks the peer's list first and this pin's own list second. A telling error is kept over the
// general one: if the peer's types fail with E_OUTOFMEMORY and the own list yields only
// VFW_E_NO_ACCEPTABLE_TYPES, the caller gets E_OUTOFMEMORY. An enumerator that cannot be had is
// passed over.
HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* partial)
{
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    ComPtr<IEnumMediaTypes> peerTypes;
    if (SUCCEEDED(receivePin->EnumMediaTypes(&peerTypes)) && peerTypes) {
        HRESULT hr = TryMediaTypes(receivePin, partial, peerTypes.Get());
        if (SUCCEEDED(hr))
            return S_OK;
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
            last = hr;
    }
    ComPtr<IEnumMediaTypes> ownTypes;
    if (SUCCEEDED(EnumMediaTypes(&ownTypes)) && ownTypes) {
        HRESULT hr = TryMediaTypes(receivePin, partial, ownTypes.Get());
        if (SUCCEEDED(hr))
            return S_OK;
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
            last = hr;
    }
    return last;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types)
{
    CMediaType pattern;
    if (partial)
        pattern = *partial;
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        CEnumeratedType item;
        ULONG fetched = 0;
        if (types->Next(1, item.Receive(), &fetched) != S_OK || fetched != 1 || !item.Get())
            break;
        if (partial && !pattern.MatchesPartial(*item.Get()))
            continue;
        CMediaType candidate(*item.Get());
        HRESULT hr = AttemptConnection(receivePin, candidate);
        if (SUCCEEDED(hr))
            return S_OK;
        // A refused type only means "not this one"; other failures say why nothing worked.
        if (last == VFW_E_NO_ACCEPTABLE_TYPES && hr != VFW_E_TYPE_NOT_ACCEPTED && hr != E_FAIL &&
            hr != E_INVALIDARG)
            last = hr;
    }
    return last;
}

// Runs one type through the handshake, and the order counts: check the type, store it, note the
// peer, ask the peer, then complete. CompleteConnect comes last because the peer must have
// accepted before details such as the allocator are settled with it.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType& type)
{
    HRESULT hr = CheckMediaType(type);
    // CheckMediaType may say no with S_FALSE, which a SUCCEEDED test would let through; it is
    // turned into VFW_E_TYPE_NOT_ACCEPTED so that callers see a failure.
    if (hr != S_OK)
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    hr = SetMediaType(type);
    if (FAILED(hr))
        return hr;

    // Set before the call so that a peer that queries this pin during ReceiveConnection already
    // finds it connected, with its type in place.
    m_pConnected = receivePin;
    hr = receivePin->ReceiveConnection(this, &type);
    if (FAILED(hr)) {
        ResetConnection();
        return hr;
    }
    hr = CompleteConnect(receivePin);
    if (FAILED(hr)) {
        // By now the peer regards itself as connected, so it has to be told; ResetConnection
        // clears just this side.
        receivePin->Disconnect();
        ResetConnection();
        BreakConnect();
        return hr;
    }
    return S_OK;
}

void CBasePin::ResetConnection()
{
    m_pConnected.Reset();
    m_mt.Clear();
}

// The answering half of Connect, called on the peer of the pin that started. It tests this pin and
// this filter, since the caller could test only its own, and then takes the one type offered or
// refuses it: no search happens here.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type)
{
    if (!connector || !type)
        return E_POINTER;
    CAutoLock lock(m_pFilter->FilterLock());
    if (m_pConnected)
        return VFW_E_ALREADY_CONNECTED;
    if (!m_pFilter->IsStopped())
        return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    HRESULT copied = S_OK;
    CMediaType offered(*type, &copied);
    if (FAILED(copied)) {
        BreakConnect();
        return copied;
    }
    if (CheckMediaType(offered) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    hr = SetMediaType(offered);
    if (SUCCEEDED(hr)) {
        m_pConnected = connector;
        hr = CompleteConnect(connector);
    }
    if (FAILED(hr)) {
        ResetConnection();
        BreakConnect();
        return hr;
    }
    return S_OK;
}

STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock lock(m_pFilter->FilterLock());
    if (!m_pFilter->IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!m_pConnected)
        return S_FALSE;
    // BreakConnect goes first so that an override can still reach the peer through m_pConnected.
    // Only this side is undone; the peer needs its own Disconnect call.
    BreakConnect();
    ResetConnection();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pin)
{
    if (!pin)
        return E_POINTER;
    CAutoLock lock(m_pFilter->FilterLock());
    *pin = m_pConnected.Get();
    if (!*pin)
        return VFW_E_NOT_CONNECTED;
    (*pin)->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    CAutoLock lock(m_pFilter->FilterLock());
    if (!m_pConnected) {
        std::memset(type, 0, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info)
{
    if (!info)
        return E_POINTER;
    info->pFilter = m_pFilter;
    m_pFilter->AddRef();
    size_t length = m_wsName.size();
    if (length >= MAX_PIN_NAME)
        length = MAX_PIN_NAME - 1;
    m_wsName.copy(info->achName, length);
    info->achName[length] = L'\0';
    info->dir = m_eDirection;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction)
{
    if (!direction)
        return E_POINTER;
    *direction = m_eDirection;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id)
{
    if (!id)
        return E_POINTER;
    size_t bytes = (m_wsName.size() + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id)
        return E_OUTOFMEMORY;
    std::memcpy(*id, m_wsName.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    HRESULT copied = S_OK;
    CMediaType offered(*type, &copied);
    if (FAILED(copied))
        return S_FALSE;
    return CheckMediaType(offered) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types)
{
    if (!types)
        return E_POINTER;
    *types = nullptr;
    auto* enumerator = new (std::nothrow) CEnumMediaTypes(this, 0);
    if (!enumerator)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumMediaTypes*>(enumerator), reinterpret_cast<void**>(types));
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    m_tSegmentStart = start;
    m_tSegmentStop = stop;
    m_dSegmentRate = rate;
    return S_OK;
}

// The default list is empty, so a pin that does not override this relies on the peer's types or on
// a full type passed to Connect.
HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType& type)
{
    return m_mt.Set(type);
}

HRESULT CBasePin::CheckConnect(IPin* pin)
{
    PIN_DIRECTION direction = PINDIR_INPUT;
    HRESULT hr = pin->QueryDirection(&direction);
    if (FAILED(hr))
        return hr;
    return direction == m_eDirection ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*)
{
    return S_OK;
}

// The undo hook for CheckConnect and CompleteConnect. It can run twice in one failed Connect, from
// AttemptConnection and again from Connect, and with m_pConnected either still set, as in
// Disconnect, or already cleared. An override has to cope with all of these.
HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::Active()
{
    return S_OK;
}

HRESULT CBasePin::Inactive()
{
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME)
{
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CBaseInputPin

CBaseInputPin::CBaseInputPin(const wchar_t* name, CBaseFilter* filter) : CBasePin(name, filter, PINDIR_INPUT)
{
}

CBaseInputPin::~CBaseInputPin() = default;

HRESULT STDMETHODCALLTYPE CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IMemInputPin))
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

// Marks the end so that CheckStreaming rejects later samples with VFW_E_SAMPLE_REJECTED_EOS until
// EndFlush, Active or Inactive clears the mark. During a flush the notice is dropped with S_FALSE,
// as it belongs to the data being thrown away.
STDMETHODIMP CBaseInputPin::EndOfStream()
{
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (m_bFlushing.load())
        return S_FALSE;
    m_bEndOfStream = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    m_bFlushing = false;
    m_bEndOfStream = false;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator)
{
    if (!allocator)
        return E_POINTER;
    *allocator = nullptr;
    CAutoLock lock(m_pFilter->FilterLock());
    if (!m_pAllocator) {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IMemAllocator, reinterpret_cast<void**>(m_pAllocator.GetAddressOf()));
        if (FAILED(hr))
            return hr;
    }
    *allocator = m_pAllocator.Get();
    (*allocator)->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_pFilter->FilterLock());
    m_pAllocator = allocator;
    m_bReadOnly = readOnly != FALSE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*)
{
    return E_NOTIMPL;
}

// The order decides which answer wins: a flush gives S_FALSE even after the end of stream, a quiet
// refusal rather than an error. Callers must compare with S_OK, since S_FALSE passes SUCCEEDED.
HRESULT CBaseInputPin::CheckStreaming()
{
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (m_pFilter->IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing.load())
        return S_FALSE;
    if (m_bEndOfStream.load())
        return VFW_E_SAMPLE_REJECTED_EOS;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;

    // A sample may announce a new format; the pin must accept it before taking the sample.
    AM_MEDIA_TYPE* changed = nullptr;
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        HRESULT copied = S_OK;
        CMediaType type(*changed, &copied);
        DeleteMediaType(changed);
        if (FAILED(copied))
            return copied;
        if (CheckMediaType(type) != S_OK)
            return VFW_E_INVALIDMEDIATYPE;
        // This lock covers only the type change and ends with the block, so ProcessSample runs
        // outside it and a slow one does not hold up Stop, which needs the same lock.
        CAutoLock lock(m_pFilter->FilterLock());
        hr = SetMediaType(type);
        if (FAILED(hr))
            return hr;
    }
    return ProcessSample(sample);
}

// *processed counts accepted samples only: if the second of three is refused with S_FALSE, it is 1
// and S_FALSE is returned. A count of 0 or less gives S_OK.
STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed)
{
    if (!samples || !processed)
        return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK)
            break;
        ++*processed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    return S_FALSE;
}

HRESULT CBaseInputPin::ProcessSample(IMediaSample*)
{
    return S_OK;
}

HRESULT CBaseInputPin::Active()
{
    m_bFlushing = false;
    m_bEndOfStream = false;
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    m_bEndOfStream = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    m_pAllocator.Reset();
    m_bReadOnly = false;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CBaseOutputPin

CBaseOutputPin::CBaseOutputPin(const wchar_t* name, CBaseFilter* filter) : CBasePin(name, filter, PINDIR_OUTPUT)
{
}

CBaseOutputPin::~CBaseOutputPin() = default;

STDMETHODIMP CBaseOutputPin::EndOfStream()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush()
{
    return E_UNEXPECTED;
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin)
{
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    ComPtr<IMemInputPin> input;
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(input.GetAddressOf()));
    if (FAILED(hr))
        return VFW_E_NO_TRANSPORT;
    m_pInputPin = input;
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*)
{
    if (!m_pInputPin)
        return VFW_E_NO_TRANSPORT;
    return DecideAllocator(m_pInputPin.Get());
}

// Tries the peer's allocator first and falls back to a new standard one when the sizing or the
// peer's consent fails. m_pAllocator is set only after both DecideBufferSize and NotifyAllocator
// succeed, so it names an allocator that both pins agreed on.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* input)
{
    ALLOCATOR_PROPERTIES request{};
    // An input pin may answer E_NOTIMPL, as CBaseInputPin does; the request then stays all zeros,
    // and the alignment is raised from 0 to 1 below.
    input->GetAllocatorRequirements(&request);
    if (request.cbAlign == 0)
        request.cbAlign = 1;

    ComPtr<IMemAllocator> allocator;
    if (SUCCEEDED(input->GetAllocator(&allocator)) && allocator) {
        // Sized on a copy because DecideBufferSize may change the figures, and the second attempt
        // has to start from the peer's request again.
        ALLOCATOR_PROPERTIES props = request;
        if (SUCCEEDED(DecideBufferSize(allocator.Get(), &props)) &&
            SUCCEEDED(input->NotifyAllocator(allocator.Get(), FALSE))) {
            m_pAllocator = allocator;
            return S_OK;
        }
        // GetAddressOf below does not release what the pointer holds, so it must be empty first.
        allocator.Reset();
    }

    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                  reinterpret_cast<void**>(allocator.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    ALLOCATOR_PROPERTIES props = request;
    hr = DecideBufferSize(allocator.Get(), &props);
    if (FAILED(hr))
        return hr;
    hr = input->NotifyAllocator(allocator.Get(), FALSE);
    if (FAILED(hr))
        return hr;
    m_pAllocator = allocator;
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect()
{
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator.Reset();
    }
    m_pInputPin.Reset();
    return S_OK;
}

// Commit gives the allocator its memory; before that, GetBuffer fails and so does
// GetDeliveryBuffer. Without an allocator there is nothing to prepare, and the pin still reports
// success.
HRESULT CBaseOutputPin::Active()
{
    return m_pAllocator ? m_pAllocator->Commit() : S_OK;
}

// Decommitting also wakes a thread that waits in GetBuffer, so a streaming thread is not left
// hanging when the filter stops.
HRESULT CBaseOutputPin::Inactive()
{
    return m_pAllocator ? m_pAllocator->Decommit() : S_OK;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

// Passes on the peer's answer unchanged, so a sender has to look for anything other than S_OK:
// CBaseInputPin, for one, returns S_FALSE during a flush.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample)
{
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(sample);
}

// Stream notices travel through m_pConnected, as they are IPin methods, while samples go through
// m_pInputPin.
HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    return m_pConnected ? m_pConnected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    return m_pConnected ? m_pConnected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    return m_pConnected ? m_pConnected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return m_pConnected ? m_pConnected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}
