#pragma once
// Filters of the filter kit that the graph and renderer tests arrange freely: any number of pins
// of either direction, each offering a list of media types and accepting the subtypes of a list
// (any valid type when the list is empty). Every filter counts itself, so the tests can check that
// no reference is left behind. Also the media type and graph look-ups those tests share.
#include <windows.h>
#include <strmif.h>
#include <amvideo.h>
#include <uuids.h>
#include <wrl/client.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "baseclasses/Filter.h"
#include "baseclasses/Pin.h"

namespace graphtest {

using Microsoft::WRL::ComPtr;

// {5D0B40C4-2A57-4A86-9D6A-44B7C0E0A001}
const CLSID kTestFilterClsid = {0x5d0b40c4, 0x2a57, 0x4a86, {0x9d, 0x6a, 0x44, 0xb7, 0xc0, 0xe0, 0xa0, 0x01}};

// Live kit test filters of this process.
inline std::atomic<int>& LiveTestFilters()
{
    static std::atomic<int> count{0};
    return count;
}

struct PinSpec {
    PIN_DIRECTION direction = PINDIR_OUTPUT;
    std::vector<CMediaType> offered;
    std::vector<GUID> acceptedSubtypes;
};

inline CMediaType MakeType(const GUID& major, const GUID& subtype, const GUID& format = FORMAT_None,
                           const void* block = nullptr, ULONG blockSize = 0)
{
    CMediaType type;
    type.SetType(major);
    type.SetSubtype(subtype);
    type.SetFormatType(format);
    if (block && blockSize)
        type.SetFormat(static_cast<const BYTE*>(block), blockSize);
    return type;
}

// A VIDEOINFOHEADER of an RGB24 picture.
inline VIDEOINFOHEADER VideoInfo(LONG width, LONG height, REFERENCE_TIME perFrame)
{
    VIDEOINFOHEADER header{};
    header.AvgTimePerFrame = perFrame;
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 24;
    return header;
}

inline PinSpec Output(std::vector<CMediaType> offered, std::vector<GUID> accepted = {})
{
    return PinSpec{PINDIR_OUTPUT, std::move(offered), std::move(accepted)};
}

inline PinSpec Input(std::vector<GUID> accepted = {}, std::vector<CMediaType> offered = {})
{
    return PinSpec{PINDIR_INPUT, std::move(offered), std::move(accepted)};
}

class TestFilter : public CBaseFilter {
public:
    TestFilter(const wchar_t* name, const std::vector<PinSpec>& pins, const CLSID& clsid = kTestFilterClsid)
        : CBaseFilter(name, nullptr, clsid), m_wsOwnName(name ? name : L"")
    {
        ++LiveTestFilters();
        int inputs = 0;
        int outputs = 0;
        for (const PinSpec& spec : pins) {
            if (spec.direction == PINDIR_INPUT)
                m_vPins.push_back(std::make_unique<InputPin>(this, L"In" + std::to_wstring(inputs++), spec));
            else
                m_vPins.push_back(std::make_unique<OutputPin>(this, L"Out" + std::to_wstring(outputs++), spec));
        }
    }
    ~TestFilter() override { --LiveTestFilters(); }

    // Outside a graph the filter reports the name it was made with, as the product family's
    // filters do; in a graph, the name the graph gave it.
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override
    {
        HRESULT hr = CBaseFilter::QueryFilterInfo(info);
        if (hr == S_OK && !info->pGraph && !info->achName[0]) {
            const size_t length = m_wsOwnName.copy(info->achName, MAX_FILTER_NAME - 1);
            info->achName[length] = L'\0';
        }
        return hr;
    }

    int GetPinCount() override { return static_cast<int>(m_vPins.size()); }
    CBasePin* GetPin(int index) override
    {
        return index >= 0 && index < GetPinCount() ? m_vPins[static_cast<size_t>(index)].get() : nullptr;
    }

