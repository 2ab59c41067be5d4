#pragma once
// The video processor between a source and the writer: it copies the source's connection and
// puts behind each processed video pin the chain of processing filters of its video destination
// stream (the video enhancer, rotator, 3D and stabilisation filters, each given its settings
// document); the writer connects to the processor's connection instead of the source's. A child
// object of the batch encoder, on the encoder's graph 0.
//
// A video destination stream is fed by the source entry of its own request, the one stamped
// with its selector; a stream whose request the source did not serve is left out, and a stream
// whose chain is empty keeps the source's pin. A chain's entry carries the type its last filter delivers. In
// the second pass of a two-pass job the chains of the first pass are still connected and are
// taken over as they are.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <memory>
#include <vector>

#include "baseclasses/CritSec.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "dshow/ZUVODSBCBaseObject.h"

class CZUVODSBCDecodersManager;
class CZUVOStreamProcessorManager;
class CZUVOStreamProcessorFilter;

// The identifier of the filter a processing filter type stands for: 1001 enhancer, 1003
// rotator, 1004 3D, 1005 stabilisation; 1002 and 1 have none (GUID_NULL). E_INVALIDARG, and
// GUID_NULL, for a type without an entry.
HRESULT GetProcessingFilterId(long type, GUID* id);

// The chain of one processed video stream.
class CZUVOBEProcessorStream : public CZUVODSBaseObject {
public:
    CZUVOBEProcessorStream(CZUVODSBaseObject* parent, HRESULT* result);
    ~CZUVOBEProcessorStream() override;

    // Releases both pins and clears the reported type.
    void Reset();
    // Creates the chain's filters behind *inputPin, configures them and connects them one
    // behind the other (each preferring inputType); the selector is not used.
    HRESULT Build(CZUVOStreamProcessorManager* manager, IPin** inputPin, const CTQMediaType* inputType,
                  const StreamSelector* selector);
    // Takes over the chain that is already connected behind *inputPin (a second pass): follows
    // as many filters as the chain has.
    HRESULT Rejoin(CZUVOStreamProcessorManager* manager, IPin** inputPin);
    // The chain's output pin (with a reference; *pin is released first) and the type it delivers.
    HRESULT GetOutputPin(IPin** pin, CTQMediaType* mediaType);

private:
    // The type the output pin delivers: its connection's, else the first it offers.
    HRESULT ReadOutputType();
    // Hands the filter its settings document when the filter and the chain entry fit together.
    void Configure(IBaseFilter* filter, const GUID& id, CZUVOStreamProcessorFilter* entry);

    CCritSec m_lock;
    CTQMediaType m_mediaType;
    Microsoft::WRL::ComPtr<IPin> m_pInputPin;
    Microsoft::WRL::ComPtr<IPin> m_pOutputPin;
};

class CFennorBEProcessor : public CZUVODSBaseObject {
public:
    // A child of parent without a graph of its own; *result receives S_OK (result may be null).
    CFennorBEProcessor(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result);
    ~CFennorBEProcessor() override;
    CFennorBEProcessor(const CFennorBEProcessor&) = delete;
    CFennorBEProcessor& operator=(const CFennorBEProcessor&) = delete;

    // Builds the processing chains of the job's video destination streams over the source's
    // connection; pass 2 takes over the chains of the first pass. requestedStreams lists, in
    // request order, the video destination streams that asked the source for a stream (null:
    // every one did).
    HRESULT Build(CFennorBEJobEntry* job, IZUVOConnection* sourceConnection, long pass,
                  const std::vector<unsigned long>* requestedStreams = nullptr);
    // What the writer connects to, owned by the processor.
    IZUVOConnection* GetConnection() { return &m_connection; }
    size_t GetStreamCount() const { return m_vStreams.size(); }

    void DeleteStreams();

private:
    CCritSec m_lock;
    CZUVOConnectonImpl m_connection;
    std::vector<std::unique_ptr<CZUVOBEProcessorStream>> m_vStreams;
};

// The processor of the batch encoder's graphs, named "CFennorBEProcessor"; null when no memory
// is left. The decoder chooser is the encoder's (not owned).
CFennorBEProcessor* CreateFennorBEProcessor(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                            HRESULT* result);
