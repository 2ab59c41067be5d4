// Filters created from stand-in sibling modules through a loader that lives in a DLL of its own
// (the probe), with the module files placed in the loader's search folders.
#include <gtest/gtest.h>

#include <dshow.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"

using Microsoft::WRL::ComPtr;
using namespace loadertest;

namespace {

const CLSID kUnregistered = {0x0badc0de, 0x1234, 0x4321, {0x80, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};

class ComponentLoader : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but the framework still calls TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(StandInBuild(L"zuvo_standin").c_str()))
            << "the stand-in modules are not built";
    }

    void TearDown() override
    {
        // The loader goes first: only then may the test unload and delete the module files.
        m_probe.reset();
        // The files go before the folders that contain them, since a folder can be removed only
        // when it is empty.
        m_modules.clear();
        m_folders.clear();
        CoUninitialize();
    }

    // Loads the probe on first use, so a test can arrange folders and files before the loader
    // exists. After UnloadProbe, the next call starts again with a new loader.
    LoaderProbe& Probe()
    {
        if (!m_probe) {
            m_probe = std::make_unique<LoaderProbe>();
            EXPECT_TRUE(m_probe->Ok()) << "cannot load the loader probe";
        }
        return *m_probe;
    }

    // Filters and faces obtained from the probe have to be released first: they point into code
    // that is about to be unloaded. The check also catches a leftover reference to the DLL, which
    // would carry the old loader state into the next step.
    void UnloadProbe()
    {
        m_probe.reset();
        EXPECT_FALSE(IsModuleLoaded(ProbePath()));
    }

    // The returned reference stays valid when later calls grow the vector, because the vector
    // holds pointers and the module objects themselves do not move.
    InstalledModule& Install(const wchar_t* standIn, const std::wstring& folder, const wchar_t* fileName)
    {
        m_modules.push_back(std::make_unique<InstalledModule>(standIn, folder, fileName));
        EXPECT_TRUE(m_modules.back()->Ok()) << "cannot place " << std::string(folder.begin(), folder.end());
        return *m_modules.back();
    }

    void MakeFolder(const std::wstring& folder) { m_folders.push_back(std::make_unique<ScopedFolder>(folder)); }

    std::unique_ptr<LoaderProbe> m_probe;
    // Kept in order of installation; the search-order test relies on m_modules[i] belonging to
    // folders[i].
    std::vector<std::unique_ptr<InstalledModule>> m_modules;
    std::vector<std::unique_ptr<ScopedFolder>> m_folders;
};

// Cuts each wide character down to one char, so only plain ASCII text is certain to survive. It
// serves failure messages and the path of the log file.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST_F(ComponentLoader, SearchesTheModuleFolderThenTheSharedFolderThenTheHostFolder)
{
    // Runs only on a machine without the shared folder, and has to come before the folder is
    // created below.
    if (GetFileAttributesW(SharedComponentFolder().c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Without the shared folder the defaults are the module folder and the host folder.
        auto face = Probe().Face();
        ASSERT_TRUE(face);
        auto paths = SearchPaths(face.Get());
        ASSERT_EQ(2u, paths.size());
        EXPECT_TRUE(SamePath(ProbeFolder(), paths[0])) << Narrow(paths[0]);
        EXPECT_TRUE(SamePath(HostFolder(), paths[1])) << Narrow(paths[1]);
        // The face goes before its DLL. Unloading then discards the loader that knew two paths, so
        // that the next one sees the new folder and reports three.
        face.Reset();
        UnloadProbe();
    }

    MakeFolder(SharedComponentFolder());
    // Listed in the expected search order; both the path check and the deletion loop below depend
    // on it.
    const std::wstring folders[] = {ProbeFolder(), SharedComponentFolder(), HostFolder()};
    for (const std::wstring& folder : folders)
        Install(L"zuvo_standin", folder, L"ZUVOInfiniteTee.ax");
    {
        auto face = Probe().Face();
        ASSERT_TRUE(face);
        auto paths = SearchPaths(face.Get());
        ASSERT_EQ(3u, paths.size());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(SamePath(folders[i], paths[i])) << Narrow(paths[i]);
    }

    // Each run takes the first folder that still holds the file.
    for (size_t i = 0; i < 3; ++i) {
        {
            // The inner scope releases the filter before the probe is unloaded. Otherwise its
            // module would still be in use and would have to stay loaded.
            ComPtr<IBaseFilter> filter;
            ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), filter));
            EXPECT_TRUE(SamePath(m_modules[i]->Path(), ReportedModule(filter.Get())))
                << "expected " << Narrow(m_modules[i]->Path()) << ", got " << Narrow(ReportedModule(filter.Get()));
            CLSID clsid = GUID_NULL;
            ASSERT_EQ(S_OK, filter->GetClassID(&clsid));
            // The request used alias 0x03, yet the filter reports the real class, so the alias was
            // translated on the way.
            EXPECT_TRUE(IsEqualGUID(kInfiniteTee, clsid));
        }
        UnloadProbe();
        EXPECT_FALSE(IsModuleLoaded(m_modules[i]->Path())) << "the teardown keeps a module that may go";
        // Removing the file moves the next round one folder on: the module folder answers in round
        // 0, the shared folder in round 1 and the host folder in round 2. Windows refuses to
        // delete a loaded module, so this must follow the unload.
        EXPECT_TRUE(DeleteFileW(m_modules[i]->Path().c_str()));
    }

    // No file anywhere: the COM fallback's answer for an unregistered class.
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, Probe().CreateFilter(ZUVOFilterAliasId(0x03), filter));
    EXPECT_EQ(nullptr, filter.Get());
}

