/*
 * Works out what kind of source a path is (DVD, DVD-VR, audio CD or media file), which filters
 * open it and which audio and video streams it holds. Analyze classifies the path, builds a trial
 * graph from the table row for its extension, and falls back to a generic graph when no row fits
 * or its reading fails. The getters then read the stored results under the same lock, m_cs. Media
 * files leave just copied records and CLSIDs behind; disc kinds also keep a filter in m_pSource,
 * which answers the IPlayerDVDInfo calls for DVDs and audio CDs.
 */
#include "player/FennorPlayerMediaDetector.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include "base/TextHelpers.h"
#include "base/ZUVOFilterAliases.h"
#include "com/ComBoundary.h"
#include "dshow/SiblingInterfaces.h"
#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCFilterList.h"
#include "dshow/ZUVODSBCGuids.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "dshow/ZUVODSBCUtils.h"

using Microsoft::WRL::ComPtr;

namespace {

// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
constexpr CLSID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
// {4EB31670-9FC6-11CF-AF6E-00AA00B67A42}
constexpr CLSID kDVSplitter = {0x4eb31670, 0x9fc6, 0x11cf, {0xaf, 0x6e, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};
// {C9361F5A-3282-4944-9899-6D99CDC5370B}
constexpr CLSID kOggSplitterWithDecoder = {0xc9361f5a, 0x3282, 0x4944, {0x98, 0x99, 0x6d, 0x99, 0xcd, 0xc5, 0x37, 0x0b}};
constexpr GUID kVorbisDecoderId = ZUVOFilterAliasId(ZUVOFilterAlias::VorbisAudioDecoder);
constexpr GUID kTestRendererId = ZUVOFilterAliasId(ZUVOFilterAlias::TestRenderer);
// The platform's Null Renderer, which stands in for a missing test renderer.
// {C1F400A4-3F08-11D3-9F0B-006008039E37}
constexpr CLSID kNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// Number of test renderers put into the generic graph, numbered 0 to 49, and so the most streams
// it can take at once. RenderReaderToOneRenderer uses the next number, 50, for its extra one.
constexpr int kTestRendererCount = 50;
constexpr HRESULT kInsufficientBuffer = static_cast<HRESULT>(0x8007007A);

// Whether a file can be opened for reading.
bool CanOpenForReading(const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

// Builds a fixed-width name that tells the renderers of one graph apart: number 7 gives
// TRND00000007, 12 characters plus the terminator in a buffer of 16.
std::wstring TestRendererName(int number)
{
    wchar_t name[16] = {};
    swprintf(name, 16, L"TRND%08d", number);
    return name;
}

HRESULT GetClsid(IBaseFilter* filter, CLSID* clsid)
{
    *clsid = GUID_NULL;
    return filter ? filter->GetClassID(clsid) : E_POINTER;
}

// The pin's duration in 100-ns units through its own IMediaSeeking; S_FALSE when it has none.
HRESULT GetSeekingDuration(IUnknown* object, LONGLONG* duration)
{
    ComPtr<IMediaSeeking> seeking;
    // S_FALSE is a success code and leaves the duration as the caller set it. The callers
    // therefore start from 0 and read a missing IMediaSeeking as a length of 0.
    if (FAILED(object->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.GetAddressOf()))))
        return S_FALSE;
    return seeking->GetDuration(duration);
}

bool PinIsConnected(IPin* pin)
{
    ComPtr<IPin> peer;
    // ConnectedTo hands out a counted reference to the other pin, which the ComPtr drops on
    // return; an unconnected pin gives a failure code.
    return pin->ConnectedTo(&peer) == S_OK;
}

// COM promises a stable pointer only for IUnknown: other interface pointers of one object may
// differ, so both sides are first asked for IUnknown. A null pointer or a failing query counts as
// different.
bool SameObject(IUnknown* a, IUnknown* b)
{
    ComPtr<IUnknown> identityA;
    ComPtr<IUnknown> identityB;
    return a && b && SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identityA.GetAddressOf()))) &&
           SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identityB.GetAddressOf()))) &&
           identityA.Get() == identityB.Get();
}

// The file name (without folder) of the module whose code implements the object.
std::wstring ImplementingModule(IUnknown* object)
{
    // An interface pointer points at the object's table pointer, and that table as a rule lies in
    // the image of the module that implements it. The lookup leaves the module's reference count
    // alone, so nothing has to be freed.
    HMODULE module = nullptr;
    const void* code = *reinterpret_cast<void* const*>(object);  // the object's first table of operations
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(code), &module))
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    // A result of MAX_PATH means the path was cut, so the name then stays empty rather than wrong.
    // For C:\Windows\System32\quartz.dll the part after the last slash, quartz.dll, is returned.
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name(path, length < MAX_PATH ? length : 0);
    const size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

// Whether a splitter that offers several streams cannot be stopped safely. Wine's AVI Splitter
// (its GStreamer AVI demultiplexer) hands the streams to one thread each without a queue in
// between: once such a graph has played audio and video together, IMediaControl::Stop and seeks
// wait for a stream thread that waits for data the demultiplexer holds back for the other stream,
// and never return. The platform's decoding parser of the same family queues each stream and
// stops. On Windows the AVI Splitter is not affected.
bool CannotStopWithSeveralStreams(IBaseFilter* splitter)
{
    CLSID clsid = GUID_NULL;
    if (!splitter || FAILED(splitter->GetClassID(&clsid)) || !IsEqualCLSID(clsid, kAviSplitter))
        return false;
    int inputs = 0;
    int outputs = 0;
    // With fewer than two outputs there is no second stream to wait for, so the splitter is not
    // refused; nor is it when its pins cannot be counted.
    if (FAILED(CountPins(splitter, &inputs, &outputs)) || outputs < 2)
        return false;
    // Wine and Windows use the same CLSID for this splitter, so the module that implements it
    // tells them apart.
    return _wcsicmp(ImplementingModule(splitter).c_str(), L"winegstreamer.dll") == 0;
}

// Every output pin of the splitter describes its stream with at least one media type.
bool DescribesEveryStream(IBaseFilter* splitter)
{
    int count = 0;
    // The walk ends at the first index without a pin. A splitter with no output pin at all gives
    // false, and a single pin without types is enough to reject the splitter.
    for (int index = 0;; ++index) {
        ComPtr<IPin> pin;
        if (FAILED(GetPin(splitter, PINDIR_OUTPUT, index, &pin)) || !pin)
            return count > 0;
        std::vector<CTQMediaType> types;
        IPin* raw = pin.Get();
        if (FAILED(EnumPinMediaTypes(&types, &raw, nullptr, nullptr, nullptr)) || types.empty())
            return false;
        ++count;
    }
}

}  // namespace

// The order of the major types is the order in which CollectAudioRecordsByMajorType tries them at
// each index.
CFennorPlayerMediaDetector::CFennorPlayerMediaDetector(IUnknown* outer)
    : CUnknown(L"CFennorPlayerMediaDetector", outer), m_vAudioMajorTypes{MEDIATYPE_Audio, MEDIATYPE_SecondAudio}
{
}

CFennorPlayerMediaDetector::~CFennorPlayerMediaDetector()
{
    // The slots let go of their filters first; ReleaseFilters then empties and destroys the trial
    // graph.
    ResetResults();
    ReleaseFilters();
}

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::NonDelegatingQueryInterface(REFIID riid, void** ppv)
try {
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IPlayerMediaAnalyzer))
        return GetInterface(static_cast<IPlayerMediaAnalyzer*>(this), ppv);
    if (IsEqualIID(riid, IID_IPlayerDVDInfo))
        return GetInterface(static_cast<IPlayerDVDInfo*>(this), ppv);
    if (IsEqualIID(riid, IID_IFennorSourceMediaInfo))
        return GetInterface(static_cast<IFennorSourceMediaInfo*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}
