/*
 * Keeps an ordered list of output pins with their selectors and types, and answers queries on it
 * by type, selector or position. A pin variable passed in is released before it is filled, so it
 * must hold null or a reference the caller owns. CopyFrom reads another connection position by
 * position and rebuilds it through Add, so Add's checks apply to copied entries too. The pairing
 * remembers positions, not pins: the connection may get new pins in place, but must not be cleared
 * or refilled while a pairing is in use.
 */
#include "batchencoder/job/ZUVOConnection.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Releases what *pin holds.
void ReleasePin(IPin** pin)
{
    if (*pin) {
        (*pin)->Release();
        *pin = nullptr;
    }
}

}  // namespace

bool CZUVOConnectonImpl::IsAnyStream(const GUID& majorType)
{
    return IsEqualGUID(majorType, MEDIATYPE_ZUVOAnyStream) != 0;
}

HRESULT CZUVOConnectonImpl::GetStream(IPin** pin, CTQMediaType* mediaType, StreamSelector* selector,
                                      const GUID* majorType, long index)
{
    if (!pin || !mediaType || !majorType)
        return E_POINTER;
    ReleasePin(pin);
    mediaType->Clear();
    const bool any = IsAnyStream(*majorType);
    long remaining = index;
    for (const ConnectionEntry& entry : m_vEntries) {
        if (!any && !IsEqualGUID(entry.majorType, *majorType))
            continue;
        // Counts down over matching entries only. With entries video, audio, video and index 1 for
        // video, the first entry lowers remaining from 1 to 0, the audio entry is skipped and the
        // third is returned. A negative index never meets 0 and ends in E_FAIL.
        if (remaining-- != 0)
            continue;
        // The type is copied before the pin is handed out, so a failure leaves the caller's pin
        // null with nothing to release.
        const HRESULT hr = mediaType->Set(&entry.mediaType);
        if (FAILED(hr)) {
            mediaType->Clear();
            return hr;
        }
        if (selector)
            *selector = entry.selector;
        entry.pin.CopyTo(pin);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CZUVOConnectonImpl::GetStreamBySelector(IPin** pin, const StreamSelector* selector, const GUID* majorType)
{
    if (!pin || !selector || !majorType)
        return E_POINTER;
    ReleasePin(pin);
    // The wildcard is refused because selectors are compared within one major type here; the
    // caller's pin is already null at this point.
    if (IsAnyStream(*majorType))
        return E_INVALIDARG;
    for (const ConnectionEntry& entry : m_vEntries) {
        if (IsEqualGUID(entry.majorType, *majorType) && entry.selector == *selector) {
            entry.pin.CopyTo(pin);
            return S_OK;
        }
    }
    return E_FAIL;
}

long CZUVOConnectonImpl::GetCount(const GUID* majorType)
{
    if (!majorType)
        return 0;
    if (IsAnyStream(*majorType))
        return static_cast<long>(m_vEntries.size());
    long count = 0;
    for (const ConnectionEntry& entry : m_vEntries) {
        if (IsEqualGUID(entry.majorType, *majorType))
            ++count;
    }
    return count;
}

HRESULT CZUVOConnectonImpl::Reserved(DWORD, DWORD, DWORD)
{
    return S_OK;
}

HRESULT CZUVOConnectonImpl::GetStreamAt(long index, IPin** pin, StreamSelector* selector, GUID* majorType,
                                        CTQMediaType* mediaType)
{
    // The range test comes before the pointer tests and before the first write, so a bad index
    // gives E_INVALIDARG even when pointers are null.
    if (index < 0 || static_cast<size_t>(index) >= m_vEntries.size())
        return E_INVALIDARG;
    if (!pin || !selector || !majorType || !mediaType)
        return E_POINTER;
    const ConnectionEntry& entry = m_vEntries[static_cast<size_t>(index)];
    ReleasePin(pin);
    selector->Clear();
    *majorType = GUID_NULL;
    mediaType->Clear();
    const HRESULT hr = mediaType->Set(&entry.mediaType);
    if (FAILED(hr)) {
        mediaType->Clear();
        return hr;
    }
    *selector = entry.selector;
    *majorType = entry.majorType;
    entry.pin.CopyTo(pin);
    return S_OK;
}

HRESULT CZUVOConnectonImpl::ReplaceStream(IPin** oldPin, IPin** newPin, const CTQMediaType* mediaType)
{
    if (!oldPin || !newPin)
        return E_POINTER;
    if (m_vEntries.empty())
        return E_INVALIDARG;
    for (ConnectionEntry& entry : m_vEntries) {
        // Compares plain interface pointers, so a null *oldPin finds the first entry that an
        // earlier replacement left without a pin.
        if (entry.pin.Get() != *oldPin)
            continue;
        // The copy is made before the entry is touched: if it fails, the entry keeps its old pin
        // and type.
        CTQMediaType copy;
        if (mediaType) {
            const HRESULT hr = copy.Set(mediaType);
            if (FAILED(hr))
                return hr;
        }
        // The new pin is referenced before the old one is released: replacing a pin by itself,
        // or by another pin of the filter that only the old pin kept alive, must not free it on
        // the way.
        Microsoft::WRL::ComPtr<IPin> replacement(*newPin);
        // After the swap, replacement holds the old pin and releases it on leaving the scope.
        entry.pin.Swap(replacement);
        entry.mediaType = std::move(copy);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CZUVOConnectonImpl::Add(IPin** pin, const StreamSelector* selector, const GUID* majorType,
                                const CTQMediaType* mediaType)
{
    // Queries read the wildcard as all entries, so an entry stored under it could not be asked for
    // by its own type.
    if (!pin || !*pin || !selector || !selector->IsSet() || !majorType || IsEqualGUID(*majorType, GUID_NULL) ||
        IsAnyStream(*majorType))
        return E_INVALIDARG;
    // The entry is filled before it joins the list, so a failed type copy appends nothing.
    ConnectionEntry entry;
    if (mediaType) {
        const HRESULT hr = entry.mediaType.Set(mediaType);
        if (FAILED(hr))
            return hr;
    }
    entry.pin = *pin;
    entry.selector = *selector;
    entry.majorType = *majorType;
    try {
        m_vEntries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CZUVOConnectonImpl::Clear()
{
    m_vEntries.clear();
}

HRESULT CZUVOConnectonImpl::CopyFrom(IZUVOConnection* other)
{
    if (!other)
        return E_POINTER;
    // Clearing first would leave nothing to copy.
    if (other == static_cast<IZUVOConnection*>(this))
        return S_OK;
    Clear();
    const long count = other->GetCount(&MEDIATYPE_ZUVOAnyStream);
    // The old entries are gone by now, so an empty source leaves this connection empty as well as
    // returning the error.
    if (count <= 0)
        return E_INVALIDARG;
    for (long i = 0; i < count; ++i) {
        Microsoft::WRL::ComPtr<IPin> pin;
        StreamSelector selector;
        GUID majorType = GUID_NULL;
        CTQMediaType mediaType;
        HRESULT hr = other->GetStreamAt(i, pin.GetAddressOf(), &selector, &majorType, &mediaType);
        if (FAILED(hr))
            return hr;
        IPin* raw = pin.Get();
        // Add takes its own reference, and pin drops the one from GetStreamAt at the end of the
        // round. An entry whose pin was replaced by null stops the copy here.
        hr = Add(&raw, &selector, &majorType, &mediaType);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CZUVOConnectionPairing::Take(const StreamSelector& selector, const GUID& majorType, IPin** pin,
                                     CTQMediaType* mediaType)
{
    if (!m_pConnection || !pin || !mediaType)
        return E_POINTER;
    ReleasePin(pin);
    mediaType->Clear();
    const long count = m_pConnection->GetCount(&MEDIATYPE_ZUVOAnyStream);
    for (long i = 0; i < count; ++i) {
        if (std::find(m_vTaken.begin(), m_vTaken.end(), i) != m_vTaken.end())
            continue;
        Microsoft::WRL::ComPtr<IPin> candidate;
        StreamSelector entrySelector;
        GUID entryMajor = GUID_NULL;
        CTQMediaType entryType;
        const HRESULT hr =
            m_pConnection->GetStreamAt(i, candidate.GetAddressOf(), &entrySelector, &entryMajor, &entryType);
        if (FAILED(hr))
            return hr;
        // An entry without a pin is passed over and not marked as taken.
        if (!IsEqualGUID(entryMajor, majorType) || entrySelector != selector || !candidate)
            continue;
        const HRESULT copied = mediaType->Set(&entryType);
        if (FAILED(copied))
            return copied;
        // The position is recorded before the pin is handed over; if the list cannot grow, the
        // entry stays free for a later request and the caller's pin stays null.
        try {
            m_vTaken.push_back(i);
        } catch (const std::bad_alloc&) {
            mediaType->Clear();
            return E_OUTOFMEMORY;
        }
        *pin = candidate.Detach();
        return S_OK;
    }
    // With two entries of equal type and selector, the first request gets position 0, the second
    // position 1 and the third ends here. S_FALSE passes SUCCEEDED, so a caller has to test for it
    // or for the null pin.
    return S_FALSE;
}
