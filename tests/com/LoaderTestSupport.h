#pragma once
// Where the loader tests put the stand-in modules, and the probe DLL that carries a loader.
#include <windows.h>
#include <oleauto.h>
#include <shlobj.h>
#include <strmif.h>
#include <wrl/client.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "StandInProbe.h"
#include "ZUVOMediaPlayer2.h"
#include "base/ZUVOFilterAliases.h"

namespace loadertest {

// Rows of the module table the tests stand in for.
// 03 "Infinite tee filter": "ZUVOInfiniteTee.ax", then "TQInfTee.ax".
const CLSID kInfiniteTee = {0x253c9fb1, 0x56bb, 0x48b0, {0xac, 0xc3, 0xf0, 0xce, 0x5e, 0x15, 0x6b, 0xf6}};
// 04 "Lame Mp3 Encoder": "ZUVOLameWrapper.ax".
const CLSID kLameWrapper = {0xa30709dc, 0x574c, 0x468c, {0x87, 0xda, 0x91, 0x18, 0x59, 0x7d, 0x4b, 0x65}};
// 05 "Audio writer": "ZUVOAudioWriter.ax".
const CLSID kAudioWriter = {0xe6228c35, 0x5373, 0x4824, {0xbc, 0x22, 0x0d, 0x96, 0x96, 0xe5, 0x3d, 0xfe}};

inline bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

inline std::wstring FullPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
    return length && length < MAX_PATH ? std::wstring(buffer, length) : path;
}

// The test executable's folder: the host folder of the probe's loader.
inline std::wstring HostFolder()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, length);
    return full.substr(0, full.find_last_of(L'\\') + 1);
}

inline std::wstring ProbeFolder() { return HostFolder() + L"probe\\"; }
inline std::wstring ProbePath() { return ProbeFolder() + L"zuvo_loader_probe.dll"; }

// The built stand-in DLLs (tests\baseclasses of the build tree).
inline std::wstring StandInBuild(const wchar_t* name)
{
    return FullPath(HostFolder() + L"..\\baseclasses\\" + name + L".dll");
}

inline std::wstring CommonFilesFolder()
{
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_PROGRAM_FILES_COMMON, FALSE))
        return std::wstring();
    std::wstring folder(path);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// "ZUVO\2.0\" under the common program files folder.
inline std::wstring SharedComponentFolder() { return CommonFilesFolder() + L"ZUVO\\2.0\\"; }

inline bool IsModuleLoaded(const std::wstring& path)
{
    return GetModuleHandleW(path.c_str()) != nullptr;
}

// Frees every reference this process still holds on a module file.
inline void ForceUnload(const std::wstring& path)
{
    for (int i = 0; i < 64; ++i) {
        HMODULE module = GetModuleHandleW(path.c_str());
        if (!module)
            return;
        FreeLibrary(module);
    }
}

// A stand-in copied under a module-table file name; removed again (and unloaded, once no
// loader can hold it any more) when the object goes.
class InstalledModule {
public:
    InstalledModule(const wchar_t* standIn, const std::wstring& folder, const wchar_t* fileName)
        : m_path(folder + fileName)
    {
        m_ok = CopyFileW(StandInBuild(standIn).c_str(), m_path.c_str(), FALSE) != FALSE;
    }
    ~InstalledModule()
    {
        ForceUnload(m_path);
        DeleteFileW(m_path.c_str());
    }
    InstalledModule(const InstalledModule&) = delete;
    InstalledModule& operator=(const InstalledModule&) = delete;

    bool Ok() const { return m_ok; }
    const std::wstring& Path() const { return m_path; }
    long AttachCount() const { return StandInAttachCount(m_path); }

private:
    std::wstring m_path;
    bool m_ok = false;
};

// A folder made for a test (the parents it had to create included) and removed afterwards.
class ScopedFolder {
public:
    explicit ScopedFolder(const std::wstring& folder)
    {
        std::wstring partial;
        for (size_t i = 0; i < folder.size(); ++i) {
            partial += folder[i];
            if ((folder[i] == L'\\' || i + 1 == folder.size()) && partial.size() > 3 &&
                GetFileAttributesW(partial.c_str()) == INVALID_FILE_ATTRIBUTES) {
                if (CreateDirectoryW(partial.c_str(), nullptr))
                    m_created.push_back(partial);
            }
        }
    }
    ~ScopedFolder()
    {
        for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
            RemoveDirectoryW(it->c_str());
    }
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;

private:
    std::vector<std::wstring> m_created;
};

