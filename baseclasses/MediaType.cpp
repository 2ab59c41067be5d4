/*
 * Manages the ownership that a plain AM_MEDIA_TYPE leaves to its user: a format block from
 * CoTaskMemAlloc and a counted reference in pUnk. The free functions do the deep copying and
 * freeing, and CMediaType builds on them so that each block has one owner. Its methods that
 * allocate do so before they free the old block, so a failed allocation leaves the earlier value
 * in place.
 */
#include "baseclasses/MediaType.h"

#include <cstring>
#include <utility>

namespace {

// Overwrites the pointers without freeing them, so the record has to be new or just emptied by
// FreeMediaType.
void InitEmpty(AM_MEDIA_TYPE& type)
{
    std::memset(&type, 0, sizeof(type));
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = 1;
}

}  // namespace

void FreeMediaType(AM_MEDIA_TYPE& type)
{
    if (type.pbFormat) {
        CoTaskMemFree(type.pbFormat);
        type.pbFormat = nullptr;
    }
    type.cbFormat = 0;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* type)
{
    if (!type)
        return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source)
{
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    // After the plain assignment both records point at the same format block, so the target's
    // pointer is dropped at once. Source and target must be different records, or the source's
    // format would be lost before it is read.
    target->pbFormat = nullptr;
    target->cbFormat = 0;
    if (source->cbFormat != 0 && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            // No reference has been added yet; leaving the pointer would let a later FreeMediaType
            // release one that belongs to the source.
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
        target->cbFormat = source->cbFormat;
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source)
{
    if (!source)
        return nullptr;
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type)
        return nullptr;
    if (FAILED(CopyMediaType(type, source))) {
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

CMediaType::CMediaType()
{
    InitEmpty(*this);
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& source, HRESULT* result)
{
    // Set frees the old contents, so the pointers have to be null before it runs.
    InitEmpty(*this);
    HRESULT hr = Set(source);
    if (FAILED(hr) && result)
        *result = hr;
}

CMediaType::CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other))
{
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& source)
{
    Set(source);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& source)
{
    Set(source);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& source)
{
    if (&source == static_cast<const AM_MEDIA_TYPE*>(this))
        return S_OK;
    // Copied aside first: the source may share its format with this record's.
    AM_MEDIA_TYPE copy;
    HRESULT hr = CopyMediaType(&copy, &source);
    if (FAILED(hr))
        return hr;
    FreeMediaType(*this);
    // The local copy is a plain record with no destructor, so this assignment hands over its block
    // and reference without counting them again.
    static_cast<AM_MEDIA_TYPE&>(*this) = copy;
    return S_OK;
}

void CMediaType::Clear()
{
    FreeMediaType(*this);
    InitEmpty(*this);
}

// Sample size, the fixed-size and compression flags and pUnk are not compared.
bool CMediaType::operator==(const AM_MEDIA_TYPE& other) const
{
    if (!IsEqualGUID(majortype, other.majortype) || !IsEqualGUID(subtype, other.subtype) ||
        !IsEqualGUID(formattype, other.formattype) || cbFormat != other.cbFormat)
        return false;
    if (cbFormat == 0)
        return true;
    if (!pbFormat || !other.pbFormat)
        return pbFormat == other.pbFormat;
    return std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0;
}

// Not symmetric: a pattern with only the major type set to video accepts any video type, but a
// fully specified video type used as the pattern does not accept that open one. With a null format
// type here, the other's format block is ignored as well.
bool CMediaType::MatchesPartial(const AM_MEDIA_TYPE& other) const
{
    if (!IsEqualGUID(majortype, GUID_NULL) && !IsEqualGUID(majortype, other.majortype))
        return false;
    if (!IsEqualGUID(subtype, GUID_NULL) && !IsEqualGUID(subtype, other.subtype))
        return false;
    if (!IsEqualGUID(formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, other.formattype) || cbFormat != other.cbFormat)
            return false;
        if (cbFormat != 0 && (!pbFormat || !other.pbFormat ||
                              std::memcmp(pbFormat, other.pbFormat, cbFormat) != 0))
            return false;
    }
    return true;
}

bool CMediaType::IsPartiallySpecified() const
{
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(subtype, GUID_NULL) ||
           IsEqualGUID(formattype, GUID_NULL);
}

void CMediaType::SetSampleSize(ULONG size)
{
    if (size == 0) {
        SetVariableSize();
        return;
    }
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
}

void CMediaType::SetVariableSize()
{
    bFixedSizeSamples = FALSE;
    lSampleSize = 0;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length)
{
    if (length == 0) {
        if (pbFormat)
            CoTaskMemFree(pbFormat);
        pbFormat = nullptr;
        cbFormat = 0;
        return nullptr;
    }
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block)
        return nullptr;
    std::memset(block, 0, length);
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = length;
    return block;
}

HRESULT CMediaType::SetFormat(const BYTE* format, ULONG length)
{
    if (length != 0 && !format)
        return E_POINTER;
    if (length == 0) {
        AllocFormatBuffer(0);
        return S_OK;
    }
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block)
        return E_OUTOFMEMORY;
    // The bytes are copied before the old block is freed, so format may point into the current
    // block.
    std::memcpy(block, format, length);
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = length;
    return S_OK;
}
