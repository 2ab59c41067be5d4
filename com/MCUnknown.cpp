/*
 * Keeps interlocked module-wide counters and a base class that raises the object count last when
 * built and lowers it last when destroyed, after giving back any COM initialisation.
 */
#include "com/MCUnknown.h"

#include "base/TextHelpers.h"

namespace {
volatile LONG g_liveObjects = 0;
volatile LONG g_serverLocks = 0;
HINSTANCE g_module = nullptr;
}  // namespace

namespace MCModule {
// Exchanging 0 for 0 leaves the counter unchanged, so this is an atomic read.
LONG LiveObjectCount() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }
bool IsServerLocked() { return InterlockedCompareExchange(&g_serverLocks, 0, 0) > 0; }
void IncrementLiveObjects() { InterlockedIncrement(&g_liveObjects); }
void DecrementLiveObjects() { InterlockedDecrement(&g_liveObjects); }
void LockServer(bool lock)
{
    if (lock)
        InterlockedIncrement(&g_serverLocks);
    else
        InterlockedDecrement(&g_serverLocks);
}
HINSTANCE ModuleHandle() { return g_module; }
void SetModuleHandle(HINSTANCE module) { g_module = module; }
}  // namespace MCModule

// The name is not kept: m_sName stays empty.
CMCUnknown::CMCUnknown(const char*, IUnknown* outer, bool initCom)
    : CUnknown(nullptr, outer), m_bComInitialized(initCom)
{
    if (initCom) {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // A thread already in the multithreaded apartment refuses the first call; the second then
        // gives S_FALSE, which still needs a CoUninitialize. If both fail, the cleared flag keeps
        // the destructor from making an unmatched one.
        if (hr != S_OK && hr != S_FALSE) {
            hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (FAILED(hr))
                m_bComInitialized = false;
        }
    }
    MCModule::IncrementLiveObjects();
}

CMCUnknown::~CMCUnknown()
{
    if (m_bComInitialized)
        CoUninitialize();
    MCModule::DecrementLiveObjects();
}

HRESULT GetModuleFolderOfAddress(std::wstring& out)
{
    return GetModuleDirectory(out, kCaseKeep);
}
