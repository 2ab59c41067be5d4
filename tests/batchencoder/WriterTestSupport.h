#pragma once
// Pieces of the writer and encoder-stream tests, all on the filter kit: a muxer that is also a
// file sink and reports positions, filter classes registered in the test's apartment (so that
// the component loader creates them by ID, as it creates the family's muxers and test
// renderer), an upstream stage with video and audio pins and its connection, a writer on the
// base writer, and a video encoder stream whose encoder is a pass-through kit filter.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "GraphTestFilters.h"
#include "StandInModuleKit.h"
#include "base/ZUVOFilterAliases.h"
#include "batchencoder/encoders/FennorBEBaseAudioStream.h"
#include "batchencoder/encoders/FennorBEBaseVideoStream.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "batchencoder/writers/FennorBEBaseWriter.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"

namespace writertest {

using Microsoft::WRL::ComPtr;
using graphtest::Input;
using graphtest::MakeType;
using graphtest::Output;
using graphtest::TestFilter;

// The class the test writer's muxer is registered under. {7A1F3E20-5C4B-4D2A-9E61-2B8C0F4D1A01}
const CLSID kTestMuxerClsid = {0x7a1f3e20, 0x5c4b, 0x4d2a, {0x9e, 0x61, 0x2b, 0x8c, 0x0f, 0x4d, 0x1a, 0x01}};
const GUID kTestRendererId = ZUVOFilterAliasId(ZUVOFilterAlias::TestRenderer);

// ---- A muxer of the kit: input pins that take any type, a file sink and a seeking face

enum class SinkKind { Sink2, Sink1, None };

struct MuxerOptions {
    int inputs = 3;
    SinkKind sink = SinkKind::Sink2;
    bool seeking = true;
    HRESULT setFileName = S_OK;
    HRESULT getCurFile = S_OK;
    HRESULT getPosition = S_OK;
    HRESULT setPositions = S_OK;
};

// One SetPositions call on a kit muxer: what it was given, and its place among the seeks of
// every kit muxer of the process.
struct SeekCall {
    int order;
    LONGLONG current;
    LONGLONG stop;
};

inline int NextSeekOrder()
{
    static int order = 0;
    return ++order;
}

class TestMuxer : public TestFilter, public IFileSinkFilter2, public IMediaSeeking {
public:
    TestMuxer(const wchar_t* name, const MuxerOptions& options)
        : TestFilter(name, std::vector<graphtest::PinSpec>(static_cast<size_t>(options.inputs), Input())),
          m_options(options)
    {
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IFileSinkFilter2) && m_options.sink == SinkKind::Sink2)
            return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
        if (IsEqualIID(riid, IID_IFileSinkFilter) && m_options.sink != SinkKind::None)
            return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
        if (IsEqualIID(riid, IID_IMediaSeeking) && m_options.seeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
        return TestFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    // IFileSinkFilter2
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override
    {
        ++setFileNameCalls;
        if (FAILED(m_options.setFileName))
            return m_options.setFileName;
        fileName = name ? name : L"";
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE*) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        if (FAILED(m_options.getCurFile))
            return m_options.getCurFile;
        const size_t bytes = (fileName.size() + 1) * sizeof(wchar_t);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*name)
            return E_OUTOFMEMORY;
        memcpy(*name, fileName.c_str(), bytes);
        return S_OK;
    }
    STDMETHODIMP SetMode(DWORD flags) override
    {
        mode = flags;
        return S_OK;
    }
    STDMETHODIMP GetMode(DWORD* flags) override
    {
        if (!flags)
            return E_POINTER;
        *flags = mode;
        return S_OK;
    }

    // IMediaSeeking: positions are what the test sets; SetPositions records the first request.
    STDMETHODIMP GetCapabilities(DWORD* caps) override { return Answer(caps, DWORD(AM_SEEKING_CanSeekAbsolute)); }
    STDMETHODIMP CheckCapabilities(DWORD*) override { return S_OK; }
    STDMETHODIMP IsFormatSupported(const GUID* format) override
    {
        return format && IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
    }
    STDMETHODIMP QueryPreferredFormat(GUID* format) override { return Answer(format, TIME_FORMAT_MEDIA_TIME); }
    STDMETHODIMP GetTimeFormat(GUID* format) override { return Answer(format, TIME_FORMAT_MEDIA_TIME); }
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override { return IsFormatSupported(format); }
    STDMETHODIMP SetTimeFormat(const GUID* format) override { return IsFormatSupported(format) == S_OK ? S_OK : E_INVALIDARG; }
    STDMETHODIMP GetDuration(LONGLONG* value) override { return Answer(value, duration); }
    STDMETHODIMP GetStopPosition(LONGLONG* value) override { return Answer(value, duration); }
    STDMETHODIMP GetCurrentPosition(LONGLONG* value) override
    {
        if (FAILED(m_options.getPosition))
            return m_options.getPosition;
        return Answer(value, position);
    }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD, LONGLONG* stop, DWORD) override
    {
        if (seekCalls++ == 0) {
            seekCurrent = current ? *current : -1;
            seekStop = stop ? *stop : -1;
        }
        seeks.push_back({NextSeekOrder(), current ? *current : -1, stop ? *stop : -1});
        return m_options.setPositions;
    }
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override
    {
        if (current)
            *current = position;
        if (stop)
            *stop = duration;
        return S_OK;
    }
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override
    {
        if (earliest)
            *earliest = 0;
        if (latest)
            *latest = duration;
        return S_OK;
    }
    STDMETHODIMP SetRate(double) override { return S_OK; }
    STDMETHODIMP GetRate(double* rate) override { return Answer(rate, 1.0); }
    STDMETHODIMP GetPreroll(LONGLONG* value) override { return Answer(value, LONGLONG(0)); }

    std::wstring fileName;
    int setFileNameCalls = 0;
    DWORD mode = 0xFFFFFFFF;
    LONGLONG position = 0;
    LONGLONG duration = 0;
    int seekCalls = 0;
    LONGLONG seekCurrent = -1;
    LONGLONG seekStop = -1;
    std::vector<SeekCall> seeks;

