#include "batchencoder/processor/FennorBEProcessor.h"

#include <new>

CFennorBEProcessor::CFennorBEProcessor(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false)
{
}

HRESULT CFennorBEProcessor::Build(CFennorBEJobEntry* job, IZUVOConnection* sourceConnection, long)
{
    if (!job || !sourceConnection) {
        LogError(E_POINTER, ZUVODSBCLogTypeName<CFennorBEProcessor>(), "No job or no source connection");
        return E_POINTER;
    }
    LogError(E_NOTIMPL, ZUVODSBCLogTypeName<CFennorBEProcessor>(), "Video processing is not available");
    return E_NOTIMPL;
}

CFennorBEProcessor* CreateFennorBEProcessor(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager*, HRESULT* result)
{
    return new (std::nothrow) CFennorBEProcessor(L"CFennorBEProcessor", parent, result);
}