// The probe DLL loaded for one test: a fresh loader with its default search paths. Unloading
// it runs the loader's teardown.
class LoaderProbe {
public:
    using CreateFn = HRESULT(WINAPI*)(const GUID*, IBaseFilter**);
    using FaceFn = HRESULT(WINAPI*)(IUnknown*, IUnknown**);
    using ReleaseFn = HRESULT(WINAPI*)();
    using PathFn = HRESULT(WINAPI*)(long, BOOL, BSTR*);

    LoaderProbe() : m_module(LoadLibraryW(ProbePath().c_str()))
    {
        if (!m_module)
            return;
        m_create = reinterpret_cast<CreateFn>(Export("ProbeCreateFilterById"));
        m_face = reinterpret_cast<FaceFn>(Export("ProbeCreateLoaderFace"));
        m_release = reinterpret_cast<ReleaseFn>(Export("ProbeReleaseModules"));
        m_path = reinterpret_cast<PathFn>(Export("ProbeModuleFilePath"));
    }
    ~LoaderProbe()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    LoaderProbe(const LoaderProbe&) = delete;
    LoaderProbe& operator=(const LoaderProbe&) = delete;

    bool Ok() const { return m_module && m_create && m_face && m_release && m_path; }

    HRESULT CreateFilter(const GUID& id, Microsoft::WRL::ComPtr<IBaseFilter>& filter) const
    {
        return m_create(&id, filter.ReleaseAndGetAddressOf());
    }
    // The same with a raw out-parameter, whose old content the loader releases.
    HRESULT CreateFilterRaw(const GUID& id, IBaseFilter** filter) const { return m_create(&id, filter); }

    // A face of the probe's loader, not aggregated.
    Microsoft::WRL::ComPtr<IZUVOManagerComponentsLoader> Face() const
    {
        Microsoft::WRL::ComPtr<IUnknown> inner;
        Microsoft::WRL::ComPtr<IZUVOManagerComponentsLoader> face;
        if (SUCCEEDED(m_face(nullptr, inner.GetAddressOf())))
            inner.As(&face);
        return face;
    }

    HRESULT ReleaseModules() const { return m_release(); }

    std::wstring ModuleFilePath(long caseMode, bool fullPath) const
    {
        BSTR path = nullptr;
        std::wstring out;
        if (SUCCEEDED(m_path(caseMode, fullPath, &path)) && path)
            out = path;
        SysFreeString(path);
        return out;
    }

private:
    void* Export(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(m_module, name)); }

    HMODULE m_module;
    CreateFn m_create = nullptr;
    FaceFn m_face = nullptr;
    ReleaseFn m_release = nullptr;
    PathFn m_path = nullptr;
};

// The module file a stand-in filter was created from, or an empty text for other filters.
inline std::wstring ReportedModule(IBaseFilter* filter)
{
    Microsoft::WRL::ComPtr<IZUVOTestStandIn> standIn;
    if (!filter || FAILED(filter->QueryInterface(__uuidof(IZUVOTestStandIn), reinterpret_cast<void**>(standIn.GetAddressOf()))))
        return std::wstring();
    BSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(standIn->GetModulePath(&path)) && path)
        out = path;
    SysFreeString(path);
    return out;
}

// The search paths as a face reports them.
inline std::vector<std::wstring> SearchPaths(IZUVOManagerComponentsLoader* face)
{
    std::vector<std::wstring> paths;
    long count = 0;
    if (FAILED(face->GetSearchPathCount(&count)))
        return paths;
    for (long i = 0; i < count; ++i) {
        BSTR path = nullptr;
        if (SUCCEEDED(face->GetSearchPath(i, &path)) && path)
            paths.emplace_back(path);
        SysFreeString(path);
    }
    return paths;
}

}  // namespace loadertest
