#pragma once
// Small utilities of the DirectShow components: the growable aligned byte buffer that log lines
// are formatted in, the FILTER_INFO holder, the high-resolution timer and the top-level window
// lookup, and the process's graph-building lock.
#include <windows.h>
#include <strmif.h>

#include <cstdint>

#include "baseclasses/CritSec.h"

// A byte block on 32-byte-aligned memory that grows on demand.
class CZUVODSBCSimpleBuffer {
public:
    CZUVODSBCSimpleBuffer() = default;
    virtual ~CZUVODSBCSimpleBuffer();
    CZUVODSBCSimpleBuffer(const CZUVODSBCSimpleBuffer&) = delete;
    CZUVODSBCSimpleBuffer& operator=(const CZUVODSBCSimpleBuffer&) = delete;

    // Makes room for `size` bytes and sets the used count to 0. A large enough block is kept as it
    // is; otherwise the block is reallocated to exactly `size` bytes, keeping its contents up to
    // the smaller size. E_OUTOFMEMORY leaves the buffer as it was.
    HRESULT Reserve(unsigned size);
    // Zeroes the whole capacity; with resetUsed the used count goes back to 0 as well.
    void ZeroFill(bool resetUsed);
    // Frees the block; capacity and used count 0.
    HRESULT Free();

    BYTE* GetData() const { return m_pData; }
    unsigned GetCapacity() const { return m_uCapacity; }
    unsigned GetUsed() const { return m_uUsed; }

private:
    BYTE* m_pData = nullptr;
    unsigned m_uCapacity = 0;
    unsigned m_uUsed = 0;
};

// Owns the FILTER_INFO that IBaseFilter::QueryFilterInfo fills, and so the graph reference the
// query hands out: released exactly once, by Clear or by the destructor.
class CZUVODSBCFilterInfo {
public:
    CZUVODSBCFilterInfo();
    ~CZUVODSBCFilterInfo();
    CZUVODSBCFilterInfo(const CZUVODSBCFilterInfo&) = delete;
    CZUVODSBCFilterInfo& operator=(const CZUVODSBCFilterInfo&) = delete;

    // Asks the filter for its information; what the holder had is cleared first. E_POINTER for
    // a null filter.
    HRESULT Query(IBaseFilter* filter);
    // Releases the graph reference and empties the name.
    void Clear();

    const wchar_t* GetName() const { return m_info.achName; }
    // The graph the filter is in, without a reference of the caller's; null when none.
    IFilterGraph* GetGraph() const { return m_info.pGraph; }

private:
    FILTER_INFO m_info;
};

// Elapsed time from the high-resolution performance counter.
class CZUVODSBCPerformanceTimer {
public:
    CZUVODSBCPerformanceTimer();
    // Remembers the current count as the start.
    void Start();
    // Milliseconds since Start: (now - start) x 1000 / frequency, truncated.
    int64_t GetElapsedMilliseconds() const;

private:
    int64_t m_llFrequency = 0;
    int64_t m_llStart = 0;
};

// The top-level ancestor of a window: the window itself when it has no parent, null for null.
HWND GetTopLevelWindow(HWND window);

// Whether the process runs under Wine, whose DirectShow differs from Windows' in ways the engines
// work around (ntdll exports wine_get_version there only).
bool ZUVOIsWinePlatform();

// Held while a graph of the process is built from the filter mapper's choices: one at a time.
// Building enumerates the system's devices through the mapper and the platform's intelligent
// connection, and Wine's multimedia layer does not survive that from several threads at once
// (probed: winmm crashing under the device enumerator when players open media together).
CCritSec& ZUVOGraphBuildingLock();