ZUVO_COM_CATCH

HRESULT CreatePlayerMediaDetector(IPlayerMediaAnalyzer** analyzer, IUnknown* outer)
try {
    if (!analyzer)
        return E_POINTER;
    ReleaseOut(analyzer);
    // An aggregated object could only be handed out through its non-delegating IUnknown, which
    // this out-parameter cannot carry: the reference dropped below would destroy the object
    // under the caller.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* detector = new (std::nothrow) CFennorPlayerMediaDetector(outer);
    if (!detector)
        return E_OUTOFMEMORY;
    // The temporary reference keeps the detector alive during the query. After the release the
    // caller's reference is the one left, or, when the query failed, the detector is destroyed.
    detector->NonDelegatingAddRef();
    HRESULT hr = detector->NonDelegatingQueryInterface(IID_IPlayerMediaAnalyzer, reinterpret_cast<void**>(analyzer));
    detector->NonDelegatingRelease();
    return hr;
}
ZUVO_COM_CATCH

// ---------------------------------------------------------------------------------------------
// Classification

HRESULT CFennorPlayerMediaDetector::GetSourceKindFromPath(std::wstring& resolvedPath, std::wstring& extension,
                                                          GUID& kind, const std::wstring& path)
{
    // The outputs have defined values on every return: the path itself, no kind and no extension,
    // until a rule below says otherwise. An ordinary file keeps the null kind, and RunAnalysis
    // takes its kind from the table row.
    resolvedPath = path;
    kind = GUID_NULL;
    extension.clear();
    if (path.empty())
        return E_INVALIDARG;

    if (!IsDirectory(path.c_str())) {
        if (FAILED(GetFileExtension(extension, path, false, kCaseLower)))
            extension.clear();
        // Having no extension is no failure: S_FALSE lets RunAnalysis go on, skip the table and
        // use the generic graph.
        if (extension.empty())
            return S_FALSE;
        if (extension != L"ifo")
            return S_OK;
        // An .ifo file is accepted only under the name of a disc control file. The name is
        // compared in upper case and without extension: vts_01_0.ifo becomes VTS_01_0 and matches
        // the four-character prefix, while movie.ifo ends in E_FAIL.
        std::wstring name;
        HRESULT hr = GetFileNameFromPath(name, path, false, kCaseUpper);
        if (FAILED(hr))
            return hr;
        if (name == L"VR_MANGR") {
            kind = ZUVO_SOURCE_KIND_MVR;
            return S_OK;
        }
        if (_wcsnicmp(name.c_str(), L"VTS_", 4) != 0 && name != L"VIDEO_TS")
            return E_FAIL;
        kind = ZUVO_SOURCE_KIND_DVD;
        return S_OK;
    }

    // A folder: probe the disc control files. The names are built in full, never cut to a fixed
    // buffer, so a long folder name cannot make a probe test some other file.
    std::wstring folder = path;
    if (folder.back() != L'\\')
        folder += L'\\';
    // Writes the outputs only when the candidate opens, so failed probes leave them at their
    // defaults and the first hit decides.
    auto probe = [&](const std::wstring& candidate, const GUID& candidateKind) {
        if (!CanOpenForReading(candidate))
            return false;
        resolvedPath = candidate;
        kind = candidateKind;
        return true;
    };
    auto probeDvd = [&](const std::wstring& base) {
        if (probe(base + L"VIDEO_TS.IFO", ZUVO_SOURCE_KIND_DVD))
            return true;
        // When VIDEO_TS.IFO does not open, the title set files are tried from VTS_01_0.IFO to
        // VTS_99_0.IFO, the number padded to two digits.
        for (int number = 1; number <= 99; ++number) {
            wchar_t name[16] = {};
            swprintf(name, 16, L"VTS_%02d_0.IFO", number);
            if (probe(base + name, ZUVO_SOURCE_KIND_DVD))
                return true;
        }
        return false;
    };
    // The order decides for a folder that fits several layouts: DVD-VR, then audio CD, then DVD
    // files in the folder itself, then in its VIDEO_TS subfolder. A folder that matches none costs
    // 2 + 100 + 100 = 202 failed opens. The extension stays empty here; RunAnalysis reads it from
    // the resolved path.
    if (probe(folder + L"VR_MANGR.IFO", ZUVO_SOURCE_KIND_MVR) || probe(folder + L"Track01.cda", ZUVO_SOURCE_KIND_AUDIOCD) ||
        probeDvd(folder) || probeDvd(folder + L"VIDEO_TS\\"))
        return S_OK;
    return E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// Analysis

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Analyze(const wchar_t* path, DWORD)
try {
    // Both locks are held for the whole analysis, so the result getters wait until it is done.
    // m_cs is taken before the process's graph-building lock; code that needs both has to keep
    // this order, or two threads can block each other.
    CAutoLock lock(m_cs);
    CAutoLock building(ZUVOGraphBuildingLock());
    // The results of an earlier call are gone before the new path is looked at, so a null path
    // leaves the detector empty.
    ReleaseFilters();
    ResetResults();
    if (!path)
        return E_POINTER;
    m_sPath = path;
    HRESULT hr = RunAnalysis();
    return FAILED(hr) ? hr : S_OK;
}
ZUVO_COM_CATCH

HRESULT CFennorPlayerMediaDetector::RunAnalysis()
{
    m_dwSourceFlags = 0;
    m_guidKind = GUID_NULL;
    m_sKindName.clear();

    std::wstring resolvedPath;
    std::wstring extension;
    HRESULT hr = GetSourceKindFromPath(resolvedPath, extension, m_guidKind, m_sPath);
    if (FAILED(hr)) {
        ResetResults();
        return hr;
    }
    // Kept because the matching table row overwrites m_guidKind below, and a DVD-VR disc has to be
    // recognised after that.
    const GUID classifiedKind = m_guidKind;

    // A folder is analysed through the disc file its layout names.
    std::wstring analysedPath = m_sPath;
    if (resolvedPath != m_sPath) {
        analysedPath = resolvedPath;
        if (FAILED(GetFileExtension(extension, analysedPath, false, kCaseLower)))
            extension.clear();
    }

    const FileKindEntry* found = nullptr;
    if (!extension.empty()) {
        // Rows, extensions and choices are tried in table order, and the first trial graph that
        // works ends all three loops. If each choice of a matching row fails, later rows with the
        // same extension still get their turn.
        for (int row = 0; row < m_FileKinds.GetCount() && !found; ++row) {
            const FileKindEntry& entry = m_FileKinds.GetEntry(row);
            for (int e = 0; e < entry.GetExtensionCount() && !found; ++e) {
                if (entry.GetExtension(e) != extension)
                    continue;
                for (int c = 0; c < entry.GetChoiceCount(); ++c) {
                    if (SUCCEEDED(TryTestGraph(entry.GetChoice(c), analysedPath))) {
                        found = &entry;
                        break;
                    }
                }
            }
        }
    }

    if (!found)
        return AnalyzeWithGenericGraph();

    m_guidKind = found->GetKind();
    // The DVD row opens DVD-VR discs too; such a disc stays a DVD-VR disc.
    if (IsEqualGUID(classifiedKind, ZUVO_SOURCE_KIND_MVR) && IsEqualGUID(m_guidKind, ZUVO_SOURCE_KIND_DVD))
        m_guidKind = ZUVO_SOURCE_KIND_MVR;
    // Works on the trial graph that the successful TryTestGraph left in the members. When the file
    // opens but cannot be read this way, the generic graph is the second chance.
    if (SUCCEEDED(AnalyzeByKind()))
        return S_OK;
    hr = AnalyzeWithGenericGraph();
    if (FAILED(hr)) {
        ReleaseFilters();
        ResetResults();
        return hr;
    }
    return S_OK;
}

// Tries one way of opening the file. Without a source CLSID each listed filter is asked to load
// the file itself; with one, that source reads the file and the first listed filter splits it. On
// success m_pTestGraph and the filter slots hold the result for AnalyzeByKind. After a failure
// they may hold parts of it, which the next attempt or ReleaseFilters drops.
HRESULT CFennorPlayerMediaDetector::TryTestGraph(const FilterChoice& choice, const std::wstring& path)
{
    m_pTestGraph.reset();
    if (choice.vFilters.empty())
        return E_FAIL;
    m_pSource.Reset();
    m_pSplitter.Reset();
    m_pSubSplitter.Reset();
    m_iLastOutputPinCount = 0;

    HRESULT hr = S_OK;
    m_pTestGraph.reset(new (std::nothrow) CFennorGraph(L"TestGraph", &hr));
    if (!m_pTestGraph)
        return E_OUTOFMEMORY;
    if (FAILED(hr))
        return hr;
    CFennorGraph& graph = *m_pTestGraph;

    if (IsEqualGUID(choice.guidSource, GUID_NULL)) {
        for (const GUID& id : choice.vFilters) {
            FilterPtr filter;
            // A filter that cannot be created or refuses the file is passed over; only a graph
            // that cannot take the filter ends the attempt.
            if (FAILED(CreateFilterWithLoader(filter.GetAddressOf(), &id)))
                continue;
            hr = graph.AddFilter(filter.GetAddressOf(), nullptr);
            if (FAILED(hr))
                return hr;
            ComPtr<IFileSourceFilter> fileSource;
            if (FAILED(filter.As(&fileSource)) || FAILED(fileSource->Load(path.c_str(), nullptr))) {
                graph.RemoveFilter(filter.GetAddressOf());
                continue;
            }
            int count = 0;
            hr = CountPinsOfKind(filter.Get(), PINDIR_OUTPUT, &count, ZUVO_PIN_KIND_ANY);
            // The filter leaves the graph, but the slot may keep a reference to it, which is why
            // KeepSlotFilterAsSource checks for membership first. When several filters load the
            // file, the last one stays in the slot.
            graph.RemoveFilter(filter.GetAddressOf());
            if (SUCCEEDED(hr) && count >= 1) {
                m_pSplitter = filter;
                m_iLastOutputPinCount = count;
            }
        }
    } else {
        // The splitter first: a row whose splitter is not installed fails before the file is
        // opened at all.
        hr = graph.CreateAndAddFilter(m_pSplitter.ReleaseAndGetAddressOf(), choice.vFilters.front(), nullptr);
        if (FAILED(hr))
            return hr;
        hr = graph.CreateAndAddFilter(m_pSource.ReleaseAndGetAddressOf(), choice.guidSource, nullptr);
        if (FAILED(hr))
            return hr;
        ComPtr<IFileSourceFilter> fileSource;
        hr = m_pSource.As(&fileSource);
        if (FAILED(hr))
            return hr;
        hr = fileSource->Load(path.c_str(), nullptr);
        if (FAILED(hr))
            return hr;
        ComPtr<IPin> output;
        hr = GetOutputPin(m_pSource.Get(), 0, &output);
        if (FAILED(hr))
            return hr;
        ComPtr<IPin> input;
        hr = GetInputPin(m_pSplitter.Get(), 0, &input);
        if (FAILED(hr))
            return hr;
        std::vector<CTQMediaType> types;
        IPin* outputPin = output.Get();
        hr = EnumPinMediaTypes(&types, &outputPin, nullptr, nullptr, nullptr);
        if (FAILED(hr))
            return hr;
        // Splitters commonly create their output pins once the input is connected, so the pins are
        // counted after each successful connection. The loop goes on while a type is refused or no
        // output appears.
        for (const CTQMediaType& type : types) {
            if (FAILED(graph.ConnectDirect(output.Get(), input.Get(), &type)))
                continue;
            int count = 0;
            HRESULT counted = CountPinsOfKind(m_pSplitter.Get(), PINDIR_OUTPUT, &count, ZUVO_PIN_KIND_ANY);
            m_iLastOutputPinCount = SUCCEEDED(counted) ? count : 0;
            if (SUCCEEDED(counted) && count != 0)
                break;
        }
    }

    if (!m_pSplitter)
        return E_FAIL;
    // The loop above passes over refused types, so running out of them is noticed here, where the
    // source's output is still unconnected.
    if (m_pSource) {
        ComPtr<IPin> output;
        if (FAILED(GetOutputPin(m_pSource.Get(), 0, &output)) || !PinIsConnected(output.Get()))
            return E_FAIL;
    }
    ComPtr<IPin> splitterOutput;
    hr = GetOutputPin(m_pSplitter.Get(), 0, &splitterOutput);
    if (FAILED(hr))
        return hr;
    CLSID splitterClsid = GUID_NULL;
    hr = GetClsid(m_pSplitter.Get(), &splitterClsid);
    if (FAILED(hr))
        return hr;
    // Refusing here makes the search move on to the next choice instead of keeping a graph that
    // could not be stopped.
    if (CannotStopWithSeveralStreams(m_pSplitter.Get()))
        return VFW_E_UNSUPPORTED_STREAM;

    if (m_iLastOutputPinCount == 1) {
        // A single interleaved stream carries audio and video together, so the DV splitter is
        // added behind the AVI splitter to separate them. It goes into m_pSubSplitter, which
        // CollectStreamInfos prefers over m_pSplitter. An AVI with one stream of another type
        // needs nothing more.
        if (IsEqualGUID(splitterClsid, kAviSplitter)) {
            CTQMediaType first;
            IPin* pin = splitterOutput.Get();
            if (GetPinFirstMediaType(&pin, &first) == S_OK && IsEqualGUID(first.majortype, MEDIATYPE_Interleaved)) {
                FilterPtr dv;
                hr = graph.CreateAndAddFilter(dv.GetAddressOf(), kDVSplitter, L"MS DV Splitter");
                if (FAILED(hr))
                    return hr;
                ComPtr<IPin> dvInput;
                hr = GetInputPin(dv.Get(), 0, &dvInput);
                if (FAILED(hr))
                    return hr;
                hr = graph.ConnectDirect(splitterOutput.Get(), dvInput.Get(), &first);
                if (FAILED(hr))
                    return hr;
                m_pSubSplitter = dv;
            }
        } else if (IsEqualGUID(splitterClsid, kOggSplitterWithDecoder)) {
            // The decoder must accept the stream for the choice to succeed. It is not put into a
            // slot, so the records are still read from the splitter's pins.
            CTQMediaType first;
            IPin* pin = splitterOutput.Get();
            hr = GetPinFirstMediaType(&pin, &first);
            if (FAILED(hr))
                return hr;
            FilterPtr decoder;
            hr = graph.CreateAndAddFilter(decoder.GetAddressOf(), kVorbisDecoderId, L"Xiph Ogg Dec");
            if (FAILED(hr))
                return hr;
            ComPtr<IPin> decoderInput;
            hr = GetInputPin(decoder.Get(), 0, &decoderInput);
            if (FAILED(hr))
                return hr;
            hr = graph.ConnectDirect(splitterOutput.Get(), decoderInput.Get(), &first);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// DVD and DVD-VR discs are opened by the filter in the splitter slot, audio CDs by the one in the
// source slot, and each disc branch keeps its filter for later calls. Every other kind is read as
// a media file.
HRESULT CFennorPlayerMediaDetector::AnalyzeByKind()
{
    if (IsEqualGUID(m_guidKind, ZUVO_SOURCE_KIND_DVD)) {
        m_sKindName = "DVD Source";
        return AnalyzeDiscSource();
    }
    if (IsEqualGUID(m_guidKind, ZUVO_SOURCE_KIND_MVR)) {
        m_sKindName = "MVR Source";
        return AnalyzeDiscSource();
    }
    if (!IsEqualGUID(m_guidKind, ZUVO_SOURCE_KIND_AUDIOCD)) {
        m_sKindName = "Media file";
        HRESULT hr = CollectStreamInfos();
        // ReleaseFilters leaves the CLSIDs and stream records alone, so they outlive the trial
        // graph.
        ReleaseFilters();
        return hr;
    }
    m_sKindName = "Audio-CD Source";
    return AnalyzeAudioCDSource();
}

// Moves the disc filter out of the trial graph and into m_pSource, where HoldsSourceOfKind and
// GetDiscSource look for it. The slot is a reference to m_pSplitter or m_pSource itself, not a
// copy.
HRESULT CFennorPlayerMediaDetector::KeepSlotFilterAsSource(FilterPtr& slot)
{
    if (!m_pTestGraph)
        return E_POINTER;
    if (!slot)
        return E_POINTER;
    // The disc source of a choice without source filter already left the trial graph; only a
    // filter that is still in it is taken out.
    IFilterGraph2* graph = *m_pTestGraph->GetFilterGraph2();
    if (IsFilterInGraph(graph, slot.Get()) == ZUVO_FILTER_IN_GRAPH) {
        HRESULT hr = m_pTestGraph->RemoveFilter(slot.GetAddressOf());
        if (FAILED(hr))
            return hr;
    }
    // The local reference is needed because ReleaseFilters resets all three slots, the one passed
    // in included; without it the filter could lose its last reference before m_pSource takes it.
    FilterPtr kept = slot;
    ReleaseFilters();
    m_pSource = kept;
    return S_OK;
}

HRESULT CFennorPlayerMediaDetector::AnalyzeDiscSource()
{
    // The CLSIDs have to be read first, because the next step empties the slots. The disc filter
    // then sits in m_pSource, while its CLSID stays reported as the splitter's.
    ReadFilterClsids();
    return KeepSlotFilterAsSource(m_pSplitter);
}

HRESULT CFennorPlayerMediaDetector::AnalyzeAudioCDSource()
{
    ReadFilterClsids();
    return KeepSlotFilterAsSource(m_pSource);
}

void CFennorPlayerMediaDetector::CollectVideoRecords(IBaseFilter* filter)
{
    // Counts the records made, not the pins seen: a video pin whose format cannot be read is
    // skipped without leaving a gap in the stream indexes.
    DWORD appended = 0;
    for (int index = 0;; ++index) {
        ComPtr<IPin> pin;
        if (FAILED(GetPinByMediaType(filter, PINDIR_OUTPUT, index, &pin, MEDIATYPE_Video, nullptr)) || !pin)
            break;
        VIDEOINFOHEADER2 header{};
        if (FAILED(GetPinVideoInfoHeader2(pin.Get(), &header)))
            continue;
        VIDEOSTREAMINFO info{};
        info.dwSize = ZUVO_VIDEOSTREAMINFO_SIZE;
        info.lWidth = header.bmiHeader.biWidth;
        info.lHeight = header.bmiHeader.biHeight;
        info.dwPlanes = header.bmiHeader.biPlanes;
        info.dwBitCount = header.bmiHeader.biBitCount;
        info.dwCompression = header.bmiHeader.biCompression;
        // AvgTimePerFrame is in 100-ns units: 400000 gives 10000000 / 400000 = 25 frames per
        // second. Values up to 100, zero and negative ones included, give 0.0, which avoids a
        // division by zero and absurd rates.
        info.dFrameRate = header.AvgTimePerFrame > 100 ? 10000000.0 / static_cast<double>(header.AvgTimePerFrame) : 0.0;
        info.dwAspectX = header.dwPictAspectRatioX;
        info.dwAspectY = header.dwPictAspectRatioY;
        LONGLONG duration = 0;
        // A pin without IMediaSeeking leaves the 0 in place and a failure sets it back, so an
        // unknown length is reported as 0.
        if (FAILED(GetSeekingDuration(pin.Get(), &duration)))
            duration = 0;
        info.rtDuration = duration;
        // The same length in seconds: 905000000 units make 90.5.
        info.dDuration = static_cast<double>(duration) / 10000000.0;
        info.dwStreamIndex = appended++;
        // Both lists get the same record, so an index means the same stream in GetVideoStreamInfo
        // and GetSourceVideoStreamInfo.
        m_vSourceVideoStreamInfos.push_back(info);
        m_vVideoStreamInfos.push_back(info);
    }
}

void CFennorPlayerMediaDetector::AppendAudioRecord(IPin* pin, IBaseFilter* fallbackFilter)
{
    AUDIOSTREAMINFO info{};
    if (FAILED(GetPinAudioStreamInfo(pin, &info)))
        return;
    LONGLONG duration = 0;
    ComPtr<IMediaSeeking> seeking;
    if (SUCCEEDED(pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.GetAddressOf())))) {
        // The filter is asked only when the pin offers IMediaSeeking but fails to give a duration;
        // a pin without the interface reports 0 directly. CollectAudioRecordsByPin passes no
        // fallback filter, so a failure there gives 0 too.
        if (FAILED(seeking->GetDuration(&duration))) {
            duration = 0;
            if (!fallbackFilter || FAILED(GetSeekingDuration(fallbackFilter, &duration)))
                duration = 0;
        }
    }
    info.dDuration = static_cast<double>(duration) / 10000000.0;
    // The size before the append is the index of the new record: the first stream gets 0, and pins
    // whose format could not be read leave no gap.
    info.dwStreamIndex = static_cast<DWORD>(m_vSourceAudioStreamInfos.size());
    m_vSourceAudioStreamInfos.push_back(info);
    m_vAudioStreamInfos.push_back(info);
}

void CFennorPlayerMediaDetector::CollectAudioRecordsByMajorType(IBaseFilter* filter)
{
    for (int index = 0;; ++index) {
        ComPtr<IPin> pin;
        // At each index the first major type that finds a pin wins, and the walk ends at the first
        // index for which none does. The reset makes sure that a failed lookup is not taken for a
        // found pin.
        for (const GUID& major : m_vAudioMajorTypes) {
            if (SUCCEEDED(GetPinByMediaType(filter, PINDIR_OUTPUT, index, pin.ReleaseAndGetAddressOf(), major, nullptr)) &&
                pin)
                break;
            pin.Reset();
        }
        if (!pin)
            break;
        AppendAudioRecord(pin.Get(), filter);
    }
}

// Walks the output pins in their own order and looks through the types each one lists, where
// CollectAudioRecordsByMajorType asks for pins by major type.
void CFennorPlayerMediaDetector::CollectAudioRecordsByPin(IBaseFilter* filter)
{
    for (int index = 0;; ++index) {
        ComPtr<IPin> pin;
        if (FAILED(GetPin(filter, PINDIR_OUTPUT, index, &pin)) || !pin)
            break;
        std::vector<CTQMediaType> types;
        IPin* raw = pin.Get();
        HRESULT hr = EnumPinMediaTypes(&types, &raw, nullptr, nullptr, nullptr);
        if (FAILED(hr) || types.empty())
            break;
        for (const CTQMediaType& type : types) {
            if (IsAudioMajorType(type.majortype)) {
                AppendAudioRecord(pin.Get(), nullptr);
                // One audio type is enough: without this break a pin that lists several would be
                // recorded once for each. It leaves the loop over the types, not the one over the
                // pins.
                break;
            }
        }
    }
}

HRESULT CFennorPlayerMediaDetector::CollectStreamInfos()
{
    if (!m_pTestGraph)
        return E_POINTER;
    ReadFilterClsids();
    // Behind an interleaved AVI the separate streams are on the DV splitter's pins; the AVI
    // splitter has just the one combined pin.
    IBaseFilter* filter = m_pSubSplitter ? m_pSubSplitter.Get() : m_pSplitter.Get();
    if (!filter)
        return E_INVALIDARG;
    int count = 0;
    HRESULT hr = CountPinsOfKind(filter, PINDIR_OUTPUT, &count, ZUVO_PIN_KIND_ANY);
    // Having no output pins is a success without records, so RunAnalysis does not go on to the
    // generic graph for it.
    if (FAILED(hr) || count == 0)
        return hr;
    CollectVideoRecords(filter);
    CollectAudioRecordsByMajorType(filter);
    return S_OK;
}

HRESULT CFennorPlayerMediaDetector::AnalyzeWithGenericGraph()
{
    HRESULT hr = BuildGenericGraph();
    // A failed analysis reports no kind, CLSID or stream of its own.
    if (FAILED(hr))
        ResetResults();
    return hr;
}

// Adds one numbered renderer to the graph and to the list. The nullRenderers flag is shared by the
// calls of one build: it turns true when renderer 0 cannot be created, and from then on each call
// uses the Null Renderer. A failure at a later number is returned as an error, so one graph does
// not mix the two kinds.
HRESULT CFennorPlayerMediaDetector::AddTestRenderer(CFennorGraph& graph, CZUVODSBCFilterList& renderers, int number,
                                                    bool& nullRenderers)
{
    FilterPtr renderer;
    const std::wstring name = TestRendererName(number);
    HRESULT hr = E_FAIL;
    if (!nullRenderers) {
        hr = graph.CreateAndAddFilter(renderer.GetAddressOf(), kTestRendererId, name.c_str());
        // Without the test renderer module the platform's Null Renderer takes its place.
        if (FAILED(hr) && !renderer && number == 0)
            nullRenderers = true;
    }
    if (nullRenderers) {
        hr = CoCreateFilter(renderer.GetAddressOf(), &kNullRenderer);
        if (SUCCEEDED(hr))
            hr = graph.AddFilter(renderer.GetAddressOf(), name.c_str());
    }
    if (SUCCEEDED(hr))
        hr = renderers.Add(renderer.Get());
    return hr;
}

// Connects the file reader to the first splitter that takes one of its types, describes each of
// its streams and can be stopped. Both filters stay in the graph on success, where
// RenderSplitterOutputs finds the splitter.
HRESULT CFennorPlayerMediaDetector::ConnectReaderAndSplitter(CFennorGraph& graph, const std::wstring& path)
{
    FilterPtr source;
    HRESULT hr = graph.CreateAndAddFilter(source.GetAddressOf(), CLSID_AsyncReader, L"File Source (Async) Filter");
    ComPtr<IFileSourceFilter> fileSource;
    if (SUCCEEDED(hr))
        hr = source.As(&fileSource);
    if (SUCCEEDED(hr))
        hr = fileSource->Load(path.c_str(), nullptr);
    ComPtr<IPin> output;
    if (SUCCEEDED(hr))
        hr = GetOutputPin(source.Get(), 0, &output);
    std::vector<CTQMediaType> types;
    IPin* rawOutput = output.Get();
    if (SUCCEEDED(hr))
        hr = EnumPinMediaTypes(&types, &rawOutput, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    if (types.empty())
        return VFW_E_NO_ACCEPTABLE_TYPES;

    // The splitters the filter mapper offers for the reader's byte stream, in its order.
    ComPtr<IFilterMapper2> mapper;
    hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                          reinterpret_cast<void**>(mapper.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    // The mapper expects major type and subtype in turn, and the number of pairs, not of GUIDs:
    // two types make four entries and a count of 2.
    std::vector<GUID> pairs;
    for (const CTQMediaType& type : types) {
        pairs.push_back(type.majortype);
        pairs.push_back(type.subtype);
    }
    ComPtr<IEnumMoniker> candidates;
    // Asks for filters with an input pin for one of these types and with an output pin, which
    // rules out plain renderers. The merit bound leaves out filters registered with
    // MERIT_DO_NOT_USE.
    hr = mapper->EnumMatchingFilters(candidates.GetAddressOf(), 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE,
                                     static_cast<DWORD>(types.size()), pairs.data(), nullptr, nullptr, FALSE, TRUE, 0,
                                     nullptr, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    if (!candidates)
        return VFW_E_CANNOT_RENDER;
    ComPtr<IMoniker> moniker;
    while (candidates->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK && moniker) {
        FilterPtr splitter;
        // A candidate that cannot be created or added is passed over and does not end the search.
        if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                         reinterpret_cast<void**>(splitter.GetAddressOf()))) ||
            !splitter || FAILED(graph.AddFilter(splitter.GetAddressOf(), L"Splitter")))
            continue;
        ComPtr<IPin> input;
        bool connected = false;
        if (SUCCEEDED(GetInputPin(splitter.Get(), 0, &input))) {
            for (const CTQMediaType& type : types) {
                if (SUCCEEDED(graph.ConnectDirect(output.Get(), input.Get(), &type))) {
                    connected = true;
                    break;
                }
            }
        }
        if (connected && DescribesEveryStream(splitter.Get()) && !CannotStopWithSeveralStreams(splitter.Get()))
            return S_OK;
        // A rejected candidate gives the reader's output back, because the next one can connect
        // only to a free pin.
        if (connected)
            (*graph.GetFilterGraph2())->Disconnect(output.Get());
        graph.RemoveFilter(splitter.GetAddressOf());
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT CFennorPlayerMediaDetector::RenderSplitterOutputs(CFennorGraph& graph, CZUVODSBCFilterList& renderers)
{
    FilterPtr splitter;
    HRESULT hr = FindSplitter(*graph.GetFilterGraph2(), &splitter, 0, nullptr);
    if (hr != S_OK || !splitter)
        return FAILED(hr) ? hr : VFW_E_CANNOT_RENDER;
    int next = 0;
    // The index walks the pins and next walks the renderers, and next moves on only after a
    // connection: if pin 1 of three cannot be connected, pins 0 and 2 get renderers 0 and 1. S_OK
    // is returned even without any connection; RenderToTestRenderers then finds no connected
    // renderer and fails.
    for (int index = 0; next < renderers.GetCount(); ++index) {
        ComPtr<IPin> output;
        if (FAILED(GetPin(splitter.Get(), PINDIR_OUTPUT, index, &output)) || !output)
            break;
        ComPtr<IBaseFilter> renderer;
        ComPtr<IPin> input;
        if (FAILED(renderers.GetFilter(next, renderer.GetAddressOf())) || !renderer ||
            FAILED(GetInputPin(renderer.Get(), 0, &input)))
            break;
        if (SUCCEEDED(graph.ConnectDirect(output.Get(), input.Get(), nullptr)))
            ++next;
    }
    return S_OK;
}

// Finds source, splitter and streams without the table, in four steps: render the file into test
// renderers, rebuild the graph with source and splitter alone, split a DV stream further, and read
// the records from the last splitter. The graph is local, so only the kind, the CLSIDs and the
// records remain afterwards.
HRESULT CFennorPlayerMediaDetector::BuildGenericGraph()
{
    ResetResults();
    ReleaseFilters();
    if (m_sPath.empty())
        return E_INVALIDARG;

    HRESULT hr = S_OK;
    CFennorGraph graph(L"Media Detector Test Graph", &hr);
    if (FAILED(hr))
        return hr;
    CZUVODSBCFilterList renderers;
    // Every way out leaves the test graph empty, the renderers first.
    struct GraphEmptier {
        CFennorGraph& graph;
        CZUVODSBCFilterList& renderers;
        // The emptier is declared after the graph and the list and so destroyed before them: both
        // are still alive when it empties them, also on the early returns.
        ~GraphEmptier()
        {
            renderers.RemoveAllFromGraph(*graph.GetFilterGraph2());
            graph.RemoveAllFilters();
        }
    } emptier{graph, renderers};

    hr = RenderToTestRenderers(graph, renderers, m_sPath);
    if (FAILED(hr))
        return hr;
    FilterPtr splitter;
    hr = RebuildSourceAndSplitter(graph, renderers, splitter);
    if (FAILED(hr))
        return hr;
    hr = InsertDVSplitter(graph, splitter);
    if (FAILED(hr))
        return hr;
    // At this point splitter is the DV splitter if one was inserted, else the rebuilt splitter or
    // a source that splits the file itself.
    CollectVideoRecords(splitter.Get());
    CollectAudioRecordsByPin(splitter.Get());
    return S_OK;
}

HRESULT CFennorPlayerMediaDetector::RenderToTestRenderers(CFennorGraph& graph, CZUVODSBCFilterList& renderers,
                                                          const std::wstring& path)
{
    bool nullRenderers = false;
    // The renderers have to be in the graph before RenderFile, since the graph builder tries
    // filters already present before it looks for registered ones. That way the streams can end in
    // them rather than in a video window or a sound device.
    for (int number = 0; number < kTestRendererCount; ++number) {
        HRESULT hr = AddTestRenderer(graph, renderers, number, nullRenderers);
        if (FAILED(hr))
            return hr;
    }

    IFilterGraph2* filterGraph = *graph.GetFilterGraph2();
    if (nullRenderers) {
        // The Null Renderer takes any media type, a file reader's byte stream too, so the graph
        // would connect the reader straight to it: the reader and the splitter the filter mapper
        // offers for the file are connected first, then each stream goes to a renderer.
        HRESULT hr = ConnectReaderAndSplitter(graph, path);
        if (SUCCEEDED(hr))
            hr = RenderSplitterOutputs(graph, renderers);
        if (FAILED(hr))
            return hr;
    } else if (FAILED(filterGraph->RenderFile(path.c_str(), nullptr))) {
        // RenderFile also succeeds when it rendered only some of the streams. Its failure leads to
        // this second attempt, which asks for a path from the reader to a single renderer.
        HRESULT hr = RenderReaderToOneRenderer(graph, renderers, path, nullRenderers);
        if (FAILED(hr))
            return hr;
    }

    // Runs from the last entry to the first, because removing one moves the later ones down. If no
    // stream reached a renderer, the list ends up empty and the file is refused.
    for (int index = renderers.GetCount() - 1; index >= 0; --index) {
        if (renderers.IsInputPinConnected(index, 0) != S_OK)
            renderers.Remove(filterGraph, index);
    }
    return renderers.GetCount() == 0 ? E_INVALIDARG : S_OK;
}

HRESULT CFennorPlayerMediaDetector::RenderReaderToOneRenderer(CFennorGraph& graph, CZUVODSBCFilterList& renderers,
                                                              const std::wstring& path, bool& nullRenderers)
{
    FilterPtr source;
    HRESULT hr = graph.CreateAndAddFilter(source.GetAddressOf(), CLSID_AsyncReader, L"File Source (Async) Filter");
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> fileSource;
    if (FAILED(hr = source.As(&fileSource)) || FAILED(hr = fileSource->Load(path.c_str(), nullptr)))
        return hr;
    ComPtr<IPin> output;
    // The extra renderer gets number 50, as 0 to 49 are taken, and lands at the end of the list,
    // where the next step fetches it. With that number a failure cannot switch to the Null
    // Renderer.
    if (FAILED(hr = GetOutputPin(source.Get(), 0, &output)) ||
        FAILED(hr = AddTestRenderer(graph, renderers, kTestRendererCount, nullRenderers)))
        return hr;
    FilterPtr renderer;
    if (FAILED(hr = renderers.GetFilter(renderers.GetCount() - 1, renderer.GetAddressOf())))
        return hr;
    ICaptureGraphBuilder2* builder = *graph.GetCaptureGraphBuilder2();
    if (!builder)
        return E_FAIL;
    // No pin category, media type or compressor is asked for; the builder may put the filters it
    // needs between the reader and this renderer.
    return builder->RenderStream(nullptr, nullptr, output.Get(), nullptr, renderer.Get());
}

HRESULT CFennorPlayerMediaDetector::RebuildSourceAndSplitter(CFennorGraph& graph, CZUVODSBCFilterList& renderers,
                                                             FilterPtr& splitter)
{
    IFilterGraph2* filterGraph = *graph.GetFilterGraph2();
    FilterPtr source;
    CLSID sourceClsid = GUID_NULL;
    CLSID splitterClsid = GUID_NULL;
    HRESULT hr = FindSourceFilter(filterGraph, &source, 0, &sourceClsid);
    // A search that succeeds without finding a source is turned into a failure, since there would
    // be nothing to rebuild. A missing splitter that FindSplitter does not report as an error
    // leaves the splitter's CLSID at GUID_NULL.
    if (SUCCEEDED(hr) && !source)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = FindSplitter(filterGraph, nullptr, 0, &splitterClsid);
    if (FAILED(hr))
        return hr;
    // After a generic analysis the kind is the CLSID of the splitter, or of the source when there
    // is no splitter, and the kind name stays empty.
    m_guidKind = IsEqualGUID(splitterClsid, GUID_NULL) ? sourceClsid : splitterClsid;

    // Rebuild the graph with the source and the splitter alone.
    renderers.RemoveAllFromGraph(filterGraph);
    // The source goes back in as the same object with its file already loaded, so the path is not
    // opened again. The splitter is created anew from its CLSID, without the connections of the
    // old one.
    graph.RemoveFilter(source.GetAddressOf());
    graph.RemoveAllFilters();
    hr = graph.AddFilter(source.GetAddressOf(), L"FileSource");
    if (FAILED(hr))
        return hr;
    splitter = source;
    // Without a splitter, or when the splitter found has the source's own CLSID, the source is
    // taken to split the file itself and fills both roles.
    if (!IsEqualGUID(splitterClsid, GUID_NULL) && !IsEqualGUID(splitterClsid, sourceClsid)) {
        hr = CoCreateFilter(splitter.ReleaseAndGetAddressOf(), &splitterClsid);
        if (SUCCEEDED(hr))
            hr = graph.AddFilter(splitter.GetAddressOf(), L"Splitter");
        if (FAILED(hr))
            return hr;
    }
    const bool selfReading = SameObject(source.Get(), splitter.Get());
    if (!selfReading) {
        ComPtr<IPin> output;
        ComPtr<IPin> input;
        // Connect, unlike ConnectDirect, lets the graph put other filters between the two when
        // they do not fit directly.
        if (FAILED(hr = GetOutputPin(source.Get(), 0, &output)) || FAILED(hr = GetInputPin(splitter.Get(), 0, &input)) ||
            FAILED(hr = filterGraph->Connect(output.Get(), input.Get())))
            return hr;
    }
    // The filters the engine builds again: a source that demultiplexes itself reads the file in
    // the splitter slot, else the source reads it and the splitter demultiplexes. (Reporting the
    // splitter as the source would make the engine ask a demultiplexer to load the file.)
    m_clsidSource = selfReading ? GUID_NULL : sourceClsid;
    m_clsidSplitter = selfReading ? sourceClsid : splitterClsid;
    return S_OK;
}

// S_FALSE means there is nothing to insert and counts as success for BuildGenericGraph: the
// splitter does not have exactly one output, or its first type is not interleaved. Once an
// interleaved stream is found, a DV splitter that cannot be created or connected is an error.
HRESULT CFennorPlayerMediaDetector::InsertDVSplitter(CFennorGraph& graph, FilterPtr& splitter)
{
    int inputs = 0;
    int outputs = 0;
    if (FAILED(CountPins(splitter.Get(), &inputs, &outputs)) || outputs != 1)
        return S_FALSE;
    ComPtr<IPin> output;
    if (FAILED(GetOutputPin(splitter.Get(), 0, &output)))
        return S_FALSE;
    CTQMediaType first;
    IPin* raw = output.Get();
    if (GetPinFirstMediaType(&raw, &first) != S_OK || !IsEqualGUID(first.majortype, MEDIATYPE_Interleaved))
        return S_FALSE;
    FilterPtr dv;
    ComPtr<IPin> dvInput;
    HRESULT hr = S_OK;
    if (FAILED(hr = CoCreateFilter(dv.GetAddressOf(), &kDVSplitter)) ||
        FAILED(hr = graph.AddFilter(dv.GetAddressOf(), L"DV Splitter")) ||
        FAILED(hr = GetInputPin(dv.Get(), 0, &dvInput)) ||
        FAILED(hr = (*graph.GetFilterGraph2())->ConnectDirect(output.Get(), dvInput.Get(), &first)))
        return hr;
    // Replacing the caller's pointer makes BuildGenericGraph read the streams from the DV
    // splitter; the graph still holds the splitter before it.
    splitter = dv;
    m_clsidSubSplitter = kDVSplitter;
    return S_OK;
}

// Has to run while the slots are still filled. An empty slot reports GUID_NULL, so no CLSID from
// an earlier attempt survives.
void CFennorPlayerMediaDetector::ReadFilterClsids()
{
    m_clsidSource = GUID_NULL;
    m_clsidSplitter = GUID_NULL;
    m_clsidSubSplitter = GUID_NULL;
    if (m_pSource)
        GetClsid(m_pSource.Get(), &m_clsidSource);
    if (m_pSplitter)
        GetClsid(m_pSplitter.Get(), &m_clsidSplitter);
    if (m_pSubSplitter)
        GetClsid(m_pSubSplitter.Get(), &m_clsidSubSplitter);
}

// Lets go of the filters and the trial graph but leaves the kind, the CLSIDs and the records as
// they are. It can be called when there is no graph.
void CFennorPlayerMediaDetector::ReleaseFilters()
{
    m_pSource.Reset();
    m_pSplitter.Reset();
    m_pSubSplitter.Reset();
    if (m_pTestGraph)
        m_pTestGraph->RemoveAllFilters();
    m_pTestGraph.reset();
}

// Clears what the getters report and the three filter slots. The path stays, so the generic
// analysis can begin with a reset and still know its file; the trial graph stays until
// ReleaseFilters.
void CFennorPlayerMediaDetector::ResetResults()
{
    m_dwSourceFlags = 0;
    m_guidKind = GUID_NULL;
    m_clsidSource = GUID_NULL;
    m_clsidSplitter = GUID_NULL;
    m_clsidSubSplitter = GUID_NULL;
    m_sKindName.clear();
    m_pSource.Reset();
    m_pSplitter.Reset();
    m_pSubSplitter.Reset();
    m_vSourceAudioStreamInfos.clear();
    m_vSourceVideoStreamInfos.clear();
    m_vAudioStreamInfos.clear();
    m_vVideoStreamInfos.clear();
    std::memset(&m_SourceInfo, 0, sizeof(m_SourceInfo));
}

// ---------------------------------------------------------------------------------------------
// IPlayerMediaAnalyzer reads

template <class Value>
HRESULT CFennorPlayerMediaDetector::ReadResult(Value* out, const Value& result)
{
    // The member arrives by reference and is copied only after the lock is taken, so a getter
    // cannot see a half-finished analysis.
    CAutoLock lock(m_cs);
    if (!out)
        return E_POINTER;
    *out = result;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSourceFlags(DWORD* flags)
try {
    return ReadResult(flags, m_dwSourceFlags);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSourceKind(GUID* kind)
try {
    return ReadResult(kind, m_guidKind);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSourceFilterClsid(CLSID* clsid)
try {
    return ReadResult(clsid, m_clsidSource);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSplitterClsid(CLSID* clsid)
try {
    return ReadResult(clsid, m_clsidSplitter);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSubSplitterClsid(CLSID* clsid)
try {
    return ReadResult(clsid, m_clsidSubSplitter);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSourceKindName(char* buffer, size_t bufferSize, size_t* length)
try {
    CAutoLock lock(m_cs);
    // The length is the full size of the name without its terminator, whether or not it fits; a
    // null buffer asks for the length alone.
    if (!length)
        return E_POINTER;
    *length = m_sKindName.size();
    if (!buffer)
        return S_OK;
    // The bounded formatting of the safe-string functions.
    if (bufferSize == 0 || bufferSize > 2147483647u)
        return E_INVALIDARG;
    // The name Media file has 10 characters: a buffer of 11 takes it with its terminator, while a
    // buffer of 10 gets the first 9, a terminator and the insufficient-buffer code.
    if (m_sKindName.size() < bufferSize) {
        std::memcpy(buffer, m_sKindName.c_str(), m_sKindName.size() + 1);
        return S_OK;
    }
    std::memcpy(buffer, m_sKindName.data(), bufferSize - 1);
    buffer[bufferSize - 1] = '\0';
    return kInsufficientBuffer;
}
ZUVO_COM_CATCH

bool CFennorPlayerMediaDetector::HoldsSourceOfKind(const GUID& kind) const
{
    // The kind alone is not enough: a disc analysis that succeeds also leaves its filter in
    // m_pSource, whereas media files and the generic graph leave that slot empty.
    return IsEqualGUID(m_guidKind, kind) && m_pSource;
}

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::IsDVD()
try {
    CAutoLock lock(m_cs);
    return HoldsSourceOfKind(ZUVO_SOURCE_KIND_DVD) ? S_OK : S_FALSE;
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::IsMVR()
try {
    CAutoLock lock(m_cs);
    return HoldsSourceOfKind(ZUVO_SOURCE_KIND_MVR) ? S_OK : S_FALSE;
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::IsAudioCD()
try {
    CAutoLock lock(m_cs);
    return HoldsSourceOfKind(ZUVO_SOURCE_KIND_AUDIOCD) ? S_OK : S_FALSE;
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::IsMediaFile()
try {
    CAutoLock lock(m_cs);
    // The answer means that no disc source is held, so it is S_OK before the first analysis and
    // after a failed one too.
    const bool disc = HoldsSourceOfKind(ZUVO_SOURCE_KIND_DVD) || HoldsSourceOfKind(ZUVO_SOURCE_KIND_MVR) ||
                      HoldsSourceOfKind(ZUVO_SOURCE_KIND_AUDIOCD);
    return disc ? S_FALSE : S_OK;
}
ZUVO_COM_CATCH

// ---------------------------------------------------------------------------------------------
// IPlayerDVDInfo: handed on to the disc source

HRESULT CFennorPlayerMediaDetector::GetDiscSource(ComPtr<IFennorDiscSource>& disc)
{
    // DVD-VR sources are not among the accepted kinds, so the forwarded calls return E_FAIL for
    // them, as they do for media files.
    if (!HoldsSourceOfKind(ZUVO_SOURCE_KIND_DVD) && !HoldsSourceOfKind(ZUVO_SOURCE_KIND_AUDIOCD))
        return E_FAIL;
    return m_pSource->QueryInterface(IID_IFennorDiscSource, reinterpret_cast<void**>(disc.GetAddressOf()));
}

template <class Call>
HRESULT CFennorPlayerMediaDetector::ForwardToDiscSource(Call call)
{
    // The lock stays held during the call, so a new analysis cannot release the source under it. A
    // slow disc call therefore also holds up the getters.
    CAutoLock lock(m_cs);
    ComPtr<IFennorDiscSource> disc;
    HRESULT hr = GetDiscSource(disc);
    if (FAILED(hr))
        return hr;
    if (!disc)
        return E_NOINTERFACE;
    hr = call(disc.Get());
    // Other success codes of the disc source, S_FALSE for instance, reach the caller as S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved3(INT_PTR a1, INT_PTR a2, INT_PTR a3)
try {
    // The arguments pass through as they are. Capturing them by reference is enough, because
    // ForwardToDiscSource runs the lambda before it returns. The same holds for the other
    // forwarded calls below.
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved3(a1, a2, a3); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved4(INT_PTR a1, INT_PTR a2, INT_PTR a3)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved4(a1, a2, a3); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved5(INT_PTR a1, INT_PTR a2)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved5(a1, a2); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved7(INT_PTR a1)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved7(a1); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetTitleCount(long* count)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->GetTitleCount(count); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetTitleLength(long title, long reserved1, LONGLONG* length,
                                                                     long reserved2)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->GetTitleLength(title, reserved1, length, reserved2); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved10(INT_PTR a1, INT_PTR a2)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved10(a1, a2); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved11(INT_PTR a1, INT_PTR a2)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved11(a1, a2); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved12(INT_PTR a1, INT_PTR a2, INT_PTR a3)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved12(a1, a2, a3); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved13(INT_PTR a1, INT_PTR a2)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved13(a1, a2); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved14(INT_PTR a1, INT_PTR a2, INT_PTR a3)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved14(a1, a2, a3); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetChapterCount(long title, long* count)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->GetChapterCount(title, count); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetChapterLength(long title, long chapter, long reserved,
                                                                       LONGLONG* length)
try {
    // Title and chapter numbers are not checked here; their base and range are up to the disc
    // source.
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->GetChapterLength(title, chapter, reserved, length); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved17(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4,
                                                                 INT_PTR a5, INT_PTR a6, INT_PTR a7, INT_PTR a8,
                                                                 INT_PTR a9)
try {
    return ForwardToDiscSource(
        [&](IFennorDiscSource* d) { return d->Reserved17(a1, a2, a3, a4, a5, a6, a7, a8, a9); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved18(INT_PTR a1, INT_PTR a2)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved18(a1, a2); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved19(INT_PTR a1)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved19(a1); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved20(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved20(a1, a2, a3, a4); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved21(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4,
                                                                 INT_PTR a5, INT_PTR a6)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved21(a1, a2, a3, a4, a5, a6); });
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::Reserved22(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4,
                                                                 INT_PTR a5, INT_PTR a6)
try {
    return ForwardToDiscSource([&](IFennorDiscSource* d) { return d->Reserved22(a1, a2, a3, a4, a5, a6); });
}
ZUVO_COM_CATCH

// ---------------------------------------------------------------------------------------------
// IFennorSourceMediaInfo

template <class Record>
HRESULT CFennorPlayerMediaDetector::CopyRecord(const std::vector<Record>& list, long index, Record* out)
{
    if (!out)
        return E_POINTER;
    // The cast turns a negative index into a very large number, -1 into 4294967295, so one
    // comparison rejects both ends. An empty list rejects every index.
    if (static_cast<unsigned long>(index) >= list.size())
        return E_INVALIDARG;
    // Copies the record as plain bytes, so the record types have to stay free of members that own
    // memory.
    std::memcpy(out, &list[static_cast<size_t>(index)], sizeof(Record));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSourceInfo(SOURCEMEDIAINFO* info)
try {
    CAutoLock lock(m_cs);
    if (!info)
        return E_POINTER;
    std::memcpy(info, &m_SourceInfo, sizeof(m_SourceInfo));
    return S_OK;
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetAudioStreamCount(long* count)
try {
    CAutoLock lock(m_cs);
    // Counts the source list. The other audio list grows and is cleared together with it, so valid
    // indexes for both getters run from 0 to the count less one.
    if (!count)
        return E_POINTER;
    *count = static_cast<long>(m_vSourceAudioStreamInfos.size());
    return S_OK;
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetVideoStreamCount(long* count)
try {
    CAutoLock lock(m_cs);
    if (!count)
        return E_POINTER;
    *count = static_cast<long>(m_vSourceVideoStreamInfos.size());
    return S_OK;
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetAudioStreamInfo(long index, AUDIOSTREAMINFO* info)
try {
    // CopyRecord takes no lock of its own, so it has to be held here: Analyze empties and refills
    // the list.
    CAutoLock lock(m_cs);
    return CopyRecord(m_vAudioStreamInfos, index, info);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetVideoStreamInfo(long index, VIDEOSTREAMINFO* info)
try {
    CAutoLock lock(m_cs);
    return CopyRecord(m_vVideoStreamInfos, index, info);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSourceAudioStreamInfo(long index, AUDIOSTREAMINFO* info)
try {
    CAutoLock lock(m_cs);
    // Gives the same record as GetAudioStreamInfo at the same index, since AppendAudioRecord adds
    // each one to both lists.
    return CopyRecord(m_vSourceAudioStreamInfos, index, info);
}
ZUVO_COM_CATCH

HRESULT STDMETHODCALLTYPE CFennorPlayerMediaDetector::GetSourceVideoStreamInfo(long index, VIDEOSTREAMINFO* info)
try {
    CAutoLock lock(m_cs);
    return CopyRecord(m_vSourceVideoStreamInfos, index, info);
}
ZUVO_COM_CATCH
