#pragma once
// The video processor between a source and the writer: it copies the source's connection and
// puts behind each processed video pin the chain of processing filters of its video destination
// stream; the writer connects to the processor's connection instead of the source's. A child
// object of the batch encoder, on the encoder's graph 0.
#include <windows.h>

#include "baseclasses/CritSec.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "dshow/ZUVODSBCBaseObject.h"

class CZUVODSBCDecodersManager;

class CFennorBEProcessor : public CZUVODSBaseObject {
public:
    // A child of parent without a graph of its own; *result receives S_OK (result may be null).
    CFennorBEProcessor(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result);
    ~CFennorBEProcessor() override = default;
    CFennorBEProcessor(const CFennorBEProcessor&) = delete;
    CFennorBEProcessor& operator=(const CFennorBEProcessor&) = delete;

    // Builds the processing chains of the job's video destination streams over the source's
    // connection. This build has no processing chains: E_NOTIMPL.
    HRESULT Build(CFennorBEJobEntry* job, IZUVOConnection* sourceConnection, long pass);
    // What the writer connects to, owned by the processor.
    IZUVOConnection* GetConnection() { return &m_connection; }

private:
    CCritSec m_lock;
    CZUVOConnectonImpl m_connection;
};

// The processor of the batch encoder's graphs, named "CFennorBEProcessor"; null when no memory
// is left. The decoder chooser is the encoder's (not owned).
CFennorBEProcessor* CreateFennorBEProcessor(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                            HRESULT* result);