TEST_F(ComponentLoader, ModuleHelpersNameTheDllThatHoldsTheCode)
{
    // The expected answer is the probe DLL, not the test executable. A helper that asked for the
    // module of the process would name the host here.
    EXPECT_TRUE(SamePath(ProbePath(), Probe().ModuleFilePath(0, true)));
    EXPECT_EQ(L"zuvo_loader_probe.dll", Probe().ModuleFilePath(2, false));
}

TEST_F(ComponentLoader, ModuleIsLoadedOnceReusedAndFoundByBareNameAfterClear)
{
    InstalledModule& module = Install(L"zuvo_standin", HostFolder(), L"ZUVOInfiniteTee.ax");
    // Expectations are relative to this value: +1 after the first creation, still +1 after the
    // second and third, and +2 once the module has been unloaded and loaded again.
    const long attachedBefore = module.AttachCount();
    {
        ComPtr<IBaseFilter> first, second;
        ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), first));
        // Asks by CLSID where the line before used the alias. Both have to reach the same loaded
        // module, but yield separate filter objects.
        ASSERT_EQ(S_OK, Probe().CreateFilter(kInfiniteTee, second));
        EXPECT_NE(first.Get(), second.Get());
        EXPECT_TRUE(SamePath(module.Path(), ReportedModule(first.Get())));
        EXPECT_TRUE(SamePath(module.Path(), ReportedModule(second.Get())));
        EXPECT_EQ(attachedBefore + 1, module.AttachCount());
    }
    {
        ComPtr<IBaseFilter> third;
        ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), third));
        EXPECT_EQ(attachedBefore + 1, module.AttachCount()) << "an idle module stays loaded for the next request";
    }
    EXPECT_TRUE(IsModuleLoaded(module.Path()));

    auto face = Probe().Face();
    ASSERT_TRUE(face);
    // The face works on the same loader that serves CreateFilter, so clearing the paths here
    // affects the module loaded above. That module can go because the three filters have been
    // released.
    ASSERT_EQ(S_OK, face->ClearSearchPaths());
    // Starts at -1 so that the expected 0 must have been written by the call.
    long count = -1;
    ASSERT_EQ(S_OK, face->GetSearchPathCount(&count));
    EXPECT_EQ(0, count);
    EXPECT_FALSE(IsModuleLoaded(module.Path())) << "clearing the paths unloads a module that may go";

    // The plain-name step still finds the file in the host's folder.
    ComPtr<IBaseFilter> again;
    // The path list is empty now, so the loader passes on the bare name, and the Windows search
    // for it includes the folder of the executable.
    ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), again));
    EXPECT_TRUE(SamePath(module.Path(), ReportedModule(again.Get())));
    EXPECT_EQ(attachedBefore + 2, module.AttachCount());
}

