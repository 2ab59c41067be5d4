// Loads the loader probe, creates a filter from a sibling module and then either unloads the
// probe (mode "free": the loader's teardown runs) or just ends the process (mode "exit").
#include <windows.h>
#include <objbase.h>
#include <strmif.h>

#include <cwchar>

// {253C9FB1-56BB-48B0-ACC3-F0CE5E156BF6}, the infinite tee's row of the module table.
const CLSID kInfiniteTee = {0x253c9fb1, 0x56bb, 0x48b0, {0xac, 0xc3, 0xf0, 0xce, 0x5e, 0x15, 0x6b, 0xf6}};

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    HMODULE probe = LoadLibraryW(argv[1]);
    if (!probe)
        return 3;
    using CreateFn = HRESULT(WINAPI*)(const GUID*, IBaseFilter**);
    auto create = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeCreateFilterById")));
    if (!create)
        return 4;
    IBaseFilter* filter = nullptr;
    if (FAILED(create(&kInfiniteTee, &filter)) || !filter)
        return 5;
    filter->Release();
    if (std::wcscmp(argv[2], L"free") == 0)
        FreeLibrary(probe);
    return 0;
}
