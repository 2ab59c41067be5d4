// A stand-in for a sibling filter module: a DLL with DllGetClassObject and DllCanUnloadNow that
// creates, for whatever CLSID it is asked for, a filter with one input pin that takes any type.
// Each filter reports the module file it came from and how often that file was attached.
// Variants: ZUVO_STANDIN_PINNED answers S_FALSE to every DllCanUnloadNow; ZUVO_STANDIN_FAILING
// hands out a class factory whose CreateInstance fails.
#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>

#include "StandInProbe.h"
#include "tests/support/StandInModuleKit.h"
#include "baseclasses/Filter.h"
#include "baseclasses/Pin.h"

namespace {

// On attach the loader's module handle is stored, and the file path read from it serves both as
// the filter's answer to GetModulePath and as the key of the attach counter in the process
// environment. The handle has to be set before the first path lookup, because a null handle makes
// GetModuleFileNameW name the process's executable. Class requests go through CreateStandIn, and
// the filters it makes keep standin::g_liveObjects in step with their lifetime.
HINSTANCE g_module = nullptr;

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and MAX_PATH when it had to cut the path, so either
    // case yields an empty string and never a clipped path.
    return std::wstring(path, length < MAX_PATH ? length : 0);
}

void RecordAttach()
{
    const std::wstring path = ModulePath();
    // The first attach finds no variable, reads 0 and stores 1; after an unload and a second load
    // it reads 1 and stores 2.
    const long count = StandInAttachCount(path) + 1;
    SetEnvironmentVariableW(StandInAttachVariable(path).c_str(), std::to_wstring(count).c_str());
}

void LogCall(const char* what)
{
    wchar_t logPath[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(ZUVO_STANDIN_LOG_VARIABLE, logPath, MAX_PATH);
    // 0 means the variable is unset or empty; a value too long for the buffer returns the size it
    // needs. Logging is skipped in both cases.
    if (length == 0 || length >= MAX_PATH)
        return;
    // Append access puts each line at the end of the file, and OPEN_ALWAYS creates it for the
    // first call.
    HANDLE file = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string line = std::string(what) + "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

class CStandInInputPin : public CBaseInputPin {
public:
    CStandInInputPin(CBaseFilter* filter) : CBaseInputPin(L"In", filter) {}
    HRESULT CheckMediaType(const CMediaType& type) override { return type.IsValid() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
};

class CStandInFilter : public CBaseFilter, public IZUVOTestStandIn {
public:
    explicit CStandInFilter(const CLSID& clsid) : CBaseFilter(L"Stand-in filter", nullptr, clsid), m_input(this)
    {
        ++standin::g_liveObjects;
    }
    ~CStandInFilter() override { --standin::g_liveObjects; }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // The private interface is a second base, so the cast selects its own vtable; other ids
        // are left to the base class.
        if (IsEqualIID(riid, __uuidof(IZUVOTestStandIn)))
            return GetInterface(static_cast<IZUVOTestStandIn*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_input : nullptr; }

    STDMETHODIMP GetModulePath(BSTR* path) override
    {
        if (!path)
            return E_POINTER;
        *path = SysAllocString(ModulePath().c_str());
        return *path ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHODIMP GetAttachCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = StandInAttachCount(ModulePath());
        return S_OK;
    }

private:
    CStandInInputPin m_input;
};

HRESULT CreateStandIn(const CLSID& clsid, REFIID riid, void** ppv)
{
#ifdef ZUVO_STANDIN_FAILING
    (void)clsid;
    (void)riid;
    (void)ppv;
    return E_FAIL;
#else
    // With nothrow, a failed allocation gives null instead of an exception crossing the COM
    // boundary.
    return standin::QueryNewObject(new (std::nothrow) CStandInFilter(clsid), riid, ppv);
#endif
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        RecordAttach();
    }
    return DllEntryPoint(instance, reason, reserved);
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return standin::GetClassObject(clsid, riid, ppv, &CreateStandIn);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    // Logged before the answer is chosen, so the pinned variant records its calls too.
    LogCall("DllCanUnloadNow");
#ifdef ZUVO_STANDIN_PINNED
    return S_FALSE;
#else
    return standin::CanUnloadNow();
#endif
}