TEST_F(ComponentLoader, LaterFileNamesOfARowAreTriedWhetherOrNotBareNamesAreAllowed)
{
    // Row 03 lists "ZUVOInfiniteTee.ax" first and "TQInfTee.ax" second; only the second exists.
    InstalledModule& second = Install(L"zuvo_standin", HostFolder(), L"TQInfTee.ax");
    auto face = Probe().Face();
    ASSERT_TRUE(face);
    {
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), filter));
        EXPECT_TRUE(SamePath(second.Path(), ReportedModule(filter.Get())));

        // The teardown clears the plain-name step; the row stays while its filter lives.
        EXPECT_EQ(S_FALSE, Probe().ReleaseModules());
    }
    // The filter was released with its scope, so the module can go now. Clearing also leaves the
    // host folder, added two lines below, as the only search path.
    ASSERT_EQ(S_OK, face->ClearSearchPaths());
    EXPECT_FALSE(IsModuleLoaded(second.Path()));
    ASSERT_EQ(S_OK, face->AddSearchPath(HostFolder().c_str()));

    // Without the plain-name step the first name fails on every path; the second must follow.
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), filter));
    EXPECT_TRUE(SamePath(second.Path(), ReportedModule(filter.Get())));
}

TEST_F(ComponentLoader, ModuleThatRefusesToUnloadIsKeptByClearRestoreAndTeardown)
{
    InstalledModule& pinned = Install(L"zuvo_standin_pinned", HostFolder(), L"ZUVOLameWrapper.ax");
    InstalledModule& normal = Install(L"zuvo_standin", HostFolder(), L"ZUVOInfiniteTee.ax");
    {
        // Both filters are released before the paths are cleared, so the two modules differ only
        // in their answer to the unload question.
        ComPtr<IBaseFilter> encoder, tee;
        ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x04), encoder));
        ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), tee));
        EXPECT_TRUE(SamePath(pinned.Path(), ReportedModule(encoder.Get())));
        EXPECT_TRUE(SamePath(normal.Path(), ReportedModule(tee.Get())));
    }
    {
        auto face = Probe().Face();
        ASSERT_TRUE(face);
        ASSERT_EQ(S_OK, face->ClearSearchPaths());
        EXPECT_TRUE(IsModuleLoaded(pinned.Path()));
        EXPECT_FALSE(IsModuleLoaded(normal.Path()));
        ASSERT_EQ(S_OK, face->RestoreDefaultSearchPaths());
        // Restoring the defaults rebuilds the path list, and must not be taken as permission to
        // drop the module that was kept.
        EXPECT_TRUE(IsModuleLoaded(pinned.Path()));
    }
    UnloadProbe();
    EXPECT_TRUE(IsModuleLoaded(pinned.Path())) << "the teardown freed a module that asked to stay";
}

TEST_F(ComponentLoader, ModuleLoadedForAFailedCreationIsFreedAgain)
{
    InstalledModule& failing = Install(L"zuvo_standin_failing", HostFolder(), L"ZUVOAudioWriter.ax");
    const long attachedBefore = failing.AttachCount();
    for (long attempt = 1; attempt <= 2; ++attempt) {
        ComPtr<IBaseFilter> filter;
        // The module loads but yields no filter, so the result comes from the COM fallback, which
        // does not know the class.
        EXPECT_EQ(REGDB_E_CLASSNOTREG, Probe().CreateFilter(ZUVOFilterAliasId(0x05), filter));
        EXPECT_EQ(nullptr, filter.Get());
        // The count rises to +1 and then +2. A module left loaded by the first attempt would keep
        // the second at +1.
        EXPECT_EQ(attachedBefore + attempt, failing.AttachCount());
        EXPECT_FALSE(IsModuleLoaded(failing.Path())) << "attempt " << attempt;
    }
}

