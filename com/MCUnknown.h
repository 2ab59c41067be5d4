#pragma once
// The base of the module's own COM classes and the module-wide counters that DllCanUnloadNow reads.
#include <windows.h>
#include <unknwn.h>
#include <string>

#include "baseclasses/Unknown.h"

// Module-wide state: live objects (every CMCUnknown and class factory), server locks, module handle.
namespace MCModule {
LONG LiveObjectCount();
bool IsServerLocked();
void IncrementLiveObjects();
void DecrementLiveObjects();
void LockServer(bool lock);
HINSTANCE ModuleHandle();
void SetModuleHandle(HINSTANCE module);
}  // namespace MCModule

// A CUnknown that keeps the module loaded while it lives and, when asked, initialises COM on the
// constructing thread for its lifetime. Interface faces use DECLARE_IUNKNOWN.
class CMCUnknown : public CUnknown {
public:
    CMCUnknown(const char* name, IUnknown* outer, bool initCom);
    ~CMCUnknown() override;

protected:
    std::string m_sName;
    bool m_bComInitialized = false;
};

// The folder (drive and directory, with the trailing backslash) of the module that holds this code.
HRESULT GetModuleFolderOfAddress(std::wstring& out);
