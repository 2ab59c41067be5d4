/*
 * Builds the output end of a job's filter graph: encoder streams, the muxer behind them and the
 * name of the file. CreateStream and SetFileFormatSettings keep private copies of the settings,
 * and a derived writer makes its muxer through SetUpMuxer. Connect then joins the connection's
 * pins to the muxer, directly or through the encoders, video before audio. In pass 1 of a two-pass
 * job a test renderer stands in for the muxer, which returns for pass 2. Progress and seeking
 * follow whichever of the two is in use, so the cached m_pSeeking must be dropped whenever they
 * change places.
 */
#include "batchencoder/writers/FennorBEBaseWriter.h"

#include <shlobj.h>
#include <uuids.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/TextHelpers.h"
#include "base/ZUVOFilterAliases.h"
#include "com/ZUVOMCLManager.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

// These names are compared exactly with GetObjectClassName(), so their spelling decides which
// settings objects the writer takes.
const char kDestStreamClass[] = "CFennorBEDestStream";
const char kVideoSettingsClass[] = "CFennorBECmVideoSettings";
const char kAudioSettingsClass[] = "CFennorBECmAudioSettings";
const char kFileFormatSettingsClass[] = "CFennorBECmFileFormatSettings";
// The container code that no writer takes.
const long kNoContainer = 255;
// The names the writer gives the filters it adds: the test renderer, and the muxer when a second
// pass puts it back (the same name for every writer).
const wchar_t kTestRendererName[] = L"TQ TRnd";
const wchar_t kMuxerBackName[] = L"ZUVO Avi Writer";
// The longest output file name a muxer is given.
const size_t kMaxOutputName = 260;

// The folder of the two-pass statistics file when no other is known: the temporary folder (with
// its backslash), or the drive root when even that cannot be had.
std::wstring FallbackWorkFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    // GetTempPathW answers 0 on failure and the size it needs when the buffer is too small; in
    // both cases path holds nothing usable.
    if (length == 0 || length > MAX_PATH)
        return L"c:\\";
    std::wstring folder(path, length);
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// value rounded to the nearest multiple of alignment (an exact half rounds down), and never
// below one alignment.
long RoundToAlignment(long value, long alignment)
{
    // alignment must not be 0. With alignment 4, 722 leaves 2, which is not above 2, and becomes
    // 720; 723 leaves 3 and becomes 724; 1 drops to 0 and is raised to 4.
    const long remainder = value % alignment;
    if (remainder > alignment / 2)
        value += alignment - remainder;
    else
        value -= remainder;
    return value < alignment ? alignment : value;
}

// Why the sibling filter of an alias ID could not be made, in words that fit the host's error
// record (79 characters after "Can't create writer: "), with the module file a user installs:
//     module "ZUVOAviWriterMS.ax" (filter alias 02) is missing
//     module "ZUVOAviWriterMS.ax" could not create its filter
// The module's friendly name, which the record has no room for, goes into *friendly for the log.
// *code comes in as the creation's failure and leaves as the one to report: the module's own
// answer when the module loaded and refused to make the filter.
std::string DescribeSiblingFailure(const GUID& aliasId, HRESULT* code, std::string* friendlyName)
{
    char alias[32] = {};
    std::snprintf(alias, sizeof(alias), "filter alias %02lX", static_cast<unsigned long>(aliasId.Data1));
    CZUVOMCLManager& loader = CZUVOMCLManager::Instance();
    CLSID candidate = GUID_NULL;
    const CZUVOMCLAliasEntry* entry = loader.GetAliasTable().Find(&aliasId);
    // An alias without an entry or a candidate skips the module lookup and gets the plain alias
    // text at the end.
    if (entry && SUCCEEDED(entry->GetCandidate(&candidate, 0))) {
        std::wstring file;
        HRESULT fromModule = S_OK;
        const HRESULT request = loader.GetLastModuleRequest(candidate, &file, &fromModule);
        const wchar_t* friendly = loader.GetModuleFriendlyName(candidate);
        // The module wording needs both a recorded load request and a friendly name; without
        // either one the text falls back to the alias alone.
        if (SUCCEEDED(request) && friendly) {
            *friendlyName = AsciiText(friendly);
            const std::string module = "module \"" + AsciiText(file) + "\"";
            // S_FALSE is tested before fromModule, because the module's own answer only counts
            // when the module was loaded.
            if (request == S_FALSE)
                return module + " (" + alias + ") is missing";
            if (FAILED(fromModule)) {
                *code = fromModule;
                return module + " could not create its filter";
            }
            // The module made the filter, and the graph did not take it.
            return module + " (" + alias + ") fails";
        }
    }
    // *code is still the creation's failure here; only "class not registered" is worded as
    // missing.
    return std::string(alias) + (*code == REGDB_E_CLASSNOTREG ? " is missing" : " fails");
}

// Whether the filter is in a filter graph now.
bool IsInGraph(IBaseFilter* filter)
{
    FILTER_INFO info{};
    if (FAILED(filter->QueryFilterInfo(&info)))
        return false;
    const bool inGraph = info.pGraph != nullptr;
    // QueryFilterInfo adds a reference to the graph it returns, which would keep the graph alive
    // if it were not released here.
    if (info.pGraph)
        info.pGraph->Release();
    return inGraph;
}

}  // namespace

CFennorBEBaseWriter::CFennorBEBaseWriter(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false)
{
    wchar_t path[MAX_PATH] = {};
    // The test is for S_OK and not for success in general: S_FALSE means that the folder does not
    // exist. The path comes without a closing backslash, and m_wsWorkFolder must end in one.
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path) == S_OK && path[0])
        m_wsWorkFolder = std::wstring(path) + L"\\";
    else
        m_wsWorkFolder = FallbackWorkFolder();
}

