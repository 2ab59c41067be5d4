/*
 * Splices chains of video filters into a copy of a source's connection, so that the writer reads
 * processed video where a destination stream asks for it. The processor copies the connection
 * first, then pairs the requested destination streams with source pins. For a non-empty chain a
 * stream object creates the filters, or walks those still connected from the first pass, and
 * reports the last output pin and its type, which then replace the source pin in the copy.
 * Settings go from a chain entry's first zone into the filter before it is connected. The
 * processor owns the stream objects, and these hold references to their pins.
 */
#include "batchencoder/processor/FennorBEProcessor.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <new>

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/job/ZUVOStreamProcessor.h"
#include "batchencoder/processor/ZUVOProcessorSiblingInterfaces.h"
#include "batchencoder/sources/FennorBESiblingFilters.h"
#include "com/ComBoundary.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"

using Microsoft::WRL::ComPtr;

namespace {

const char* ProcessorTag()
{
    return ZUVODSBCLogTypeName<CFennorBEProcessor>();
}

const char* StreamTag()
{
    return ZUVODSBCLogTypeName<CZUVOBEProcessorStream>();
}

// These constants serve both the type table and the branches in Configure, so a filter added to
// one also needs its place in the other to receive settings.
constexpr GUID kEnhancerId = ZUVOFilterAliasId(ZUVOFilterAlias::VideoEnhancer);
constexpr GUID kRotatorId = ZUVOFilterAliasId(ZUVOFilterAlias::VideoRotator);
constexpr GUID k3DFilterId = ZUVOFilterAliasId(ZUVOFilterAlias::Video3DFilter);
constexpr GUID kStabiliserId = ZUVOFilterAliasId(ZUVOFilterAlias::VideoStabiliser);

// One row of the lookup from a chain entry's m_eFilterType to the filter that is created for it.
struct ProcessingFilterEntry {
    long type;
    GUID id;
};

// A row with GUID_NULL marks a type that is known but has no filter. Looking it up succeeds,
// unlike a type without a row, so the two cases reach different error messages in the stream's
// Build.
const ProcessingFilterEntry kProcessingFilters[] = {
    {1001, kEnhancerId}, {1002, GUID_NULL}, {1003, kRotatorId}, {1004, k3DFilterId}, {1005, kStabiliserId},
    {1, GUID_NULL},
};

// The settings document of the filter's first zone when it is of class Document.
template <class Document>
const Document* FirstZoneDocument(CZUVOStreamProcessorFilter* entry, const char* documentClass)
{
    // Only zone 0 is read; settings in further zones have no effect on the filter.
    CPSDOM* item = entry->m_vZones.Item(0);
    if (!item || item->GetObjectClassName() != "CZUVOStreamProcessorFilterZone")
        return nullptr;
    // The class name is compared before the cast, and the cast result is still tested, so an
    // object whose name and C++ type disagree yields null instead of a bad pointer.
    auto* zone = dynamic_cast<CZUVOStreamProcessorFilterZone*>(item);
    const CPSDOM* document = zone ? zone->m_ocFormatSettings.GetObject() : nullptr;
    if (!document || document->GetObjectClassName() != documentClass)
        return nullptr;
    // The document stays owned by the zone's m_ocFormatSettings, so the pointer is meant for
    // immediate use while the chain entry is alive.
    return dynamic_cast<const Document*>(document);
}

// Calls apply(control, document) when the filter answers the interface and its first zone
// holds the document. The filter keeps its own defaults otherwise.
template <class Control, class Document, class Apply>
void ApplyDocument(IBaseFilter* filter, REFIID iid, CZUVOStreamProcessorFilter* entry, const char* documentClass,
                   Apply apply)
{
    // The control interface is held only for this call; apply gets a borrowed pointer and must not
    // keep it.
    ComPtr<Control> control;
    if (FAILED(filter->QueryInterface(iid, reinterpret_cast<void**>(control.GetAddressOf()))) || !control)
        return;
    if (const Document* document = FirstZoneDocument<Document>(entry, documentClass))
        apply(control.Get(), *document);
}

}  // namespace