private:
    template <class T>
    static HRESULT Answer(T* out, T value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }

    MuxerOptions m_options;
};

// ---- Filter classes registered in the test's apartment

// Registers a filter class under clsid for the life of the object; CoCreateInstance of the
// test's thread then finds it, as the component loader's last resort for an ID or a CLSID.
class RegisteredFilterClass {
public:
    RegisteredFilterClass(const CLSID& clsid, standin::CreateFunction create)
    {
        ComPtr<IClassFactory> factory(new standin::ClassFactory(clsid, create));
        EXPECT_EQ(S_OK, CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                              &m_dwCookie));
    }
    ~RegisteredFilterClass()
    {
        if (m_dwCookie)
            CoRevokeClassObject(m_dwCookie);
    }
    RegisteredFilterClass(const RegisteredFilterClass&) = delete;
    RegisteredFilterClass& operator=(const RegisteredFilterClass&) = delete;

private:
    DWORD m_dwCookie = 0;
};

// ---- Media types and the upstream stage

inline CTQMediaType VideoType(LONG width = 320, LONG height = 240)
{
    VIDEOINFOHEADER header = graphtest::VideoInfo(width, height, 400000);
    return CTQMediaType(MakeType(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, &header, sizeof(header)));
}

inline CTQMediaType AudioType(DWORD rate = 44100)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    return CTQMediaType(MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, &format, sizeof(format)));
}

// A kit filter in graph 0 with one video output pin and some audio output pins, and the
// connection that hands those pins on (the video entry first, then the audio entries).
class Upstream {
public:
    Upstream(CFennorGraph* graph, int audioPins, bool video = true)
    {
        std::vector<graphtest::PinSpec> pins;
        if (video)
            pins.push_back(Output({VideoType()}));
        for (int i = 0; i < audioPins; ++i)
            pins.push_back(Output({AudioType()}));
        filter = TestFilter::Make(L"Upstream", pins);
        EXPECT_TRUE(SUCCEEDED((*graph->GetFilterGraph2())->AddFilter(filter.Get(), L"Upstream")));
        int index = 0;
        if (video)
            Add(index++, MEDIATYPE_Video, VideoType());
        for (int i = 0; i < audioPins; ++i)
            Add(index++, MEDIATYPE_Audio, AudioType());
    }

    ComPtr<IPin> Pin(int position) const { return graphtest::PinAt(filter.Get(), position); }

    ComPtr<IBaseFilter> filter;
    CZUVOConnectonImpl connection;

private:
    void Add(int position, const GUID& major, const CTQMediaType& type)
    {
        ComPtr<IPin> pin = Pin(position);
        // A source stamps each entry with the selector of the request it serves: the writers'
        // destination streams here are number 0, which asks for the next stream of its kind.
        StreamSelector selector;
        selector.SetIndex(0);
        EXPECT_EQ(S_OK, connection.Add(pin.GetAddressOf(), &selector, &major, &type));
    }
};