// The encoder streams go first through Reset. The seeking interface belongs to the muxer or the
// test renderer and is given up before them, and the muxer leaves the graph before its reference
// here is released.
CFennorBEBaseWriter::~CFennorBEBaseWriter()
{
    Reset();
    m_pSeeking.Reset();
    if (m_pMuxer) {
        if (CFennorGraph* graph = GetGraph(0))
            graph->RemoveFilter(m_pMuxer.GetAddressOf());
        m_pMuxer.Reset();
    }
    m_pTestRenderer.Reset();
}

// Returns hr unchanged, so that a caller can log and leave in one statement. The format is
// printf-like and its arguments must match it.
HRESULT CFennorBEBaseWriter::Fail(HRESULT hr, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    ZUVODSBCLogErrorLineV(GetLogger(), hr, ZUVODSBCLogTypeName<CFennorBEBaseWriter>(), this, format, args);
    va_end(args);
    return hr;
}

// Either out parameter may be null, and neither is written on failure. The pointers are handed out
// without an added reference, so callers must not release them.
HRESULT CFennorBEBaseWriter::GetFilterGraph(CFennorGraph** graph, IFilterGraph2** filterGraph)
{
    CFennorGraph* own = GetGraph(0);
    IFilterGraph2* filters = own ? *own->GetFilterGraph2() : nullptr;
    if (!filters)
        return Fail(E_POINTER, "No filter graph");
    if (graph)
        *graph = own;
    if (filterGraph)
        *filterGraph = filters;
    return S_OK;
}

// m_guidMuxer must be set before the call. On a failed creation the reason is kept in
// m_sMuxerFailure and m_hrMuxerFailure, which Reset leaves alone, so GetMuxerFailure can still
// answer after SetUpMuxer has reset the writer.
HRESULT CFennorBEBaseWriter::CreateMuxer(const wchar_t* filterName)
{
    CFennorGraph* graph = nullptr;
    HRESULT hr = GetFilterGraph(&graph, nullptr);
    if (FAILED(hr))
        return hr;
    hr = graph->CreateAndAddFilter(m_pMuxer.ReleaseAndGetAddressOf(), m_guidMuxer, filterName);
    if (FAILED(hr)) {
        std::string friendly;
        // This call may replace hr with the module's own answer, so hr is stored and returned only
        // after it.
        m_sMuxerFailure = DescribeSiblingFailure(m_guidMuxer, &hr, &friendly);
        m_hrMuxerFailure = hr;
        if (friendly.empty())
            return Fail(hr, "Can't create the muxer %S: %s", filterName ? filterName : L"", m_sMuxerFailure.c_str());
        return Fail(hr, "Can't create the muxer %S: %s (\"%s\")", filterName ? filterName : L"",
                    m_sMuxerFailure.c_str(), friendly.c_str());
    }
    return S_OK;
}

HRESULT CFennorBEBaseWriter::SetUpMuxer(CPSDOM* settings, const GUID& muxerId, const wchar_t* filterName)
{
    CAutoLock lock(m_csLock);
    if (!settings)
        return Fail(E_POINTER, "No file format settings");
    // The qualified name is needed: derived writers override SetFileFormatSettings and call
    // SetUpMuxer from it, so a virtual call would recurse without end.
    HRESULT hr = CFennorBEBaseWriter::SetFileFormatSettings(settings);
    if (FAILED(hr)) {
        Reset();
        return Fail(hr, "The writer refuses the file format settings");
    }
    // Reset forgets the muxer's identifier: it is set for every set-up.
    m_guidMuxer = muxerId;
    hr = CreateMuxer(filterName);
    // Reset drops the settings just copied and also any streams added before, so after a failure
    // the set-up has to start over.
    if (FAILED(hr))
        Reset();
    return hr;
}

// Gate for Connect: S_OK means go on, S_FALSE means the writer is already connected and nothing is
// to be done, and a failure has been logged. Callers must return anything but S_OK as it stands.
HRESULT CFennorBEBaseWriter::CheckConnect(IZUVOConnection* connection)
{
    CAutoLock lock(m_csLock);
    if (!m_pMuxer || !connection)
        return Fail(E_POINTER, "No muxer or no connection");
    // Only S_OK passes. The base Validate answers S_FALSE, so a derived writer has to override it
    // before it can connect.
    if (Validate() != S_OK)
        return Fail(E_INVALIDARG, "The writer can't carry the job");
    return m_bConnected ? S_FALSE : S_OK;
}

// A missing muxer is reported ahead of streams that do not fit, so E_FAIL always means that a
// muxer exists.
HRESULT CFennorBEBaseWriter::ValidateStreams(bool streamsFit)
{
    CAutoLock lock(m_csLock);
    if (!m_pMuxer)
        return E_POINTER;
    return streamsFit ? S_OK : E_FAIL;
}

HRESULT CFennorBEBaseWriter::GetMuxerFailure(std::string* why) const
{
    if (why)
        *why = m_sMuxerFailure;
    return m_hrMuxerFailure;
}

// Null for an index past the end. The writer keeps ownership, and the pointer dies with the list
// when Reset runs.
CFennorBEBaseAudioStream* CFennorBEBaseWriter::GetAudioStream(size_t index) const
{
    return index < m_vAudioStreams.size() ? m_vAudioStreams[index].get() : nullptr;
}

CFennorBEBaseVideoStream* CFennorBEBaseWriter::GetVideoStream(size_t index) const
{
    return index < m_vVideoStreams.size() ? m_vVideoStreams[index].get() : nullptr;
}

// ---- Streams and settings

void CFennorBEBaseWriter::Reset()
{
    // Clears what a job's set-up filled in. The muxer, the test renderer, the extension, the
    // output name and the work folder stay, so this alone does not take a filter out of the graph.
    m_pSettings.reset();
    m_vVideoStreams.clear();
    m_vAudioStreams.clear();
    m_dwSinkMode = 0;
    m_guidMuxer = GUID_NULL;
    m_bConnected = false;
    // Both times go back to -1, the value they hold until SetTimes is called again.
    m_llSecondTime = -1;
    m_llFirstTime = -1;
    m_lFrameAlignment = 4;
}