    // A new filter with the caller's one reference.
    static ComPtr<IBaseFilter> Make(const wchar_t* name, const std::vector<PinSpec>& pins,
                                    const CLSID& clsid = kTestFilterClsid)
    {
        return ComPtr<IBaseFilter>(new TestFilter(name, pins, clsid));
    }

private:
    static HRESULT Check(const PinSpec& spec, const CMediaType& type)
    {
        if (!type.IsValid())
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (spec.acceptedSubtypes.empty())
            return S_OK;
        for (const GUID& subtype : spec.acceptedSubtypes) {
            if (IsEqualGUID(subtype, type.subtype))
                return S_OK;
        }
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    static HRESULT Offer(const PinSpec& spec, int position, CMediaType* type)
    {
        if (position < 0 || position >= static_cast<int>(spec.offered.size()))
            return VFW_S_NO_MORE_ITEMS;
        *type = spec.offered[static_cast<size_t>(position)];
        return S_OK;
    }

    class InputPin : public CBaseInputPin {
    public:
        InputPin(CBaseFilter* filter, const std::wstring& name, const PinSpec& spec)
            : CBaseInputPin(name.c_str(), filter), m_spec(spec)
        {
        }
        HRESULT CheckMediaType(const CMediaType& type) override { return Check(m_spec, type); }
        HRESULT GetMediaType(int position, CMediaType* type) override { return Offer(m_spec, position, type); }

    private:
        PinSpec m_spec;
    };

    class OutputPin : public CBaseOutputPin {
    public:
        OutputPin(CBaseFilter* filter, const std::wstring& name, const PinSpec& spec)
            : CBaseOutputPin(name.c_str(), filter), m_spec(spec)
        {
        }
        HRESULT CheckMediaType(const CMediaType& type) override { return Check(m_spec, type); }
        HRESULT GetMediaType(int position, CMediaType* type) override { return Offer(m_spec, position, type); }
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
        {
            if (request->cBuffers < 1)
                request->cBuffers = 1;
            if (request->cbBuffer < 4096)
                request->cbBuffer = 4096;
            if (request->cbAlign < 1)
                request->cbAlign = 1;
            ALLOCATOR_PROPERTIES actual{};
            return allocator->SetProperties(request, &actual);
        }

    private:
        PinSpec m_spec;
    };

    std::wstring m_wsOwnName;
    std::vector<std::unique_ptr<CBasePin>> m_vPins;
};

// The pin at a position of the kit filter's own order, with a reference.
inline ComPtr<IPin> PinAt(IBaseFilter* filter, int position)
{
    ComPtr<IEnumPins> pins;
    filter->EnumPins(&pins);
    ComPtr<IPin> pin;
    for (int i = 0; i <= position; ++i) {
        pin.Reset();
        if (pins->Next(1, &pin, nullptr) != S_OK)
            return nullptr;
    }
    return pin;
}

// Wine's filters that mingw-w64 names no CLSID for.
// Null Renderer {C1F400A4-3F08-11D3-9F0B-006008039E37}
const CLSID kNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// The number of filters in the graph; -1 without a graph.
inline int CountFilters(IFilterGraph* graph)
{
    ComPtr<IEnumFilters> filters;
    if (!graph || FAILED(graph->EnumFilters(&filters)))
        return -1;
    int count = 0;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        ++count;
    return count;
}

// The filter of that name in the graph; null when there is none, or no graph.
inline ComPtr<IBaseFilter> FilterNamed(IFilterGraph* graph, const wchar_t* name)
{
    ComPtr<IBaseFilter> filter;
    if (graph)
        graph->FindFilterByName(name, &filter);
    return filter;
}

inline std::wstring FilterName(IBaseFilter* filter)
{
    FILTER_INFO info{};
    if (FAILED(filter->QueryFilterInfo(&info)))
        return std::wstring();
    if (info.pGraph)
        info.pGraph->Release();
    return info.achName;
}

// A File Source (Async) that has loaded the file, with the caller's reference.
inline ComPtr<IBaseFilter> LoadedFileSource(const std::wstring& path)
{
    ComPtr<IBaseFilter> source;
    if (FAILED(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(source.GetAddressOf()))))
        return nullptr;
    ComPtr<IFileSourceFilter> file;
    if (FAILED(source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(file.GetAddressOf()))) ||
        FAILED(file->Load(path.c_str(), nullptr)))
        return nullptr;
    return source;
}

}  // namespace graphtest
