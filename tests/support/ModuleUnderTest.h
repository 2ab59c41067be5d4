#pragma once
// The built DLL as a host sees it: its Windows path, and the module loaded with LoadLibrary.
#include <windows.h>

#include <string>

#include "ChildProcess.h"

#ifndef ZUVO_MODULE_UNIX_PATH
#error "ZUVO_MODULE_UNIX_PATH must name the built DLL"
#endif

// Wine maps the Unix root to drive Z:.
inline std::wstring ModuleWindowsPath()
{
    std::string unixPath = ZUVO_MODULE_UNIX_PATH;
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

class LoadedModule {
public:
    LoadedModule() : m_module(LoadLibraryW(ModuleWindowsPath().c_str())) {}
    ~LoadedModule()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE Handle() const { return m_module; }
    template <class Fn>
    Fn Export(const char* name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

private:
    HMODULE m_module;
};

using DllGetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT(WINAPI*)();
using DllRegisterServerFn = HRESULT(WINAPI*)();

// regsvr32 of the built DLL with the given options ("/s", "/u /s"); its exit code.
inline DWORD Regsvr32(const wchar_t* options)
{
    return RunProgram(std::wstring(L"regsvr32.exe ") + options + L" \"" + ModuleWindowsPath() + L"\"");
}
