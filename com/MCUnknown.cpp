#include "com/MCUnknown.h"

namespace {
volatile LONG g_liveObjects = 0;
volatile LONG g_serverLocks = 0;
HINSTANCE g_module = nullptr;
}  // namespace

namespace MCModule {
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

CMCUnknown::CMCUnknown(const char*, IUnknown* outer, bool initCom)
    : m_pOwner(outer ? outer : GetInnerUnknown()), m_bComInitialized(initCom)
{
    if (initCom) {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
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

HRESULT STDMETHODCALLTYPE CMCUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppv = GetInnerUnknown();
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMCUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_lRef));
}

ULONG STDMETHODCALLTYPE CMCUnknown::NonDelegatingRelease()
{
    LONG count = InterlockedDecrement(&m_lRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

HRESULT GetModuleFolderOfAddress(std::wstring& out)
{
    static const int anchor = 0;
    out.clear();
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(&anchor, &info, sizeof(info)) || !info.AllocationBase)
        return E_FAIL;
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(info.AllocationBase), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return E_FAIL;
    std::wstring full(path, length);
    size_t cut = full.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return E_FAIL;
    out = full.substr(0, cut + 1);
    return out.empty() ? E_FAIL : S_OK;
}
