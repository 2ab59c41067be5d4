#pragma once
// What one stage of a batch-encoder graph hands to the next: its output pins, each with the
// stream's selector, major type and media type. Sources fill a connection, the video processor
// copies one and puts its chain outputs in place of the video pins, the writers take their
// input pins from it.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <vector>

#include "batchencoder/job/ZUVOStreamSelector.h"
#include "dshow/ZUVODSBCMediaType.h"

// The major type that stands for any type in the queries; it is never stored in an entry.
// {BEA564BE-F13D-4513-BAED-990955A18DAB}
inline constexpr GUID MEDIATYPE_ZUVOAnyStream = {
    0xbea564be, 0xf13d, 0x4513, {0xba, 0xed, 0x99, 0x09, 0x55, 0xa1, 0x8d, 0xab}};

// A plain interface: no IUnknown part and no reference count; a connection belongs to its stage.
class IZUVOConnection {
public:
    // The index-th pin (from 0) among the entries of majorType, or at that absolute index for
    // MEDIATYPE_ZUVOAnyStream, with a new reference; *pin is released and mediaType cleared
    // first. E_FAIL when there is no such entry, E_OUTOFMEMORY when the media type cannot be
    // copied (the pin is then released again).
    virtual HRESULT GetStream(IPin** pin, CTQMediaType* mediaType, StreamSelector* selector, const GUID* majorType,
                              long index) = 0;  // 0
    // The first pin of majorType whose selector equals (identifiers and index) with a new
    // reference; *pin is released first. E_INVALIDARG for MEDIATYPE_ZUVOAnyStream, E_FAIL when
    // there is none.
    virtual HRESULT GetStreamBySelector(IPin** pin, const StreamSelector* selector, const GUID* majorType) = 0;  // 1
    // The number of entries of majorType, or of all entries for MEDIATYPE_ZUVOAnyStream.
    virtual long GetCount(const GUID* majorType) = 0;  // 2
    virtual HRESULT Reserved(DWORD first, DWORD second, DWORD third) = 0;  // 3, does nothing
    // Everything of entry index; the out-parameters stay untouched when index is out of range
    // (E_INVALIDARG).
    virtual HRESULT GetStreamAt(long index, IPin** pin, StreamSelector* selector, GUID* majorType,
                                CTQMediaType* mediaType) = 0;  // 4
    // The first entry holding *oldPin takes *newPin (null: no pin) with a new reference and a
    // copy of mediaType (null: an empty type); selector and major type stay. E_INVALIDARG when no
    // entry holds the old pin.
    virtual HRESULT ReplaceStream(IPin** oldPin, IPin** newPin, const CTQMediaType* mediaType) = 0;  // 5

protected:
    ~IZUVOConnection() = default;
};

struct ConnectionEntry {
    Microsoft::WRL::ComPtr<IPin> pin;
    StreamSelector selector;
    GUID majorType = GUID_NULL;
    CTQMediaType mediaType;
};

// The connection of a stage, over an ordered list of entries. Takes no lock: each connection is
// used by the thread that builds the graph.
class CZUVOConnectonImpl : public IZUVOConnection {
public:
    CZUVOConnectonImpl() = default;
    CZUVOConnectonImpl(const CZUVOConnectonImpl&) = delete;
    CZUVOConnectonImpl& operator=(const CZUVOConnectonImpl&) = delete;
    virtual ~CZUVOConnectonImpl() = default;

    HRESULT GetStream(IPin** pin, CTQMediaType* mediaType, StreamSelector* selector, const GUID* majorType,
                      long index) override;
    HRESULT GetStreamBySelector(IPin** pin, const StreamSelector* selector, const GUID* majorType) override;
    long GetCount(const GUID* majorType) override;
    HRESULT Reserved(DWORD first, DWORD second, DWORD third) override;
    HRESULT GetStreamAt(long index, IPin** pin, StreamSelector* selector, GUID* majorType,
                        CTQMediaType* mediaType) override;
    HRESULT ReplaceStream(IPin** oldPin, IPin** newPin, const CTQMediaType* mediaType) override;

    // Appends an entry with a new reference to *pin and copies of the rest (null mediaType: an
    // empty type). E_INVALIDARG, nothing appended, for a null pin, a selector that was never
    // set, or the null or the wildcard major type; E_OUTOFMEMORY.
    HRESULT Add(IPin** pin, const StreamSelector* selector, const GUID* majorType, const CTQMediaType* mediaType);
    // Releases every pin and empties the list.
    void Clear();
    // Replaces the entries by those of other. E_POINTER for null; E_INVALIDARG for an empty
    // connection or at the first entry that Add would refuse, keeping the entries copied before
    // it. Copying a connection to itself changes nothing.
    HRESULT CopyFrom(IZUVOConnection* other);

private:
    static bool IsAnyStream(const GUID& majorType);

    std::vector<ConnectionEntry> m_vEntries;
};

// Which entries of a connection the streams of the next stage have taken, so that each entry
// feeds one stream: the streams ask in the order of their requests, and a request is served by
// the entry the source stamped with its selector.
class CZUVOConnectionPairing {
public:
    explicit CZUVOConnectionPairing(IZUVOConnection* connection) : m_pConnection(connection) {}

    // The first entry not taken yet whose major type and selector equal (identifiers and index,
    // as GetStreamBySelector compares them): its pin with a new reference (*pin is released
    // first) and a copy of its type; the entry is taken. S_FALSE, with an empty pin, when no such
    // entry is left: the request was served by nothing. E_POINTER for null arguments; a failure
    // of the connection is returned.
    HRESULT Take(const StreamSelector& selector, const GUID& majorType, IPin** pin, CTQMediaType* mediaType);

private:
    IZUVOConnection* m_pConnection;
    std::vector<long> m_vTaken;
};
