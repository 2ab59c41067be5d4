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

class CMCUnknown : public INonDelegatingUnknown {
public:
    CMCUnknown(const char* name, IUnknown* outer, bool initCom);
    virtual ~CMCUnknown();
    CMCUnknown(const CMCUnknown&) = delete;
    CMCUnknown& operator=(const CMCUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    IUnknown* GetOwner() const { return m_pOwner; }

    // The object's own non-delegating face as a real IUnknown: what an outer object keeps, and
    // the controlling unknown of an object that is not aggregated.
    IUnknown* GetInnerUnknown() { return &m_inner; }

protected:
    NonDelegatingFace m_inner{this};
    std::string m_sName;
    IUnknown* m_pOwner;
    bool m_bComInitialized = false;
    volatile LONG m_lRef = 0;
};

// Slots 0 to 2 of every interface face of a CMCUnknown: forwarded to the controlling unknown.
#define DECLARE_MC_IUNKNOWN                                                               \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override                         \
    {                                                                                     \
        return GetOwner()->QueryInterface(riid, ppv);                                     \
    }                                                                                     \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }               \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }

// The folder (drive and directory, with the trailing backslash) of the module that holds this code.
HRESULT GetModuleFolderOfAddress(std::wstring& out);