// The pin connected to pin, or null.
inline ComPtr<IPin> PeerOf(IPin* pin)
{
    ComPtr<IPin> peer;
    if (pin)
        pin->ConnectedTo(&peer);
    return peer;
}

inline bool IsInGraph(IBaseFilter* filter)
{
    FILTER_INFO info{};
    if (!filter || FAILED(filter->QueryFilterInfo(&info)))
        return false;
    const bool inGraph = info.pGraph != nullptr;
    if (info.pGraph)
        info.pGraph->Release();
    return inGraph;
}

// ---- Codec choosers

// A chooser of class Chooser holding codec objects of the given classes, the one at choice
// chosen (-1: none).
template <class Chooser>
std::unique_ptr<Chooser> MakeChooser(const std::vector<CPSDOM*>& codecs, long choice = 0)
{
    auto chooser = std::make_unique<Chooser>();
    for (CPSDOM* codec : codecs) {
        EXPECT_EQ(S_OK, chooser->AddItem(codec));
    }
    if (choice >= 0) {
        EXPECT_EQ(S_OK, chooser->SetChoice(static_cast<unsigned long>(choice)));
    }
    return chooser;
}

inline std::unique_ptr<CFennorBECmVideoSettings> VideoChooser(CPSDOM* codec, bool direct = false, bool analysis = false)
{
    auto chooser = MakeChooser<CFennorBECmVideoSettings>({codec});
    chooser->bDirectStream.value = direct;
    chooser->bAnalysisPass.value = analysis;
    return chooser;
}

inline std::unique_ptr<CFennorBECmAudioSettings> AudioChooser(CPSDOM* codec, bool direct = false)
{
    auto chooser = MakeChooser<CFennorBECmAudioSettings>({codec});
    chooser->bDirectStream.value = direct;
    return chooser;
}

// ---- A writer on the base writer and a scripted video stream

class TestWriter : public CFennorBEBaseWriter {
public:
    TestWriter(CZUVODSBaseObject* parent, HRESULT* result, const wchar_t* extension = L"")
        : CFennorBEBaseWriter(L"TestWriter", parent, result)
    {
        m_guidMuxer = kTestMuxerClsid;
        m_wsExtension = extension;
    }

    // The base part, then the muxer of the registered test class.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override
    {
        HRESULT hr = CFennorBEBaseWriter::SetFileFormatSettings(settings);
        if (SUCCEEDED(hr)) {
            m_guidMuxer = kTestMuxerClsid;
            hr = CreateMuxer(L"Test Muxer");
        }
        if (FAILED(hr))
            Reset();
        return hr;
    }
    HRESULT Validate() override { return validate; }

    void AdoptVideoStream(std::unique_ptr<CFennorBEBaseVideoStream> stream) { m_vVideoStreams.push_back(std::move(stream)); }
    IBaseFilter* Muxer() const { return m_pMuxer.Get(); }
    IBaseFilter* TestRenderer() const { return m_pTestRenderer.Get(); }

    HRESULT validate = S_OK;
};

// A video stream whose encoder is a kit filter that passes the video on: it records the calls
// the writer makes and keeps the encoder as the base stream keeps one.
class ScriptedVideoStream : public CFennorBEBaseVideoStream {
public:
    ScriptedVideoStream(CZUVODSBaseObject* parent, HRESULT* result) : CFennorBEBaseVideoStream(parent, result) {}

    HRESULT ConnectInput(IPin** upstream, const AM_MEDIA_TYPE* preferred) override
    {
        calls.push_back("ConnectInput");
        if (m_pEncoder)
            return S_FALSE;
        m_pEncoder = TestFilter::Make(L"Pass-through encoder", {Input(), Output({VideoType()})});
        CFennorGraph* graph = GetGraph(0);
        HRESULT hr = graph->AddFilter(m_pEncoder.GetAddressOf(), L"ZUVO Video Encoder");
        ComPtr<IPin> input;
        if (SUCCEEDED(hr))
            hr = GetInputPin(m_pEncoder.Get(), 0, &input);
        if (SUCCEEDED(hr))
            hr = ConnectPinsWithMediaType(upstream, input.GetAddressOf(), *graph->GetFilterGraph2(), preferred,
                                          &m_mtInput);
        return hr;
    }
    HRESULT CreateTwoPassFileName(const wchar_t* folder) override
    {
        calls.push_back("CreateTwoPassFileName");
        folderGiven = folder ? folder : L"";
        return S_OK;
    }
    HRESULT Configure(CFennorBECmFileFormatSettings* format, long pass, const AM_MEDIA_TYPE* mediaType) override
    {
        calls.push_back("Configure " + std::to_string(pass) + (mediaType ? " type" : " null"));
        return format ? S_OK : E_POINTER;
    }
    HRESULT GetOutputPin(IPin** pin) override
    {
        calls.push_back("GetOutputPin");
        return CFennorBEBaseVideoStream::GetOutputPin(pin);
    }

