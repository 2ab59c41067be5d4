/*
 * Turns a stream number into a selector holding either an index or an identifier, and keeps the
 * list of stream requests that carry such selectors. Each request is a separate heap object,
 * filled before the list takes it, so a pointer from GetAt survives later calls of Add and ends
 * with Clear or a successful Assign from another list.
 */
#include "batchencoder/job/ZUVOStreamSelector.h"

#include <new>

// ---------------------------------------------------------------------------------------------
// StreamSelector

void StreamSelector::Clear()
{
    *this = StreamSelector();
}

void StreamSelector::SetIndex(WORD index)
{
    // Clearing first drops an identifier set earlier, so a selector set here selects by index
    // alone.
    Clear();
    m_wIndex = index;
    m_bSet = 1;
}

void StreamSelector::SetID(BYTE id)
{
    Clear();
    m_bID = id;
    m_bSet = 1;
}

void StreamSelector::SetFromInt(long value)
{
    // Splits one number into ranges: below 32 an index, 32 to 999 an identifier capped at 255,
    // from 1000 an index offset by 1000. So -1 gives index 0, 5 index 5, 189 identifier 189, 300
    // identifier 255 and 1040 index 40, which could not be written without the offset.
    if (value < 32)
        SetIndex(static_cast<WORD>(value < 0 ? 0 : value));
    else if (value < 1000)
        SetID(static_cast<BYTE>(value > 255 ? 255 : value));
    else
        SetIndex(static_cast<WORD>(value - 1000));
}

bool StreamSelector::operator!=(const StreamSelector& other) const
{
    // m_bSet is left out, so a selector that was never set can equal a set one with the same three
    // values.
    return m_bID != other.m_bID || m_bIDEx != other.m_bIDEx || m_wIndex != other.m_wIndex;
}

// ---------------------------------------------------------------------------------------------
// StreamRequestList

HRESULT StreamRequestList::Add(const GUID* kind, const StreamSelector* selector, const AM_MEDIA_TYPE* mediaType,
                               BYTE flag, LONG resizeMode, LONG imageEnhanceMode)
{
    if (!kind || !selector)
        return E_POINTER;
    std::unique_ptr<StreamRequest> request(new (std::nothrow) StreamRequest);
    if (!request)
        return E_OUTOFMEMORY;
    request->kind = *kind;
    request->selector = *selector;
    request->lResizeMode = resizeMode;
    request->lImageEnhanceMode = imageEnhanceMode;
    request->bFlag = flag;
    if (mediaType) {
        const HRESULT hr = request->mediaType.Set(mediaType);
        if (FAILED(hr))
            return hr;
        // Cleared only once a type has been copied; a request without one keeps the default of
        // StreamRequest.
        request->bNoMediaType = 0;
    }
    CAutoLock lock(m_lock);
    try {
        m_vRequests.push_back(std::move(request));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void StreamRequestList::Clear()
{
    CAutoLock lock(m_lock);
    m_vRequests.clear();
}

HRESULT StreamRequestList::Assign(const StreamRequestList& other)
{
    if (this == &other)
        return S_OK;
    // The copies are built aside, so a failure leaves this list as it was. The lock of other is
    // not taken: its requests must stay unchanged during the copy.
    std::vector<std::unique_ptr<StreamRequest>> copies;
    try {
        copies.reserve(other.m_vRequests.size());
        for (const auto& request : other.m_vRequests) {
            std::unique_ptr<StreamRequest> copy(new StreamRequest);
            copy->kind = request->kind;
            copy->selector = request->selector;
            copy->bNoMediaType = request->bNoMediaType;
            copy->lResizeMode = request->lResizeMode;
            copy->lImageEnhanceMode = request->lImageEnhanceMode;
            copy->bFlag = request->bFlag;
            const HRESULT hr = copy->mediaType.Set(&request->mediaType);
            if (FAILED(hr))
                return hr;
            copies.push_back(std::move(copy));
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    CAutoLock lock(m_lock);
    // Destroys the previous requests, and with them what earlier GetAt pointers refer to.
    m_vRequests = std::move(copies);
    return S_OK;
}

unsigned long StreamRequestList::GetCount() const
{
    CAutoLock lock(m_lock);
    return static_cast<unsigned long>(m_vRequests.size());
}

const StreamRequest* StreamRequestList::GetAt(unsigned long index) const
{
    CAutoLock lock(m_lock);
    return index < m_vRequests.size() ? m_vRequests[index].get() : nullptr;
}

HRESULT StreamRequestList::HasKind(const GUID* kind) const
{
    if (!kind)
        return S_FALSE;
    CAutoLock lock(m_lock);
    for (const auto& request : m_vRequests) {
        if (IsEqualGUID(request->kind, *kind))
            return S_OK;
    }
    // Both answers pass SUCCEEDED, so callers must compare with S_OK.
    return S_FALSE;
}
