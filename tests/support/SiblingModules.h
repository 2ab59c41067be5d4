#pragma once
// The stand-in sibling modules a test executable finds in its "siblings" folder, and the
// loader's search paths with or without them.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "com/ZUVOMCLManager.h"

// The folder of the stand-in sibling modules, next to the test executable.
inline std::wstring SiblingFolder()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder + L"siblings";
}

// The loader's search paths: the defaults, with or without the stand-ins' folder.
inline void UseSiblings(bool use)
{
    CZUVOMCLManager& loader = CZUVOMCLManager::Instance();
    loader.RestoreDefaultSearchPaths();
    if (use) {
        ASSERT_EQ(S_OK, loader.AddSearchPath(SiblingFolder().c_str()));
    }
}

// DllCanUnloadNow of a loaded stand-in module: S_OK once none of its objects lives (and when
// the module is not loaded at all).
inline HRESULT StandInCanUnload(const wchar_t* module)
{
    HMODULE handle = GetModuleHandleW(module);
    if (!handle)
        return S_OK;
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(handle, "DllCanUnloadNow"));
    return canUnload ? canUnload() : E_FAIL;
}