    IBaseFilter* Encoder() const { return m_pEncoder.Get(); }

    std::vector<std::string> calls;
    std::wstring folderGiven;
};

// ---- The fixture: a root object with graph 0, the registered muxer and test renderer classes

class WriterTest : public betest::ComTest {
protected:
    void SetUp() override
    {
        betest::ComTest::SetUp();
        HRESULT hr = E_FAIL;
        m_root = std::make_unique<CZUVODSBaseObject>(L"WriterTestRoot", nullptr, &hr, true);
        ASSERT_EQ(S_OK, hr);
        Current() = this;
        m_muxerClass = std::make_unique<RegisteredFilterClass>(kTestMuxerClsid, &CreateRegistered);
        m_rendererClass = std::make_unique<RegisteredFilterClass>(kTestRendererId, &CreateRegistered);
    }
    void TearDown() override
    {
        m_rendererClass.reset();
        m_muxerClass.reset();
        m_root.reset();
        Current() = nullptr;
        EXPECT_EQ(0, graphtest::LiveTestFilters().load());
        betest::ComTest::TearDown();
    }

    CZUVODSBaseObject* RootObject() { return m_root.get(); }
    CFennorGraph* Graph() { return m_root->GetGraph(0); }
    IFilterGraph2* Filters() { return *Graph()->GetFilterGraph2(); }

    // A writer whose file format settings (AVI) and muxer are in place.
    std::unique_ptr<TestWriter> NewWriter(const wchar_t* extension = L"")
    {
        HRESULT hr = E_FAIL;
        auto writer = std::make_unique<TestWriter>(m_root.get(), &hr, extension);
        EXPECT_EQ(S_OK, hr);
        auto format = betest::MakeFormat();
        EXPECT_EQ(S_OK, writer->SetFileFormatSettings(format.get()));
        return writer;
    }

    // Adds a destination stream with a copy of the chooser to the writer.
    static HRESULT AddStream(CFennorBEBaseWriter& writer, const CPSDOM& chooser)
    {
        auto dest = betest::MakeDest(0, &chooser);
        return writer.CreateStream(dest.get());
    }

    std::unique_ptr<ScriptedVideoStream> NewScriptedStream(CFennorBEBaseWriter& writer, CPSDOM* codec)
    {
        HRESULT hr = E_FAIL;
        auto stream = std::make_unique<ScriptedVideoStream>(&writer, &hr);
        EXPECT_EQ(S_OK, hr);
        auto chooser = VideoChooser(codec);
        EXPECT_EQ(S_OK, stream->SetSettings(chooser.get()));
        chooser.release();
        return stream;
    }

    MuxerOptions muxerOptions;
    TestMuxer* lastMuxer = nullptr;
    TestMuxer* lastRenderer = nullptr;
    betest::ErrorLines m_errors;

private:
    // The fixture whose classes are registered now, and the creation function of both classes:
    // the writer's muxer, or a test renderer (one input, a plain file sink).
    static WriterTest*& Current()
    {
        static WriterTest* current = nullptr;
        return current;
    }
    static HRESULT CreateRegistered(const CLSID& clsid, REFIID riid, void** ppv)
    {
        WriterTest* test = Current();
        if (!test)
            return E_UNEXPECTED;
        TestMuxer* filter = nullptr;
        if (IsEqualCLSID(clsid, kTestMuxerClsid)) {
            filter = test->lastMuxer = new TestMuxer(L"Test Muxer", test->muxerOptions);
        } else {
            MuxerOptions options;
            options.inputs = 1;
            options.sink = SinkKind::Sink1;
            filter = test->lastRenderer = new TestMuxer(L"Test renderer", options);
        }
        ComPtr<IBaseFilter> held(filter);
        return held->QueryInterface(riid, ppv);
    }

    std::unique_ptr<CZUVODSBaseObject> m_root;
    std::unique_ptr<RegisteredFilterClass> m_muxerClass;
    std::unique_ptr<RegisteredFilterClass> m_rendererClass;
};

}  // namespace writertest