// Creates an encoder stream with its own copy of the settings and appends it to the list as the
// last step, so a failure on the way leaves the list as it was.
template <class Stream>
HRESULT CFennorBEBaseWriter::AddStream(CPSDOM* settings, std::vector<std::unique_ptr<Stream>>& list)
{
    HRESULT hr = S_OK;
    std::unique_ptr<Stream> stream(new (std::nothrow) Stream(this, &hr));
    if (!stream)
        return Fail(E_OUTOFMEMORY, "Can't create an encoder stream");
    // The constructor reports trouble through hr, so a non-null stream may still be unusable.
    if (FAILED(hr))
        return Fail(hr, "Can't create an encoder stream");
    CPSDOM* copy = nullptr;
    hr = CloneObject(&copy, settings);
    if (FAILED(hr))
        return Fail(hr, "Can't copy the stream's codec settings");
    // The stream owns the copy once it took it; on a refusal the copy stays here and goes.
    std::unique_ptr<CPSDOM> owned(copy);
    hr = stream->SetSettings(owned.get());
    if (FAILED(hr))
        return Fail(hr, "The encoder stream refuses the codec settings");
    owned.release();
    try {
        // If the vector cannot grow, the stream still belongs to the local pointer and is deleted,
        // together with its settings, on return.
        list.push_back(std::move(stream));
    } catch (const std::bad_alloc&) {
        return Fail(E_OUTOFMEMORY, "Can't keep the encoder stream");
    }
    return S_OK;
}

// Adds one encoder stream for a destination stream; the class of its settings decides between the
// video and the audio list. The order of the calls is the order of the streams, and that sets the
// order of the muxer inputs in Connect.
HRESULT CFennorBEBaseWriter::CreateStream(CPSDOM* destStream)
{
    if (!destStream)
        return Fail(E_POINTER, "No destination stream");
    auto* dest = dynamic_cast<CFennorBEDestStream*>(destStream);
    if (destStream->GetObjectClassName() != kDestStreamClass || !dest)
        return Fail(E_INVALIDARG, "A destination stream of class %s", destStream->GetObjectClassName().c_str());
    CPSDOM* settings = dest->GetStreamSettings();
    // A destination without settings is no error: nothing is added, and the caller can tell by
    // S_FALSE.
    if (!settings)
        return S_FALSE;

    const std::string settingsClass = settings->GetObjectClassName();
    HRESULT hr = E_FAIL;
    if (settingsClass == kVideoSettingsClass)
        hr = AddStream(settings, m_vVideoStreams);
    else if (settingsClass == kAudioSettingsClass) {
        hr = AddStream(settings, m_vAudioStreams);
        // back() is the stream AddStream has just appended. ConnectAudioPart later uses this
        // selector to find the connection entry that belongs to the stream.
        if (SUCCEEDED(hr))
            m_vAudioStreams.back()->SetSelector(dest->GetSelector());
    } else
        return Fail(E_FAIL, "Stream settings of class %s", settingsClass.c_str());
    if (FAILED(hr))
        return hr;

    // The choice is made again for the streams of both lists, not just for the new one. The
    // identifier itself is not used here; what counts is that each stream finds an encoder.
    GUID encoder = GUID_NULL;
    for (size_t i = 0; i < m_vVideoStreams.size(); ++i) {
        hr = m_vVideoStreams[i]->ChooseEncoder(&encoder);
        if (FAILED(hr))
            return Fail(hr, "No encoder for video stream %u", static_cast<unsigned>(i));
    }
    for (size_t i = 0; i < m_vAudioStreams.size(); ++i) {
        hr = m_vAudioStreams[i]->ChooseEncoder(&encoder);
        if (FAILED(hr))
            return Fail(hr, "No encoder for audio stream %u", static_cast<unsigned>(i));
    }
    return S_OK;
}

HRESULT CFennorBEBaseWriter::SetFileFormatSettings(CPSDOM* settings)
{
    if (!settings)
        return Fail(E_POINTER, "No file format settings");
    // The old settings go before the new ones are checked, so a refused object leaves the writer
    // with none. A null argument returns earlier and keeps the old ones.
    m_pSettings.reset();
    if (settings->GetObjectClassName() != kFileFormatSettingsClass)
        return Fail(E_INVALIDARG, "File format settings of class %s", settings->GetObjectClassName().c_str());
    CPSDOM* copy = nullptr;
    HRESULT hr = CloneObject(&copy, settings);
    if (FAILED(hr))
        return Fail(hr, "Can't copy the file format settings");
    std::unique_ptr<CPSDOM> owned(copy);
    // format and owned point to the same object. Until owned lets go of it, each early return
    // below deletes the copy.
    auto* format = dynamic_cast<CFennorBECmFileFormatSettings*>(owned.get());
    if (!format)
        return Fail(E_INVALIDARG, "File format settings of another type");
    // A container must be chosen: neither the code that no writer takes nor no code at all.
    HRESULT status = S_OK;
    const long container = format->eContainerFormat.GetValue(&status);
    if (FAILED(status) || container == kNoContainer)
        return Fail(E_INVALIDARG, "No container format for a writer");
    owned.release();
    m_pSettings.reset(format);
    return S_OK;
}

// Looks at the first video stream alone, the one ConnectVideoPart connects. A direct stream has no
// encoder to collect statistics, and an analysis pass ends in a test renderer, so both are
// refused.
HRESULT CFennorBEBaseWriter::CheckTwoPass()
{
    CAutoLock lock(m_csLock);
    CFennorBEBaseVideoStream* stream = m_vVideoStreams.empty() ? nullptr : m_vVideoStreams.front().get();
    CFennorBECmVideoSettings* settings = stream ? stream->GetSettings() : nullptr;
    if (!settings)
        return Fail(E_INVALIDARG, "Two passes need a video stream");
    if (settings->bDirectStream.value || settings->bAnalysisPass.value)
        return Fail(E_INVALIDARG, "Two passes need an encoded video stream");
    const CFennorBEBaseVideoStream::Views views = stream->GetViews();
    if (!views.mpeg4 && !views.h264 && !views.flv)
        return Fail(E_INVALIDARG, "The video codec is encoded in a single pass only");
    return S_OK;
}

