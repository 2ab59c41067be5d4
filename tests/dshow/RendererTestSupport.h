#pragma once
// What the renderer and decoder tests share: a root engine object that owns "BaseGraph", the
// sibling stand-ins' folder for the component loader, real Wine source chains for generated
// media and kit source filters (with COM, the host window and the kit's test filters of
// tests/support).
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ComScope.h"
#include "GraphTestFilters.h"
#include "HostWindow.h"
#include "MediaFiles.h"
#include "SiblingModules.h"
#include "TestLogSink.h"
#include "com/ZUVOMCLManager.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCBaseObject.h"
#include "dshow/ZUVODSBCPinHelpers.h"

namespace renderertest {

using Microsoft::WRL::ComPtr;

// {E436EBB5-524F-11CE-9F53-0020AF0BA770}
const CLSID kAsyncReader = {0xe436ebb5, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
const CLSID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
// {D51BD5A1-7548-11CF-A520-0080C77EF58A}
const CLSID kWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

inline void EnableLogPrinting();

// The root of an engine tree; with a graph unless told otherwise.
class TestRoot : public CZUVODSBaseObject {
public:
    explicit TestRoot(bool withGraph = true) : CZUVODSBaseObject(L"Renderer test root", nullptr, &m_hr, withGraph)
    {
        EnableLogPrinting();
    }
    HRESULT Result() const { return m_hr; }
    CFennorGraph* Graph() { return GetGraph(0); }
    IFilterGraph2* FilterGraph() { return Graph() ? *Graph()->GetFilterGraph2() : nullptr; }

private:
    // Written by the base constructor: no initialiser of its own, which would run after it.
    HRESULT m_hr;
};

using graphtest::CountFilters;
using graphtest::FilterNamed;

inline ComPtr<IPin> PeerOf(IPin* pin)
{
    ComPtr<IPin> peer;
    if (pin)
        pin->ConnectedTo(peer.GetAddressOf());
    return peer;
}

inline ComPtr<IPin> FirstInput(IBaseFilter* filter)
{
    ComPtr<IPin> pin;
    GetInputPin(filter, 0, pin.GetAddressOf());
    return pin;
}

// File Source (Async) for the file, and the parser behind it, in the graph; the parser's
// first output pin.
inline ComPtr<IPin> ParsedOutput(IFilterGraph2* graph, const std::wstring& path, const CLSID& parser)
{
    ComPtr<IBaseFilter> source;
    ComPtr<IBaseFilter> splitter;
    ComPtr<IFileSourceFilter> file;
    if (FAILED(CoCreateInstance(kAsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(source.GetAddressOf()))) ||
        FAILED(source.As(&file)) || FAILED(file->Load(path.c_str(), nullptr)) ||
        FAILED(graph->AddFilter(source.Get(), L"Source")) ||
        FAILED(CoCreateInstance(parser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(splitter.GetAddressOf()))) ||
        FAILED(graph->AddFilter(splitter.Get(), L"Splitter")))
        return nullptr;
    ComPtr<IPin> sourceOut;
    ComPtr<IPin> splitterIn;
    ComPtr<IPin> splitterOut;
    if (FAILED(GetOutputPin(source.Get(), 0, sourceOut.GetAddressOf())) ||
        FAILED(GetInputPin(splitter.Get(), 0, splitterIn.GetAddressOf())) ||
        FAILED(graph->ConnectDirect(sourceOut.Get(), splitterIn.Get(), nullptr)) ||
        FAILED(GetOutputPin(splitter.Get(), 0, splitterOut.GetAddressOf())))
        return nullptr;
    return splitterOut;
}

// A kit source in the graph whose one output pin offers the types; its pin.
inline ComPtr<IPin> KitSourceOutput(IFilterGraph2* graph, std::vector<CMediaType> types)
{
    ComPtr<IBaseFilter> source = graphtest::TestFilter::Make(L"Kit source", {graphtest::Output(std::move(types))});
    if (FAILED(graph->AddFilter(source.Get(), L"Kit source")))
        return nullptr;
    return graphtest::PinAt(source.Get(), 0);
}

inline CMediaType VideoType(const GUID& subtype, LONG width = 64, LONG height = 48, WORD bits = 32,
                            DWORD compression = BI_RGB)
{
    VIDEOINFOHEADER info{};
    info.AvgTimePerFrame = 400000;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = compression;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * bits / 8);
    CMediaType type = graphtest::MakeType(MEDIATYPE_Video, subtype, FORMAT_VideoInfo, &info, sizeof(info));
    type.SetSampleSize(info.bmiHeader.biSizeImage);
    return type;
}

// A subtype of the form {code-0000-0010-8000-00AA00389B71}.
inline GUID CodeSubtype(DWORD code)
{
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

} // namespace renderertest

namespace renderertest {

// With ZUVO_TEST_LOG set, the engine objects' lines are printed (for reading a failing run).
class PrintingSink : public TestLogSink {
public:
    STDMETHODIMP WriteLine(const wchar_t* line) override
    {
        std::printf("%ls\n", line);
        return S_OK;
    }
};

inline void EnableLogPrinting()
{
    static PrintingSink sink;
    static bool added = false;
    if (!added && GetEnvironmentVariableW(L"ZUVO_TEST_LOG", nullptr, 0) > 0) {
        GetGlobalLogger()->AddSink(&sink);
        added = true;
    }
}

} // namespace renderertest
