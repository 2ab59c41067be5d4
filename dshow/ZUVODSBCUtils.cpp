#include "dshow/ZUVODSBCUtils.h"

#include <malloc.h>

#include <cstring>

namespace {

const size_t kBufferAlignment = 32;
const unsigned kLargestBlock = 0x7FFFFFFFu;

}  // namespace

CZUVODSBCSimpleBuffer::~CZUVODSBCSimpleBuffer()
{
    Free();
}

HRESULT CZUVODSBCSimpleBuffer::Reserve(unsigned size)
{
    if (m_pData && m_uCapacity >= size) {
        m_uUsed = 0;
        return S_OK;
    }
    // The runtime's aligned allocation adds its own overhead to the size: a size near the
    // 32-bit limit would wrap around to a tiny block.
    if (size > kLargestBlock)
        return E_OUTOFMEMORY;
    // A request for 0 bytes still gets a block, so that the buffer holds one afterwards.
    void* block = _aligned_realloc(m_pData, size ? size : 1, kBufferAlignment);
    if (!block)
        return E_OUTOFMEMORY;
    m_pData = static_cast<BYTE*>(block);
    m_uCapacity = size;
    m_uUsed = 0;
    return S_OK;
}

void CZUVODSBCSimpleBuffer::ZeroFill(bool resetUsed)
{
    if (m_pData && m_uCapacity)
        std::memset(m_pData, 0, m_uCapacity);
    if (resetUsed)
        m_uUsed = 0;
}

HRESULT CZUVODSBCSimpleBuffer::Free()
{
    if (m_pData)
        _aligned_free(m_pData);
    m_pData = nullptr;
    m_uCapacity = 0;
    m_uUsed = 0;
    return S_OK;
}

CZUVODSBCFilterInfo::CZUVODSBCFilterInfo()
{
    m_info.achName[0] = L'\0';
    m_info.pGraph = nullptr;
}

CZUVODSBCFilterInfo::~CZUVODSBCFilterInfo()
{
    Clear();
}

HRESULT CZUVODSBCFilterInfo::Query(IBaseFilter* filter)
{
    Clear();
    if (!filter)
        return E_POINTER;
    FILTER_INFO info;
    info.achName[0] = L'\0';
    info.pGraph = nullptr;
    HRESULT hr = filter->QueryFilterInfo(&info);
    if (FAILED(hr)) {
        // A failing filter may still have handed out a reference.
        if (info.pGraph)
            info.pGraph->Release();
        return hr;
    }
    // The name comes from outside: make sure it is terminated.
    info.achName[MAX_FILTER_NAME - 1] = L'\0';
    m_info = info;
    return hr;
}

void CZUVODSBCFilterInfo::Clear()
{
    if (m_info.pGraph) {
        m_info.pGraph->Release();
        m_info.pGraph = nullptr;
    }
    m_info.achName[0] = L'\0';
}

CZUVODSBCPerformanceTimer::CZUVODSBCPerformanceTimer()
{
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency))
        m_llFrequency = frequency.QuadPart;
}

void CZUVODSBCPerformanceTimer::Start()
{
    LARGE_INTEGER now;
    m_llStart = QueryPerformanceCounter(&now) ? now.QuadPart : 0;
}

int64_t CZUVODSBCPerformanceTimer::GetElapsedMilliseconds() const
{
    if (m_llFrequency <= 0)
        return 0;
    LARGE_INTEGER now;
    if (!QueryPerformanceCounter(&now))
        return 0;
    return (now.QuadPart - m_llStart) * 1000 / m_llFrequency;
}

HWND GetTopLevelWindow(HWND window)
{
    if (!window)
        return nullptr;
    HWND current = window;
    while (HWND parent = GetParent(current))
        current = parent;
    return current;
}

CCritSec& ZUVOGraphBuildingLock()
{
    static CCritSec lock;
    return lock;
}

bool ZUVOIsWinePlatform()
{
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}
