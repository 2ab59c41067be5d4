#pragma once
// What the batch-encoder tests that meet the stand-in sibling modules share: filters by alias
// through the component loader (with the stand-ins' folder on its search paths), a bare Wine
// graph that runs unclocked to its end, a Sample Grabber callback that counts what passes, and
// media files the source stand-ins read.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <mutex>
#include <string>
#include <vector>

#include "ComScope.h"
#include "GraphTestFilters.h"
#include "MediaFiles.h"
#include "SiblingModules.h"
#include "StandInCalls.h"
#include "base/ZUVOFilterAliases.h"
#include "com/ZUVOMCLManager.h"
#include "tests/support/standins/MediaTypeText.h"
#include "tests/support/standins/StandInMedia.h"

namespace siblingtest {

using Microsoft::WRL::ComPtr;

// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
const CLSID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
// {D51BD5A1-7548-11CF-A520-0080C77EF58A}
const CLSID kWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

// {C1F400A0-3F08-11D3-9F0B-006008039E37}
const CLSID kSampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// A setting the stand-in modules read from this process's environment, while the object lives.
class StandInSetting {
public:
    StandInSetting(const wchar_t* name, const wchar_t* value) : m_name(name) { SetEnvironmentVariableW(name, value); }
    ~StandInSetting() { SetEnvironmentVariableW(m_name, nullptr); }
    StandInSetting(const StandInSetting&) = delete;
    StandInSetting& operator=(const StandInSetting&) = delete;

private:
    const wchar_t* m_name;
};

// The filter alias ID of alias number nn.
inline GUID AliasId(unsigned long nn)
{
    return ZUVOFilterAliasId(nn);
}

// A filter through the component loader, as the batch encoder creates its siblings.
inline ComPtr<IBaseFilter> CreateById(const GUID& id, HRESULT* result = nullptr)
{
    ComPtr<IBaseFilter> filter;
    const HRESULT hr = CZUVOMCLManager::Instance().CreateFilterById(filter.GetAddressOf(), id);
    if (result)
        *result = hr;
    return filter;
}

inline ComPtr<IBaseFilter> CreateByClsid(const CLSID& clsid)
{
    ComPtr<IBaseFilter> filter;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
    return filter;
}

template <class Face>
ComPtr<Face> As(IUnknown* object)
{
    ComPtr<Face> face;
    if (object)
        object->QueryInterface(__uuidof(Face), reinterpret_cast<void**>(face.GetAddressOf()));
    return face;
}

// The file name of the module whose code an object runs (from its first vtable).
inline std::wstring ModuleOf(IUnknown* object)
{
    HMODULE module = nullptr;
    if (!object || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                       *reinterpret_cast<LPCWSTR*>(object), &module))
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring file(path, length);
    return file.substr(file.find_last_of(L'\\') + 1);
}

// The pin of a direction at an index among the pins of that direction.
inline ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction, int index)
{
    ComPtr<IEnumPins> pins;
    if (!filter || FAILED(filter->EnumPins(&pins)))
        return nullptr;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION own = PINDIR_INPUT;
        pin->QueryDirection(&own);
        if (own == direction && index-- == 0)
            return pin;
    }
    return nullptr;
}

inline int CountPins(IBaseFilter* filter, PIN_DIRECTION direction)
{
    int count = 0;
    while (PinOf(filter, direction, count))
        ++count;
    return count;
}

// The text of the type a pin is connected with ("not connected" when it is not).
inline std::string ConnectionText(IPin* pin)
{
    AM_MEDIA_TYPE type{};
    if (!pin || pin->ConnectionMediaType(&type) != S_OK)
        return "not connected";
    const std::string text = standin::MediaTypeText(&type);
    CoTaskMemFree(type.pbFormat);
    if (type.pUnk)
        type.pUnk->Release();
    return text;
}