// ---- Connect

const AM_MEDIA_TYPE* CFennorBEBaseWriter::Preferred(const CTQMediaType& type)
{
    // Null stands for no preference. Otherwise the result points into the caller's object, which
    // must outlive the connecting call that uses it.
    return type.IsValid() ? &type : nullptr;
}

bool CFennorBEBaseWriter::IsAnalysisPass()
{
    if (m_vVideoStreams.empty() || !m_vVideoStreams.front())
        return false;
    CFennorBECmVideoSettings* settings = m_vVideoStreams.front()->GetSettings();
    return settings && settings->bAnalysisPass.value;
}

HRESULT CFennorBEBaseWriter::Connect(IZUVOConnection* connection, long pass)
{
    CAutoLock lock(m_csLock);
    const HRESULT checked = CheckConnect(connection);
    if (checked != S_OK)
        return checked;

    bool videoRan = false;
    // Both sides must have video. A writer without a video stream passes over the connection's
    // video, and its audio then starts at muxer input 0 instead of 1.
    if (connection->GetCount(&MEDIATYPE_Video) != 0 && !m_vVideoStreams.empty()) {
        videoRan = true;
        bool audioFollows = true;
        const HRESULT hr = ConnectVideoPart(connection, pass, &audioFollows);
        // Pass 1 and the analysis pass leave here with m_bConnected still false; if it were set,
        // CheckConnect would answer S_FALSE and pass 2 would never be connected.
        if (FAILED(hr) || !audioFollows)
            return hr;
    }
    const HRESULT hr = ConnectAudioPart(connection, videoRan ? 1 : 0);
    if (FAILED(hr))
        return hr;
    m_bConnected = true;
    return S_OK;
}

// Connects the first video stream and no other. *audioFollows turns false when the video ends in a
// test renderer, since there is then no muxer to take the audio.
HRESULT CFennorBEBaseWriter::ConnectVideoPart(IZUVOConnection* connection, long pass, bool* audioFollows)
{
    *audioFollows = true;
    CFennorBEBaseVideoStream* stream = m_vVideoStreams.front().get();
    if (!stream)
        return Fail(E_INVALIDARG, "No first video stream");
    CFennorBECmVideoSettings* settings = stream->GetSettings();
    if (!settings)
        return Fail(E_POINTER, "The first video stream has no settings");
    const bool direct = settings->bDirectStream.value;
    // A direct stream bypasses the encoder, so only pass 0 makes sense for it.
    if (direct && pass != 0)
        return Fail(E_INVALIDARG, "A direct video stream in pass %ld", pass);
    IFilterGraph2* filters = nullptr;
    HRESULT hr = GetFilterGraph(nullptr, &filters);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> input;
    ComPtr<IPin> video;
    CTQMediaType type;

    if (settings->bAnalysisPass.value) {
        // The decoded video alone, into a test renderer; no file, no audio.
        *audioFollows = false;
        // For an analysis stream the pass number no longer matters from here on; the encoder is
        // left out and the muxer is taken from the graph.
        hr = StartTestRendererPass(&input);
        if (SUCCEEDED(hr))
            hr = GetVideoPin(connection, &video, &type);
        if (FAILED(hr))
            return hr;
        hr = ConnectPinsAnyMediaType(video.GetAddressOf(), input.GetAddressOf(), filters, nullptr);
        return FAILED(hr) ? Fail(hr, "Can't connect the video to the test renderer") : S_OK;
    }
    switch (pass) {
    case 0:
        hr = InputPin(m_pMuxer.Get(), 0, &input, "muxer");
        // Leaves on failure and also with the result for an encoded stream; only a direct stream
        // goes on to the lines below.
        if (FAILED(hr) || !direct)
            return FAILED(hr) ? hr : ConnectThroughEncoder(stream, connection, 0, input.Get());
        hr = GetVideoPin(connection, &video, &type);
        if (FAILED(hr))
            return hr;
        hr = ConnectPinsWithMediaType(video.GetAddressOf(), input.GetAddressOf(), filters, Preferred(type), nullptr);
        return FAILED(hr) ? Fail(hr, "Can't connect the direct video stream to the muxer") : S_OK;
    case 1:
        // The encoder writes its statistics into a test renderer; the muxer and the audio wait
        // for the second pass.
        *audioFollows = false;
        hr = StartTestRendererPass(&input);
        return FAILED(hr) ? hr : ConnectThroughEncoder(stream, connection, 1, input.Get());
    case 2:
        return ConnectSecondPass(stream, filters);
    default:
        return S_OK;  // no video in a pass of another number
    }
}

HRESULT CFennorBEBaseWriter::InputPin(IBaseFilter* filter, int index, IPin** pin, const char* what)
{
    const HRESULT hr = GetInputPin(filter, index, pin);
    return FAILED(hr) ? Fail(hr, "The %s has no input pin %d", what, index) : S_OK;
}

// Fetches the connection's first video entry. A success without a pin is turned into E_POINTER, so
// callers may use *pin whenever the result is a success.
HRESULT CFennorBEBaseWriter::GetVideoPin(IZUVOConnection* connection, IPin** pin, CTQMediaType* type)
{
    const HRESULT hr = connection->GetStream(pin, type, nullptr, &MEDIATYPE_Video, 0);
    if (FAILED(hr))
        return Fail(hr, "No video stream in the connection");
    if (!*pin)
        return Fail(E_POINTER, "No video pin in the connection");
    return S_OK;
}