HRESULT GetProcessingFilterId(long type, GUID* id)
{
    if (!id)
        return E_POINTER;
    *id = GUID_NULL;
    // Type 1003 stops at the third row and gives the rotator's identifier. Type 1002 also returns
    // S_OK but leaves GUID_NULL in *id, while a type such as 7 runs off the end and is refused.
    for (const ProcessingFilterEntry& entry : kProcessingFilters) {
        if (entry.type == type) {
            *id = entry.id;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// ---- Processor stream

CZUVOBEProcessorStream::CZUVOBEProcessorStream(CZUVODSBaseObject* parent, HRESULT* result)
    : CZUVODSBaseObject(L"CZUVOBEProcessorStream", parent, result, false)
{
}

CZUVOBEProcessorStream::~CZUVOBEProcessorStream()
{
    Reset();
}

// Build and Rejoin call this before checking their arguments, so even a refused call drops the
// chain held before. Only references are released here; the filters are not taken out of the
// graph.
void CZUVOBEProcessorStream::Reset()
{
    CAutoLock lock(m_lock);
    m_mediaType.Clear();
    m_pInputPin.Reset();
    m_pOutputPin.Reset();
}

HRESULT CZUVOBEProcessorStream::Build(CZUVOStreamProcessorManager* manager, IPin** inputPin,
                                      const CTQMediaType* inputType, const StreamSelector*)
{
    Reset();
    if (!inputPin || !*inputPin)
        return E_POINTER;
    // An empty chain is refused because the loop would never set an output pin. The processor
    // skips such streams before it gets here.
    if (!manager || manager->GetFilterCount() == 0)
        return E_INVALIDARG;
    CFennorGraph* graph = GetGraph(0);
    if (!graph) {
        LogError(E_POINTER, StreamTag(), "No graph");
        return E_POINTER;
    }
    // Without an inputType this stays empty, and its GUID_NULL major type later makes the
    // connection call receive null, meaning no preference.
    CTQMediaType preferred;
    HRESULT hr = inputType ? preferred.Set(inputType) : S_OK;
    if (FAILED(hr))
        return hr;
    m_pInputPin = *inputPin;
    // The pin the next filter connects to: the source's pin at first, then the output of the
    // filter just added. With filters A and B the links are source to A, then A to B, and B's
    // output is left open.
    ComPtr<IPin> upstream = m_pInputPin;

    for (unsigned long i = 0; i < manager->GetFilterCount(); ++i) {
        CZUVOStreamProcessorFilter* entry = manager->GetFilter(i);
        if (!entry) {
            LogError(E_POINTER, StreamTag(), "Chain filter %lu is missing", i);
            return E_POINTER;
        }
        GUID id = GUID_NULL;
        hr = GetProcessingFilterId(entry->m_eFilterType, &id);
        if (FAILED(hr)) {
            LogError(hr, StreamTag(), "No filter for the processing type %ld", entry->m_eFilterType);
            return hr;
        }
        // The local reference ends with each iteration; what this object keeps of the chain is its
        // first input pin and its latest output pin.
        ComPtr<IBaseFilter> filter;
        hr = CreateSiblingFilter(graph, id, entry->m_wsName.empty() ? nullptr : entry->m_wsName.c_str(),
                                 filter.GetAddressOf());
        if (FAILED(hr)) {
            // GUID_NULL names no filter that could be described, so the message gives the type
            // number instead.
            if (IsEqualGUID(id, GUID_NULL))
                LogError(hr, StreamTag(), "The processing type %ld has no filter", entry->m_eFilterType);
            else
                LogError(hr, StreamTag(), "%s is missing: the processing chain needs it",
                         DescribeSiblingFilter(id).c_str());
            return hr;
        }
        ComPtr<IPin> input;
        hr = GetInputPin(filter.Get(), 0, input.GetAddressOf());
        if (FAILED(hr)) {
            LogError(hr, StreamTag(), "A chain filter has no input");
            return hr;
        }
        // Settings go in before the pins are connected, so they are already in place when the
        // media types are negotiated, for example a rotation that swaps width and height.
        Configure(filter.Get(), id, entry);
        // A plain copy of the pointer, because the call wants an IPin**; the reference stays with
        // input.
        IPin* in = input.Get();
        hr = ConnectPinsWithMediaType(upstream.GetAddressOf(), &in, *graph->GetFilterGraph2(),
                                      IsEqualGUID(preferred.majortype, GUID_NULL) ? nullptr : &preferred, nullptr);
        if (FAILED(hr)) {
            LogError(hr, StreamTag(), "Can't connect a chain filter");
            return hr;
        }
        CAutoLock lock(m_lock);
        // The leading :: picks the free helper, since the member GetOutputPin would hide it. The
        // member pin is overwritten for each filter, so after the loop it is the output of the
        // last one.
        hr = ::GetOutputPin(filter.Get(), 0, m_pOutputPin.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            LogError(hr, StreamTag(), "A chain filter has no output");
            return hr;
        }
        upstream = m_pOutputPin;
    }
    return ReadOutputType();
}

// Creates, configures and connects nothing: the filters keep the settings they already have. The
// manager supplies only the number of steps to walk.
HRESULT CZUVOBEProcessorStream::Rejoin(CZUVOStreamProcessorManager* manager, IPin** inputPin)
{
    Reset();
    if (!inputPin || !*inputPin || !manager)
        return E_POINTER;
    m_pInputPin = *inputPin;
    ComPtr<IPin> upstream = m_pInputPin;
    for (unsigned long i = 0; i < manager->GetFilterCount(); ++i) {
        ComPtr<IPin> peer;
        PIN_INFO info = {};
        // Each step goes from an output pin to the input pin it feeds, to the filter owning that
        // pin, and to that filter's output 0. For two filters the walk ends at the second one's
        // output, whatever that is connected to.
        HRESULT hr = upstream->ConnectedTo(peer.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = peer->QueryPinInfo(&info);
        ComPtr<IBaseFilter> filter;
        // QueryPinInfo returns pFilter with a reference that the caller must release, so Attach
        // takes it over without adding another. After a failure info is still zeroed and this
        // attaches null.
        filter.Attach(info.pFilter);
        if (SUCCEEDED(hr))
            hr = filter ? ::GetOutputPin(filter.Get(), 0, upstream.ReleaseAndGetAddressOf()) : E_POINTER;
        if (FAILED(hr)) {
            LogError(hr, StreamTag(), "The processing chain of the first pass is not complete");
            return hr;
        }
    }
    {
        // The member is set only once the whole walk has succeeded, so a broken chain leaves no
        // output pin behind.
        CAutoLock lock(m_lock);
        m_pOutputPin = upstream;
    }
    return ReadOutputType();
}

HRESULT CZUVOBEProcessorStream::ReadOutputType()
{
    CAutoLock lock(m_lock);
    if (!m_pOutputPin)
        return E_POINTER;
    // A filter of the chain may change the format (a rotator swaps width and height): the
    // entry carries what the last filter delivers.
    AM_MEDIA_TYPE connected = {};
    // ConnectionMediaType fails on an unconnected pin, which is the normal state of the last
    // output right after Build. The offered type below covers that case.
    if (m_pOutputPin->ConnectionMediaType(&connected) == S_OK) {
        const HRESULT hr = m_mediaType.Set(&connected);
        // The format block that came with the type belongs to the caller, so it is freed whether
        // or not Set succeeded; hence the result is saved first.
        FreeMediaType(connected);
        return hr;
    }
    CTQMediaType offered;
    HRESULT hr = GetPinFirstMediaType(m_pOutputPin.GetAddressOf(), &offered);
    if (hr == S_OK)
        return m_mediaType.Set(&offered);
    // A success code other than S_OK means no type was obtained, and it is turned into an error so
    // that callers testing with FAILED notice.
    hr = FAILED(hr) ? hr : VFW_E_NO_ACCEPTABLE_TYPES;
    LogError(hr, StreamTag(), "The processing chain's output offers no type");
    return hr;
}

HRESULT CZUVOBEProcessorStream::GetOutputPin(IPin** pin, CTQMediaType* mediaType)
{
    CAutoLock lock(m_lock);
    if (!pin || !mediaType)
        return E_POINTER;
    // The caller's old pin is released before the type is copied, so after a failure the caller no
    // longer holds it.
    ReleaseOut(pin);
    HRESULT hr = mediaType->Set(&m_mediaType);
    if (FAILED(hr))
        return hr;
    *pin = m_pOutputPin.Get();
    if (*pin)
        (*pin)->AddRef();
    return S_OK;
}

// The identifier decides which interface and which document class are tried. GUID_NULL matches no
// branch, so nothing is set for it.
void CZUVOBEProcessorStream::Configure(IBaseFilter* filter, const GUID& id, CZUVOStreamProcessorFilter* entry)
{
    // The filters' answers are not looked at: a filter that refuses a value keeps its default.
    if (IsEqualGUID(id, kEnhancerId)) {
        ApplyDocument<IVideoEnhancerControl, ZUVOVideoEnhancerSettingsDoc>(
            filter, IID_IVideoEnhancerControl, entry, "ZUVOVideoEnhancerSettingsDoc",
            [](IVideoEnhancerControl* control, const ZUVOVideoEnhancerSettingsDoc& doc) {
                // Automatic colour balance adds the bit 0x20 to the constant 0x10, giving 0x30;
                // without it the flags are 0x10.
                control->SetEnhancement(doc.dwEnhancementStrength, doc.bMakeAutoColorBalance ? 0x30 : 0x10, 0, 0, 0,
                                        0);
            });
    } else if (IsEqualGUID(id, kRotatorId)) {
        ApplyDocument<IVideoRotatorControl, ZUVOVideoRotatorSettingsDoc>(
            filter, IID_IVideoRotatorControl, entry, "ZUVOVideoRotatorSettingsDoc",
            [](IVideoRotatorControl* control, const ZUVOVideoRotatorSettingsDoc& doc) {
                control->SetRotationMode(doc.eRotationMode);
                control->SetFillMode(doc.eFillMode);
            });
    } else if (IsEqualGUID(id, k3DFilterId)) {
        ApplyDocument<IVideo3DControl, ZUVOVideo3DSettingsDoc>(
            filter, IID_IVideo3DControl, entry, "ZUVOVideo3DSettingsDoc",
            [](IVideo3DControl* control, const ZUVOVideo3DSettingsDoc& doc) {
                control->SetMode3D(doc.eMode3D);
                control->SetFlip(doc.bFlip);
                control->SetBrightness(doc.nBrightness);
                control->SetDepthEffect(doc.nDepthEffect);
                control->SetFrameOffset(doc.nFrameOffset);
                control->SetFeatureCount(doc.nFeatureCount);
                control->SetDrawMotion(doc.bDrawMotion);
            });
    } else if (IsEqualGUID(id, kStabiliserId)) {
        ApplyDocument<IVideoStabilisationControl, ZUVOVideoStabilisationSettingsDoc>(
            filter, IID_IVideoStabilisationControl, entry, "ZUVOVideoStabilisationSettingsDoc",
            [](IVideoStabilisationControl* control, const ZUVOVideoStabilisationSettingsDoc& doc) {
                control->SetFeatureCount(doc.nFeatureCount);
                control->SetSecondPass(doc.bSecondPass);
                control->SetDrawMotion(doc.bDrawMotion);
                control->SetResize(doc.bResize);
                control->SetPreview(doc.bPreview);
                control->SetFastMode(doc.bFastMode);
                control->SetStabMode(doc.eStabMode);
                control->SetStabStrength(doc.eStabStrength);
                // An empty path is not sent, which leaves the filter's own choice of temporary
                // folder in place.
                if (!doc.bstrTempPath.empty())
                    control->SetTempPath(doc.bstrTempPath.c_str());
            });
    }
}

// ---- Processor

CFennorBEProcessor::CFennorBEProcessor(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false)
{
}

CFennorBEProcessor::~CFennorBEProcessor()
{
    DeleteStreams();
}

// Destroying a stream object resets it and so releases its pins. The processor's connection is
// left as it is.
void CFennorBEProcessor::DeleteStreams()
{
    CAutoLock lock(m_lock);
    m_vStreams.clear();
}

HRESULT CFennorBEProcessor::Build(CFennorBEJobEntry* job, IZUVOConnection* sourceConnection, long pass,
                                  const std::vector<unsigned long>* requestedStreams)
{
    if (!job || !sourceConnection) {
        LogError(E_POINTER, ProcessorTag(), "No job or no source connection");
        return E_POINTER;
    }
    // The returns below leave the lambda and pass through GuardCom; the vector operations inside
    // can throw.
    return GuardCom([&]() -> HRESULT {
        // The copy comes first because finished chains are swapped into it. Entries that are never
        // replaced go on offering the source's own pins.
        HRESULT hr = m_connection.CopyFrom(sourceConnection);
        if (FAILED(hr)) {
            LogError(hr, ProcessorTag(), "Can't copy the source's connection");
            return hr;
        }
        std::vector<unsigned long> streams;
        // A null list and an empty one differ: null takes streams 0 to count - 1, an empty list
        // builds no chain and leaves just the copied connection.
        if (requestedStreams) {
            streams = *requestedStreams;
        } else {
            for (unsigned long i = 0; i < job->GetVideoStreamCount(); ++i)
                streams.push_back(i);
        }
        // Each stream takes the source entry of its own request; a stream that asked for nothing
        // the source delivers is left out, and no other stream's video goes through its chain.
        CZUVOConnectionPairing pairing(sourceConnection);
        // The pairing reads the source's connection and not the copy, so pins replaced for one
        // stream do not affect what later streams are given.
        for (unsigned long i : streams) {
            CFennorBEDestStream* dest = job->GetVideoStream(i);
            if (!dest) {
                LogError(E_POINTER, ProcessorTag(), "Video destination stream %lu is missing", i);
                return E_POINTER;
            }
            const StreamSelector selector = dest->GetSelector();
            ComPtr<IPin> pin;
            CTQMediaType type;
            // Runs before the chain is looked at, so streams without filters take part in the
            // pairing too.
            hr = pairing.Take(selector, MEDIATYPE_Video, pin.GetAddressOf(), &type);
            if (FAILED(hr)) {
                LogError(hr, ProcessorTag(), "Can't read the source's video streams");
                return hr;
            }
            CZUVOStreamProcessorManager* manager = &dest->oStreamProcessor;
            // S_FALSE passes the FAILED test above, so it needs its own check. It is no error: the
            // stream is skipped, and logged only when it had a chain to lose.
            if (hr == S_FALSE) {
                if (manager->GetFilterCount() != 0)
                    LogInfo("Video destination stream %lu (SID[%d], SIDeX[%d], SIndex[%d]) is left out: the input has "
                            "no stream for it, and its processing chain is not built",
                            i, selector.GetID(), selector.GetIDEx(), selector.GetIndex());
                continue;
            }
            // A stream without a chain keeps the source's pin; the later streams still get theirs.
            if (manager->GetFilterCount() == 0)
                continue;

            hr = S_OK;
            std::unique_ptr<CZUVOBEProcessorStream> stream(new (std::nothrow) CZUVOBEProcessorStream(this, &hr));
            if (!stream) {
                LogError(E_OUTOFMEMORY, ProcessorTag(), "Can't create a processor stream");
                return E_OUTOFMEMORY;
            }
            if (FAILED(hr)) {
                LogError(hr, ProcessorTag(), "A processor stream can't start");
                return hr;
            }
            ComPtr<IPin> peer;
            // Both conditions are needed: in pass 2 a pin that is not connected has no chain to
            // take over, so one is built as in pass 1. The peer serves only for this test.
            const bool chainOfFirstPass = pass == 2 && pin->ConnectedTo(peer.GetAddressOf()) == S_OK;
            hr = chainOfFirstPass ? stream->Rejoin(manager, pin.GetAddressOf())
                                  : stream->Build(manager, pin.GetAddressOf(), &type, &selector);
            if (FAILED(hr)) {
                LogError(hr, ProcessorTag(), "Can't build the processing chain of video stream %lu", i);
                return hr;
            }
            ComPtr<IPin> output;
            CTQMediaType outputType;
            hr = stream->GetOutputPin(output.GetAddressOf(), &outputType);
            // The source pin serves as the key for the entry to replace. The type goes along with
            // the new pin because the chain may have changed the format.
            if (SUCCEEDED(hr))
                hr = m_connection.ReplaceStream(pin.GetAddressOf(), output.GetAddressOf(), &outputType);
            if (FAILED(hr)) {
                LogError(hr, ProcessorTag(), "Can't hand the processing chain of video stream %lu on", i);
                return hr;
            }
            // The stream is stored only after its output is in the connection; on any earlier
            // return the unique_ptr destroys it. Build only appends here, and DeleteStreams is
            // what empties the list.
            CAutoLock lock(m_lock);
            m_vStreams.push_back(std::move(stream));
        }
        return S_OK;
    });
}

CFennorBEProcessor* CreateFennorBEProcessor(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager*, HRESULT* result)
{
    // When the allocation fails the constructor does not run and *result is not written, so the
    // returned pointer has to be tested as well.
    return new (std::nothrow) CFennorBEProcessor(L"CFennorBEProcessor", parent, result);
}
