#pragma once
// What the module object table and the filter-module table share: filling the module's
// run-time table from a source table plus the entry the module always appends, clearing it, and
// reading the module's own packed description.
#include <windows.h>

#include <cstring>
#include <memory>

#include "base/PSDOM.h"
#include "com/MCMetaInfo.h"

namespace MCRuntimeTable {

// True when entryClsid is set and equals key.
inline bool SameClsid(const CLSID* entryClsid, const GUID& key)
{
    return entryClsid && std::memcmp(entryClsid, &key, sizeof(GUID)) == 0;
}

// Zeroes all capacity entries of table (nothing for a missing table or no capacity).
template <class Entry>
void Clear(Entry* table, int capacity)
{
    if (table && capacity > 0)
        std::memset(table, 0, sizeof(Entry) * capacity);
}

// Copies count entries of source into table and appends closing; entries and entryCount then
// describe the table. E_POINTER for a missing table or source; E_INVALIDARG, with the table
// cleared and entries/entryCount emptied, when count is negative or the capacity is too small.
template <class Entry>
HRESULT Fill(Entry* table, int capacity, const Entry* source, int count, const Entry& closing,
             const Entry*& entries, int& entryCount)
{
    if (!table || !source)
        return E_POINTER;
    if (count < 0 || capacity < count + 1) {
        Clear(table, capacity);
        entries = nullptr;
        entryCount = 0;
        return E_INVALIDARG;
    }
    for (int i = 0; i < count; ++i)
        table[i] = source[i];
    table[count] = closing;
    entryCount = count + 1;
    entries = table;
    return S_OK;
}

// The module's packed description, when it carries a sound one of class Document (any other
// class gives E_FAIL).
template <class Document>
HRESULT LoadOwnDescription(std::unique_ptr<Document>& out)
{
    CMCMetaInfoResource resource;
    HRESULT hr = resource.LoadOwnMetaInfoResource();
    if (FAILED(hr))
        return hr;
    CMCMetaInfoReader reader(&Document::EnsureClassesRegistered);
    CAlignedByteBuffer scratch;
    CPSDOM* loaded = nullptr;
    hr = reader.UnpackMetaInfoBlob(&loaded, scratch, resource.GetBlob());
    std::unique_ptr<CPSDOM> document(loaded);
    if (FAILED(hr))
        return hr;
    auto* typed = dynamic_cast<Document*>(document.get());
    if (!typed)
        return E_FAIL;
    document.release();
    out.reset(typed);
    return S_OK;
}

}  // namespace MCRuntimeTable