// Takes the muxer out of the graph for a test renderer pass. PutMuxerBack adds the same filter
// again, so m_pMuxer has to hold on to it in between.
void CFennorBEBaseWriter::TakeMuxerOut()
{
    if (CFennorGraph* graph = GetGraph(0))
        graph->RemoveFilter(m_pMuxer.GetAddressOf());
}

HRESULT CFennorBEBaseWriter::PutMuxerBack()
{
    CFennorGraph* graph = nullptr;
    HRESULT hr = GetFilterGraph(&graph, nullptr);
    // On a muxer that is already in the graph this returns the success of GetFilterGraph, so the
    // filter is not added twice.
    if (FAILED(hr) || IsInGraph(m_pMuxer.Get()))
        return hr;
    hr = graph->AddFilter(m_pMuxer.GetAddressOf(), kMuxerBackName);
    return FAILED(hr) ? Fail(hr, "Can't put the muxer back into the graph") : S_OK;
}

// Once m_pTestRenderer is empty, ProgressFilter answers with the muxer again. Without a renderer
// the call does nothing.
void CFennorBEBaseWriter::DropTestRenderer()
{
    if (!m_pTestRenderer)
        return;
    if (CFennorGraph* graph = GetGraph(0))
        graph->RemoveFilter(m_pTestRenderer.GetAddressOf());
    m_pTestRenderer.Reset();
}

// Puts a fresh test renderer in the muxer's place and returns its input pin. The cached seeking
// interface goes first, because it belongs to the filter used so far and GetProgress would
// otherwise keep asking that one.
HRESULT CFennorBEBaseWriter::StartTestRendererPass(IPin** input)
{
    m_pSeeking.Reset();
    TakeMuxerOut();
    DropTestRenderer();
    CFennorGraph* graph = nullptr;
    HRESULT hr = GetFilterGraph(&graph, nullptr);
    if (FAILED(hr))
        return hr;
    hr = graph->CreateAndAddFilter(m_pTestRenderer.ReleaseAndGetAddressOf(),
                                   ZUVOFilterAliasId(ZUVOFilterAlias::TestRenderer), kTestRendererName);
    if (FAILED(hr))
        return Fail(hr, "Can't create the test renderer");
    return InputPin(m_pTestRenderer.Get(), 0, input, "test renderer");
}

// Works in a fixed order: the encoder's input is connected, the encoder is configured for the
// pass, and only then is its output pin fetched and joined to target. It serves passes 0 and 1;
// pass 2 keeps the input and goes through ConnectSecondPass.
HRESULT CFennorBEBaseWriter::ConnectThroughEncoder(CFennorBEBaseVideoStream* stream, IZUVOConnection* connection,
                                                   long pass, IPin* target)
{
    ComPtr<IPin> video;
    CTQMediaType type;
    HRESULT hr = GetVideoPin(connection, &video, &type);
    if (FAILED(hr))
        return hr;
    hr = stream->ConnectInput(video.GetAddressOf(), Preferred(type));
    if (FAILED(hr))
        return Fail(hr, "Can't connect the video encoder's input");
    // The statistics file is named before Configure and in pass 1 alone. ConnectSecondPass names
    // none, so both passes work with the name made here.
    if (pass == 1) {
        hr = stream->CreateTwoPassFileName(m_wsWorkFolder.c_str());
        if (FAILED(hr))
            return Fail(hr, "Can't name the two-pass statistics file");
    }
    CTQMediaType empty;
    hr = stream->Configure(m_pSettings.get(), pass, pass == 0 ? &empty : nullptr);
    if (FAILED(hr))
        return Fail(hr, "Can't configure the video encoder for pass %ld", pass);
    ComPtr<IPin> output;
    hr = stream->GetOutputPin(&output);
    if (FAILED(hr))
        return Fail(hr, "The video encoder has no output pin");
    // The connecting helpers want the address of a pointer, so target gets a reference of its own
    // here and the caller's stays untouched.
    ComPtr<IPin> input(target);
    if (pass == 0) {
        hr = ConnectVideoOutput(output.GetAddressOf(), input.GetAddressOf(), type);
    } else {
        IFilterGraph2* filters = nullptr;
        hr = GetFilterGraph(nullptr, &filters);
        if (SUCCEEDED(hr))
            hr = ConnectPinsAnyMediaType(output.GetAddressOf(), input.GetAddressOf(), filters, nullptr);
    }
    return FAILED(hr) ? Fail(hr, "Can't connect the video encoder's output") : S_OK;
}

// The source's media type is passed in but not used here: the two pins agree on a type themselves.
HRESULT CFennorBEBaseWriter::ConnectVideoOutput(IPin** output, IPin** input, const CTQMediaType&)
{
    IFilterGraph2* filters = nullptr;
    const HRESULT hr = GetFilterGraph(nullptr, &filters);
    return FAILED(hr) ? hr : ConnectPinsAnyMediaType(output, input, filters, nullptr);
}

HRESULT CFennorBEBaseWriter::ConnectSecondPass(CFennorBEBaseVideoStream* stream, IFilterGraph2* filters)
{
    // The encoder and its input stay from the first pass; its output goes to the muxer now.
    m_pSeeking.Reset();
    // The renderer still sits on the encoder's output from pass 1 and must go before that pin can
    // be joined to the muxer.
    DropTestRenderer();
    HRESULT hr = PutMuxerBack();
    ComPtr<IPin> input;
    if (SUCCEEDED(hr))
        hr = InputPin(m_pMuxer.Get(), 0, &input, "muxer");
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> output;
    hr = stream->GetOutputPin(&output);
    if (FAILED(hr))
        return Fail(hr, "The video encoder has no output pin");
    // Configured before the pins are joined, as in the other passes.
    hr = stream->Configure(m_pSettings.get(), 2, nullptr);
    if (FAILED(hr))
        return Fail(hr, "Can't configure the video encoder for pass 2");
    hr = ConnectPinsAnyMediaType(output.GetAddressOf(), input.GetAddressOf(), filters, nullptr);
    return FAILED(hr) ? Fail(hr, "Can't connect the video encoder to the muxer") : S_OK;
}