// Counts what passes a Sample Grabber and keeps the last buffer. Lives on the test's stack,
// longer than the graph that calls it, so its reference count does nothing.
class SampleCounter : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample*) override { return E_NOTIMPL; }
    STDMETHODIMP BufferCB(double, BYTE* buffer, long length) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_samples;
        m_bytes += length;
        if (m_first.empty())
            m_first.assign(buffer, buffer + length);
        m_last.assign(buffer, buffer + length);
        return S_OK;
    }

    // A Sample Grabber in the graph that calls this counter.
    ComPtr<IBaseFilter> AddGrabber(IGraphBuilder* graph, const wchar_t* name)
    {
        ComPtr<IBaseFilter> grabber = CreateByClsid(kSampleGrabber);
        ComPtr<ISampleGrabber> face = As<ISampleGrabber>(grabber.Get());
        if (!face || FAILED(face->SetCallback(this, 1)) || FAILED(graph->AddFilter(grabber.Get(), name)))
            return nullptr;
        return grabber;
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_samples = 0;
        m_bytes = 0;
        m_first.clear();
        m_last.clear();
    }
    long Samples()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_samples;
    }
    long long Bytes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bytes;
    }
    std::vector<BYTE> First()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_first;
    }
    std::vector<BYTE> Last()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_last;
    }

private:
    std::mutex m_lock;
    long m_samples = 0;
    long long m_bytes = 0;
    std::vector<BYTE> m_first;
    std::vector<BYTE> m_last;
};

// A bare Wine filter graph, run without a reference clock.
class Graph {
public:
    Graph()
    {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(m_graph.GetAddressOf()));
    }
    ~Graph()
    {
        if (Control())
            Control()->Stop();
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    IGraphBuilder* Builder() const { return m_graph.Get(); }
    ComPtr<IMediaControl> Control() const { return As<IMediaControl>(m_graph.Get()); }
    ComPtr<IMediaSeeking> Seeking() const { return As<IMediaSeeking>(m_graph.Get()); }

    // Adds the filter; null stays null, so that a chain of calls fails at the connection.
    ComPtr<IBaseFilter> Add(ComPtr<IBaseFilter> filter, const wchar_t* name)
    {
        if (!filter || FAILED(m_graph->AddFilter(filter.Get(), name)))
            return nullptr;
        return filter;
    }
    ComPtr<IBaseFilter> AddNullRenderer(const wchar_t* name)
    {
        return Add(CreateByClsid(graphtest::kNullRenderer), name);
    }
    HRESULT Connect(IPin* output, IPin* input)
    {
        return output && input ? m_graph->ConnectDirect(output, input, nullptr) : E_POINTER;
    }
    HRESULT Connect(IBaseFilter* from, int output, IBaseFilter* to, int input)
    {
        return Connect(PinOf(from, PINDIR_OUTPUT, output).Get(), PinOf(to, PINDIR_INPUT, input).Get());
    }

    // Runs unclocked until the graph's event queue brings EC_COMPLETE (or an abort), then
    // stops; the event code, or a failure. Events of an earlier run are dropped first: under
    // Wine 8, WaitForCompletion answers at once once a graph has completed before.
    long RunToEnd(DWORD timeoutMs = 20000)
    {
        ComPtr<IMediaFilter> filter = As<IMediaFilter>(m_graph.Get());
        ComPtr<IMediaEventEx> events;
        m_graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(events.GetAddressOf()));
        if (!filter || !events || FAILED(filter->SetSyncSource(nullptr)))
            return -1;
        long code = 0;
        LONG_PTR first = 0, second = 0;
        while (events->GetEvent(&code, &first, &second, 0) == S_OK)
            events->FreeEventParams(code, first, second);
        if (FAILED(Control()->Run()))
            return -1;
        const DWORD end = GetTickCount() + timeoutMs;
        long result = VFW_E_TIMEOUT;
        while (result == VFW_E_TIMEOUT && static_cast<LONG>(end - GetTickCount()) > 0) {
            if (events->GetEvent(&code, &first, &second, 50) != S_OK)
                continue;
            events->FreeEventParams(code, first, second);
            if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT)
                result = code;
        }
        Control()->Stop();
        return result;
    }

private:
    ComPtr<IGraphBuilder> m_graph;
};

// COM on the test thread and the stand-ins' folder on the loader's search paths.
class SiblingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_com.Ok());
        UseSiblings(true);
    }
    void TearDown() override { UseSiblings(false); }

private:
    ComScope m_com;
};

}  // namespace siblingtest