TEST_F(ComponentLoader, CurrentFolderAndPathAreNotSearchedButANamedFolderIs)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring planted = FullPath(std::wstring(temp) + L"zuvo_planted\\");
    MakeFolder(planted);
    InstalledModule& module = Install(L"zuvo_standin", planted, L"ZUVOInfiniteTee.ax");

    wchar_t oldFolder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, oldFolder);
    // Windows limits an environment variable to 32767 characters, so this size also has room for
    // the terminator.
    std::vector<wchar_t> oldPath(32768);
    DWORD pathLength = GetEnvironmentVariableW(L"PATH", oldPath.data(), static_cast<DWORD>(oldPath.size()));
    ASSERT_TRUE(SetCurrentDirectoryW(planted.c_str()));
    SetEnvironmentVariableW(L"PATH", (planted + L";" + std::wstring(oldPath.data(), pathLength)).c_str());

    ComPtr<IBaseFilter> filter;
    // The outcome is stored and checked only after the current folder and PATH have been restored.
    // An ASSERT at this point could leave the test early and pass the changed environment on to
    // later tests.
    HRESULT hr = Probe().CreateFilter(ZUVOFilterAliasId(0x03), filter);
    const bool loaded = IsModuleLoaded(module.Path());

    SetCurrentDirectoryW(oldFolder);
    SetEnvironmentVariableW(L"PATH", std::wstring(oldPath.data(), pathLength).c_str());
    EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
    EXPECT_FALSE(loaded) << "a module planted in the current folder or on PATH was loaded";

    auto face = Probe().Face();
    ASSERT_TRUE(face);
    // The same loader now finds the same file, so the refusal above came from where the file lay,
    // and the failed request did not block a later one.
    ASSERT_EQ(S_OK, face->AddSearchPath(planted.c_str()));
    ASSERT_EQ(S_OK, Probe().CreateFilter(ZUVOFilterAliasId(0x03), filter));
    EXPECT_TRUE(SamePath(module.Path(), ReportedModule(filter.Get())));
}

TEST_F(ComponentLoader, ClassesWithoutModuleGoThroughCoCreateInstance)
{
    struct Case {
        const char* what;
        GUID id;
        HRESULT expected;
    };
    // The standard filter shows that the fallback can succeed. The other two cases reach it by
    // different routes, one through a translated alias and one with the CLSID as given, and both
    // return COM's own error.
    const Case cases[] = {
        {"a standard filter by CLSID", CLSID_AsyncReader, S_OK},
        {"an alias without module row whose class is not registered", ZUVOFilterAliasId(0x01), REGDB_E_CLASSNOTREG},
        {"an unregistered CLSID", kUnregistered, REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases) {
        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(c.expected, Probe().CreateFilter(c.id, filter)) << c.what;
        if (c.expected == S_OK) {
            ASSERT_TRUE(filter) << c.what;
            CLSID clsid = GUID_NULL;
            ASSERT_EQ(S_OK, filter->GetClassID(&clsid));
            EXPECT_TRUE(IsEqualGUID(c.id, clsid)) << c.what;
        } else {
            EXPECT_EQ(nullptr, filter.Get()) << c.what;
        }
    }

    // GUID_NULL is refused; what the out-parameter held is released first.
    IBaseFilter* held = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&held)));
    // The count is 2 now, one reference for held and one for out. The loader has to release the
    // one in out, so the final Release through held brings the count to 0.
    held->AddRef();
    IBaseFilter* out = held;
    EXPECT_EQ(E_INVALIDARG, Probe().CreateFilterRaw(GUID_NULL, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0u, held->Release()) << "the loader did not release the old out-parameter";
}

TEST_F(ComponentLoader, ProcessExitLeavesSiblingModulesAlone)
{
    // This is the first folder in the default search order, so the child needs no paths of its
    // own.
    Install(L"zuvo_standin", ProbeFolder(), L"ZUVOInfiniteTee.ax");
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring log = std::wstring(temp) + L"zuvo_standin_calls.txt";
    const std::wstring child = HostFolder() + L"loader_exit_child.exe";

    struct Case {
        const wchar_t* mode;
        bool expectCalls;
    };
    // "free" unloads the probe (its teardown asks the module); "exit" ends the process with the
    // module still held, where the loader must not call into it.
    const Case cases[] = {{L"free", true}, {L"exit", false}};
    for (const Case& c : cases) {
        // Removes the log of the previous round; otherwise the calls counted for "free" would be
        // counted again for "exit".
        DeleteFileW(log.c_str());
        SetEnvironmentVariableW(ZUVO_STANDIN_LOG_VARIABLE, log.c_str());
        DWORD code = RunProgram(L"\"" + child + L"\" \"" + ProbePath() + L"\" " + c.mode);
        SetEnvironmentVariableW(ZUVO_STANDIN_LOG_VARIABLE, nullptr);
        EXPECT_EQ(0u, code) << Narrow(c.mode);

        int calls = 0;
        std::ifstream in(Narrow(log).c_str());
        std::string line;
        while (std::getline(in, line))
            calls += line.find("DllCanUnloadNow") != std::string::npos ? 1 : 0;
        in.close();
        if (c.expectCalls)
            EXPECT_GT(calls, 0) << Narrow(c.mode);
        else
            EXPECT_EQ(0, calls) << Narrow(c.mode);
    }
    DeleteFileW(log.c_str());
}