// Connects the writer's audio streams to consecutive muxer inputs from firstInput on. A connection
// without audio is a success, and the first stream that fails ends the loop with its error.
HRESULT CFennorBEBaseWriter::ConnectAudioPart(IZUVOConnection* connection, int firstInput)
{
    if (connection->GetCount(&MEDIATYPE_Audio) == 0)
        return S_OK;
    // Each stream takes the entry of its own request. A request the input did not serve leaves
    // its stream out: the next stream keeps its own settings, and the muxer inputs follow the
    // streams that are connected.
    CZUVOConnectionPairing pairing(connection);
    int input = firstInput;
    for (size_t i = 0; i < m_vAudioStreams.size(); ++i) {
        CFennorBEBaseAudioStream* stream = m_vAudioStreams[i].get();
        if (!stream)
            continue;
        ComPtr<IPin> pin;
        CTQMediaType type;
        const StreamSelector& selector = stream->GetSelector();
        HRESULT hr = pairing.Take(selector, MEDIATYPE_Audio, &pin, &type);
        if (FAILED(hr))
            return Fail(hr, "Can't read the audio streams of the connection");
        if (hr == S_FALSE) {
            LogInfo("Audio destination stream %u (SID[%d], SIDeX[%d], SIndex[%d]) is left out: the input has no "
                    "stream for it",
                    static_cast<unsigned>(i), selector.GetID(), selector.GetIDEx(), selector.GetIndex());
            continue;
        }
        // The input number grows only for a stream that is connected. With firstInput 1 and three
        // streams of which the second is not served, the first takes input 1 and the third takes
        // input 2, so no muxer input is left empty between them.
        hr = ConnectAudioStream(stream, pin.Get(), type, input++);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// A direct stream goes straight to the muxer with the source's type preferred. Any other stream
// first has its encoder's input connected and the encoder configured, and then the encoder's
// output is joined to the given muxer input.
HRESULT CFennorBEBaseWriter::ConnectAudioStream(CFennorBEBaseAudioStream* stream, IPin* pin, const CTQMediaType& type,
                                                int input)
{
    if (!stream || !pin)
        return Fail(E_POINTER, "No audio stream or no audio pin");
    IFilterGraph2* filters = nullptr;
    HRESULT hr = GetFilterGraph(nullptr, &filters);
    if (FAILED(hr))
        return hr;
    // A reference of its own on the caller's pin, since the connecting helpers take the address of
    // a pointer.
    ComPtr<IPin> source(pin);
    ComPtr<IPin> muxerInput;
    if (stream->IsDirectStream()) {
        hr = InputPin(m_pMuxer.Get(), input, &muxerInput, "muxer");
        if (SUCCEEDED(hr))
            hr = ConnectPinsWithMediaType(source.GetAddressOf(), muxerInput.GetAddressOf(), filters, Preferred(type),
                                          nullptr);
        return FAILED(hr) ? Fail(hr, "Can't connect the direct audio stream to muxer input %d", input) : S_OK;
    }
    hr = stream->ConnectInput(source.GetAddressOf(), Preferred(type));
    if (FAILED(hr))
        return Fail(hr, "Can't connect the audio encoder's input");
    hr = stream->Configure(m_pSettings.get());
    if (FAILED(hr))
        return Fail(hr, "Can't configure the audio encoder");
    hr = InputPin(m_pMuxer.Get(), input, &muxerInput, "muxer");
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> output;
    hr = stream->GetOutputPin(&output);
    if (FAILED(hr))
        return Fail(hr, "The audio encoder has no output pin");
    hr = ConnectPinsAnyMediaType(output.GetAddressOf(), muxerInput.GetAddressOf(), filters, nullptr);
    return FAILED(hr) ? Fail(hr, "Can't connect the audio encoder to muxer input %d", input) : S_OK;
}

// ---- Output file

HRESULT CFennorBEBaseWriter::SetOutputFile(const wchar_t* fileName, DWORD mode)
{
    // Works out the file name and hands it to the muxer, which must therefore exist already.
    CAutoLock lock(m_csLock);
    if (!fileName || !m_pMuxer)
        return Fail(E_POINTER, "No output file name or no muxer");
    m_dwSinkMode = mode;
    std::wstring name = fileName;
    // An extension needs a dot and at least one more character; with less, the name is taken as
    // given and the length check is skipped as well.
    if (m_wsExtension.size() >= 2) {
        wchar_t drive[3] = {};
        wchar_t folder[256] = {};
        wchar_t file[256] = {};
        wchar_t extension[256] = {};
        // The sizes include the closing null: drive holds a letter and a colon, and a folder of
        // more than 255 characters makes the split fail.
        if (_wsplitpath_s(fileName, drive, 3, folder, 256, file, 256, extension, 256) != 0)
            return Fail(E_FAIL, "Can't split the output file name");
        // Whatever follows the last dot is replaced, not extended: with ".avi", "D:\out\clip.mpg"
        // becomes "D:\out\clip.avi" and "clip.part1" becomes "clip.avi".
        name = std::wstring(drive) + folder + file + m_wsExtension;
        if (name.size() > kMaxOutputName)
            return Fail(E_OUTOFMEMORY, "The output file name is longer than %u characters",
                        static_cast<unsigned>(kMaxOutputName));
    }
    m_wsOutputFile = name;

    ComPtr<IFileSinkFilter2> sink2;
    ComPtr<IFileSinkFilter> sink;
    // IFileSinkFilter2 is tried first because only it can take the mode; a muxer with just the
    // older interface still gets the name.
    HRESULT hr = m_pMuxer.As(&sink2);
    if (SUCCEEDED(hr))
        sink = sink2;
    else
        hr = m_pMuxer.As(&sink);
    if (FAILED(hr))
        return Fail(hr, "The muxer is no file sink");
    // An analysis pass writes no file.
    if (IsAnalysisPass())
        return S_OK;
    hr = sink->SetFileName(m_wsOutputFile.c_str(), nullptr);
    if (FAILED(hr))
        return Fail(hr, "The muxer refuses the output file name");
    if (sink2)
        sink2->SetMode(mode);
    return S_OK;
}

// Prefers the muxer's own answer to the stored name. The string is cleared first, so it is empty
// when the muxer names no file.
HRESULT CFennorBEBaseWriter::GetCurrentFileName(std::wstring* fileName)
{
    CAutoLock lock(m_csLock);
    if (!fileName || !m_pMuxer)
        return Fail(E_POINTER, "No name to fill or no muxer");
    fileName->clear();
    ComPtr<IFileSinkFilter2> sink;
    // Without IFileSinkFilter2 the name worked out by SetOutputFile is the best answer, and it
    // counts as a success.
    if (FAILED(m_pMuxer.As(&sink))) {
        *fileName = m_wsOutputFile;
        return S_OK;
    }
    LPOLESTR current = nullptr;
    const HRESULT hr = sink->GetCurFile(&current, nullptr);
    if (current) {
        *fileName = current;
        // GetCurFile allocates the string for its caller, who has to free it after copying.
        CoTaskMemFree(current);
    }
    return FAILED(hr) ? Fail(hr, "The muxer can't tell its file name") : hr;
}

// ---- Progress and positions

IBaseFilter* CFennorBEBaseWriter::ProgressFilter() const
{
    // A test renderer exists only while it replaces the muxer, so its presence decides. The
    // pointer is borrowed and may be null when neither filter exists.
    return m_pTestRenderer ? m_pTestRenderer.Get() : m_pMuxer.Get();
}

// Keeps repeated polling from filling the log: a failure is written only when its code differs
// from the previous one. Of E_FAIL, E_FAIL, S_OK, E_FAIL the first and the last are logged. The
// comparison ignores the message, so another message with the same code stays silent.
HRESULT CFennorBEBaseWriter::FailOnce(HRESULT& last, HRESULT hr, const char* message) const
{
    if (FAILED(hr) && hr != last)
        Fail(hr, "%s", message);
    last = FAILED(hr) ? hr : S_OK;
    return hr;
}

HRESULT CFennorBEBaseWriter::GetProgress(LONGLONG* position, LONGLONG* duration)
{
    CAutoLock lock(m_csLock);
    IBaseFilter* filter = ProgressFilter();
    if (!filter)
        return FailOnce(m_hrLastProgressFailure, E_POINTER, "No muxer and no test renderer");
    // The interface is queried once and then kept between calls. Code that swaps the muxer and the
    // test renderer must reset m_pSeeking, or the progress would come from the wrong filter.
    if (!m_pSeeking) {
        const HRESULT hr = filter->QueryInterface(IID_PPV_ARGS(&m_pSeeking));
        if (FAILED(hr))
            return FailOnce(m_hrLastProgressFailure, hr, "No seeking interface for the progress");
    }
    // Either pointer may be null, and that value is then not asked for.
    if (position) {
        const HRESULT hr = m_pSeeking->GetCurrentPosition(position);
        if (FAILED(hr))
            return FailOnce(m_hrLastProgressFailure, hr, "Can't read the position");
    }
    if (duration) {
        const HRESULT hr = m_pSeeking->GetDuration(duration);
        if (FAILED(hr))
            return FailOnce(m_hrLastProgressFailure, hr, "Can't read the duration");
    }
    // A full success clears the remembered code, so the next failure is logged again.
    m_hrLastProgressFailure = S_OK;
    return S_OK;
}

// Seeks the muxer or test renderer first and the graph second, both to absolute positions. If the
// filter refuses, the graph is not touched.
HRESULT CFennorBEBaseWriter::SetPositions(LONGLONG current, LONGLONG stop)
{
    CAutoLock lock(m_csLock);
    IBaseFilter* filter = ProgressFilter();
    if (!filter)
        return Fail(E_POINTER, "No muxer and no test renderer");
    ComPtr<IMediaSeeking> seeking;
    HRESULT hr = filter->QueryInterface(IID_PPV_ARGS(&seeking));
    if (FAILED(hr))
        return Fail(hr, "No seeking interface");
    LONGLONG start = current;
    LONGLONG end = stop;
    hr = seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning);
    if (FAILED(hr))
        return Fail(hr, "Can't seek the muxer");
    CFennorGraph* graph = GetGraph(0);
    IMediaSeeking* graphSeeking = graph ? *graph->GetMediaSeeking() : nullptr;
    if (!graphSeeking)
        return Fail(E_POINTER, "No graph to seek");
    // SetPositions takes its positions by pointer and may change them, so the graph gets the
    // caller's values afresh.
    start = current;
    end = stop;
    hr = graphSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning);
    return FAILED(hr) ? Fail(hr, "Can't seek the graph") : hr;
}

