#pragma once
// What the sibling-module stand-ins tell the tests: a private interface on every stand-in
// filter, and the process-wide record of how often each stand-in file was attached (kept in
// the process environment, so it outlives the module's own unloading).
#include <windows.h>
#include <unknwn.h>

#include <cwctype>
#include <string>

MIDL_INTERFACE("C1F04614-D3E0-4BB7-99D1-5D9A2F2213BB")
IZUVOTestStandIn : public IUnknown
{
    // The full path of the module file the filter's code was loaded from.
    virtual HRESULT STDMETHODCALLTYPE GetModulePath(BSTR* path) = 0;
    // How often that file has been attached to this process so far.
    virtual HRESULT STDMETHODCALLTYPE GetAttachCount(long* count) = 0;
};
__CRT_UUID_DECL(IZUVOTestStandIn, 0xc1f04614, 0xd3e0, 0x4bb7, 0x99, 0xd1, 0x5d, 0x9a, 0x2f, 0x22, 0x13, 0xbb)

// Set to a file path, the stand-ins append one line per DllCanUnloadNow call to that file.
#define ZUVO_STANDIN_LOG_VARIABLE L"ZUVO_STANDIN_LOG"

// The environment variable that counts the attachments of one module file.
inline std::wstring StandInAttachVariable(const std::wstring& modulePath)
{
    std::wstring name = L"ZUVO_STANDIN_ATTACH_";
    for (wchar_t c : modulePath)
        name += (c == L'\\' || c == L'/' || c == L':' || c == L'=') ? L'_' : static_cast<wchar_t>(std::towlower(c));
    return name;
}

inline long StandInAttachCount(const std::wstring& modulePath)
{
    wchar_t value[32] = {};
    DWORD length = GetEnvironmentVariableW(StandInAttachVariable(modulePath).c_str(), value, 32);
    if (length == 0 || length >= 32)
        return 0;
    return std::wcstol(value, nullptr, 10);
}
