// The description reporter: its object comes with the component description documents.
#include "com/MCModuleRegistry.h"

CMCUnknown* CreateCMDCComObjInfo(IUnknown*, HRESULT* result)
{
    if (result)
        *result = E_NOTIMPL;
    return nullptr;
}