// ---- Helpers and constant answers

HRESULT CFennorBEBaseWriter::RoundFrameSize(long* width, long* height, IPin* sourcePin, bool* changed,
                                            bool keepAspect, LONGLONG aspectX, LONGLONG aspectY)
{
    // Fits a wanted frame size to the source's picture aspect, if asked to, and then to
    // m_lFrameAlignment. width and height are read and overwritten, and *changed tells whether the
    // result differs from the source's size, not from the values passed in.
    if (!width || !height || !sourcePin || !changed)
        return E_POINTER;
    *changed = true;
    VIDEOSTREAMINFO info{};
    // A pin that cannot be read is no error: with a zeroed info the aspect step is skipped and the
    // sizes are only rounded.
    if (FAILED(GetPinVideoStreamInfo(sourcePin, &info)))
        info = VIDEOSTREAMINFO{};
    const long sourceWidth = info.lWidth;
    const long sourceHeight = info.lHeight;
    const bool sourceSizeKnown = sourceWidth >= 1 && sourceHeight >= 1;

    long newWidth = *width;
    long newHeight = *height;
    if (keepAspect && info.dwAspectX >= 1 && info.dwAspectY >= 1) {
        // The caller's aspect wins if both its numbers are at least 1, yet it is used only when
        // the source reports an aspect of its own.
        const double display = (aspectX >= 1 && aspectY >= 1)
                                   ? static_cast<double>(aspectX) / static_cast<double>(aspectY)
                                   : static_cast<double>(info.dwAspectX) / static_cast<double>(info.dwAspectY);
        // No height can be worked out from a width below 1; rounding then lifts the width to one
        // alignment.
        if (newWidth < 1) {
            *changed = false;
        } else if (sourceSizeKnown) {
            const double storage = static_cast<double>(sourceWidth) / static_cast<double>(sourceHeight);
            // Reduces to newWidth / display. For a 720x576 source at 16:9 and a width of 500: 720
            // / 500 is 1.44, 1.778 / 1.25 is 1.422, their product is 2.048, and 576 / 2.048 gives
            // 281.25, truncated to 281. Alignment 4 then makes it 280.
            newHeight = static_cast<long>(std::trunc(static_cast<double>(sourceHeight) /
                                                     ((static_cast<double>(sourceWidth) / newWidth) * (display / storage))));
        } else {
            // A picture aspect without a frame size: the height of the width at that aspect.
            newHeight = static_cast<long>(std::trunc(newWidth / display));
        }
    }
    // Rounding comes last, so the result keeps to the alignment even where that bends the aspect a
    // little.
    newWidth = RoundToAlignment(newWidth, m_lFrameAlignment);
    newHeight = RoundToAlignment(newHeight, m_lFrameAlignment);
    *width = newWidth;
    *height = newHeight;
    // Only a filled-in info has a source size to compare with; otherwise *changed keeps the value
    // set above.
    if (info.dwSize != 0)
        *changed = !(newWidth == sourceWidth && newHeight == sourceHeight);
    return S_OK;
}

// Turns a size in megabytes into a byte limit somewhat below it. Anything under 1 gives 0.
LONGLONG CFennorBEBaseWriter::GetFileSizeLimit(LONGLONG megabytes)
{
    const LONGLONG kMegabyte = 1048576;
    if (megabytes < 1)
        return 0;
    // Small sizes lose a fixed amount instead of a percentage: 1 gives 1048576 - 307200 = 741376,
    // and 4 gives 3887104.
    if (megabytes <= 4)
        return megabytes * kMegabyte - 307200;
    // Tested before the multiplication, which would overflow for such a value.
    if (megabytes > LLONG_MAX / kMegabyte)
        return LLONG_MAX;
    // 99 percent, truncated: in integers, so that the processor's extended precision cannot
    // leave a whole number a hair below itself.
    const LONGLONG bytes = megabytes * kMegabyte;
    // Dividing first keeps bytes * 99 from overflowing, and the second term brings back the
    // remainder's share. For 5 megabytes, 5242880 bytes: 52428 * 99 = 5190372, plus 80 * 99 / 100
    // = 79, gives 5190451.
    return bytes / 100 * 99 + bytes % 100 * 99 / 100;
}

// Sets the folder for the two-pass statistics file, not for the output file. It must be called
// before Connect runs pass 1, which reads the folder; whether the folder exists is not checked.
HRESULT CFennorBEBaseWriter::SetOutputFolder(const wchar_t* folder)
{
    std::wstring value = folder ? folder : L"";
    // Null and anything shorter than a drive root such as "c:\" select the fallback folder, and
    // S_FALSE tells the caller so.
    if (value.size() < 3) {
        m_wsWorkFolder = FallbackWorkFolder();
        return S_FALSE;
    }
    if (value.back() != L'\\')
        value += L'\\';
    m_wsWorkFolder = value;
    return S_OK;
}

// Does nothing for a job but answer S_FALSE; only a null job is a failure.
HRESULT CFennorBEBaseWriter::OnSegmentStarted(CFennorBEJobEntry* job, long, long, bool)
{
    return job ? S_FALSE : E_POINTER;
}

// Only stores the two values, without checking their order or range.
HRESULT CFennorBEBaseWriter::SetTimes(LONGLONG first, LONGLONG second)
{
    m_llFirstTime = first;
    m_llSecondTime = second;
    return S_OK;
}

HRESULT CFennorBEBaseWriter::Hook(ULONG_PTR)
{
    return S_FALSE;
}

HRESULT CFennorBEBaseWriter::SetChapters(CFennorBEJobEntry*)
{
    return S_FALSE;
}

// S_FALSE, here as in SetChapters and Hook, is a success code that says nothing was done, so a job
// does not fail over a feature its writer lacks.
HRESULT CFennorBEBaseWriter::SetMetadata(CFennorBEJobEntry*)
{
    return S_FALSE;
}

LONGLONG CFennorBEBaseWriter::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    return 0;
}

LONGLONG CFennorBEBaseWriter::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    return 0;
}

HRESULT CFennorBEBaseWriter::OnJobFinished()
{
    CAutoLock lock(m_csLock);
    return S_FALSE;
}

// This answer makes CheckConnect refuse the job, so each writer that is to connect must supply its
// own check.
HRESULT CFennorBEBaseWriter::Validate()
{
    CAutoLock lock(m_csLock);
    return S_FALSE;
}

// A failure code, unlike the S_FALSE of the other defaults, so a caller testing with FAILED sees a
// difference.
HRESULT CFennorBEBaseWriter::NotifyMuxer()
{
    return E_NOTIMPL;
}
