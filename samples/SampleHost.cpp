// A minimal host of the media player, the code a host application writes:
//
//     sample_host MEDIAFILE...
//
// It creates the player by its ProgID, gives it a window, advises an event sink on the player's
// events connection point, and then opens and plays each file to its end, pausing it once half
// way, while it pumps the window's messages; it prints every event ("OnStart", "OnPause",
// "OnProgress" position / duration in seconds, "OnStop"). Last it closes the medium, unadvises
// the sink and releases the player.
//
// The DLL must be registered (regsvr32 ZUVOMediaPlayer2.dll); the sample does not register it.
// Windowed video needs a display. Exit code: 0 when every file played to its end, 1 when
// something failed, 2 for a command line without a file.
#include <windows.h>
#include <objbase.h>
#include <oaidl.h>
#include <ocidl.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ZUVOMediaPlayer2.h"

using Microsoft::WRL::ComPtr;

namespace {

void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

// The event sink. The player calls it late-bound: it asks the sink for the DISPID of each event's
// name and invokes it, on the player's own worker thread. The handlers only print and note what
// happened; a player method called from inside one of them would be refused (E_ACCESSDENIED).
class EventSink : public IDispatch {
public:
    std::atomic<int> starts{0};
    std::atomic<int> pauses{0};
    std::atomic<int> stops{0};
    std::atomic<double> position{0.0};

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID_IZUVOMediaPlayer2Events)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The sink lives on main's stack, past the Unadvise that drops the player's reference.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids)
            return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (DISPID id = 0; id < kEventCount; ++id)
                if (names[i] && lstrcmpiW(names[i], kEventNames[id]) == 0)
                    ids[i] = id + 1;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        switch (id) {
        case kOnStart:
            Print("OnStart");
            ++starts;
            return S_OK;
        case kOnStop:
            Print("OnStop");
            ++stops;
            return S_OK;
        case kOnPause:
            Print("OnPause");
            ++pauses;
            return S_OK;
        case kOnProgress:
            // Arguments arrive last first: the duration, then the position.
            if (!params || params->cArgs != 2 || params->rgvarg[0].vt != VT_R8 || params->rgvarg[1].vt != VT_R8)
                return DISP_E_BADPARAMCOUNT;
            position = params->rgvarg[1].dblVal;
            Print("OnProgress %.2f / %.2f", params->rgvarg[1].dblVal, params->rgvarg[0].dblVal);
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // The DISPIDs of the events' dispatch interface.
    enum : DISPID { kOnStart = 1, kOnStop = 2, kOnPause = 3, kOnProgress = 4 };
    static constexpr DISPID kEventCount = 4;
    static constexpr const wchar_t* kEventNames[kEventCount] = {L"OnStart", L"OnStop", L"OnPause", L"OnProgress"};
};

// Hands the thread's window messages on until done() holds or the time is up; whether done() held.
template <class Done>
bool PumpUntil(Done done, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= milliseconds)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

int Fail(const char* what, const wchar_t* path, HRESULT hr)
{
    Print("%s %ls failed: 0x%08lx", what, path, static_cast<unsigned long>(hr));
    return 1;
}

// Opens one file and plays it to its end, pausing once half way.
int PlayOne(IZUVOMediaPlayer2* player, EventSink& sink, const wchar_t* path)
{
    HRESULT hr = player->OpenFile(path);
    if (FAILED(hr))
        return Fail("opening", path, hr);
    double duration = 0;
    player->GetDuration(&duration);
    long size = 0, width = 0, height = 0, aspectX = 0, aspectY = 0, bits = 0;
    if (SUCCEEDED(player->GetCurrentImageInfo(&size, &width, &height, &aspectX, &aspectY, &bits)))
        Print("opened %ls, %.2f seconds, video %ldx%ld", path, duration, width, height);
    else
        Print("opened %ls, %.2f seconds, sound only", path, duration);

    const int stops = sink.stops;
    const int pauses = sink.pauses;
    sink.position = 0.0;
    if (FAILED(hr = player->Play()))
        return Fail("playing", path, hr);
    // Half way (or at the end, for a very short file) it pauses, and plays on after "OnPause".
    const DWORD limit = static_cast<DWORD>(duration * 1000) + 30000;
    PumpUntil([&] { return sink.position >= duration / 2 || sink.stops > stops; }, limit);
    if (sink.stops == stops) {
        // S_FALSE: the medium had just ended and stands stopped.
        hr = player->Pause();
        if (FAILED(hr))
            return Fail("pausing", path, hr);
        if (hr == S_OK) {
            PumpUntil([&] { return sink.pauses > pauses; }, 5000);
            if (FAILED(hr = player->Play()))
                return Fail("playing", path, hr);
        }
    }
    if (!PumpUntil([&] { return sink.stops > stops; }, limit)) {
        Print("%ls did not play to its end", path);
        return 1;
    }
    return 0;
}

// The window owns the video's child window; it goes after the player, which lets go of it first.
struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

int Run(const std::vector<std::wstring>& files)
{
    // Without a display there is no window to show the video in.
    Window window(CreateWindowExW(0, L"STATIC", L"ZUVO sample host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360,
                                  300, nullptr, nullptr, nullptr, nullptr));
    if (!window) {
        Print("no window: windowed video needs a display; scripts/run-sample.sh runs the sample on one");
        return 1;
    }
    // The sink outlives the player, which holds it while it is advised.
    EventSink sink;

    CLSID clsid = GUID_NULL;
    HRESULT hr = CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object", &clsid);
    ComPtr<IZUVOMediaPlayer2> player;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&player));
    if (FAILED(hr)) {
        if (hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG)
            Print("the player is not registered (0x%08lx): register ZUVOMediaPlayer2.dll with regsvr32 first",
                  static_cast<unsigned long>(hr));
        else
            Print("creating the player failed: 0x%08lx", static_cast<unsigned long>(hr));
        return 1;
    }

    // The video at 320 x 240 in the window's top left corner (top, left, width, height).
    hr = player->SetPreviewWindow(window.get(), 0, 0, 320, 240);
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (SUCCEEDED(hr))
        hr = player.As(&container);
    if (SUCCEEDED(hr))
        hr = container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point);
    if (SUCCEEDED(hr))
        hr = point->Advise(&sink, &cookie);
    if (FAILED(hr)) {
        Print("setting the player up failed: 0x%08lx", static_cast<unsigned long>(hr));
        return 1;
    }

    int result = 0;
    for (size_t i = 0; result == 0 && i < files.size(); ++i)
        result = PlayOne(player.Get(), sink, files[i].c_str());

    player->Close();
    point->Unadvise(cookie);
    return result;
}

}  // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> files;
    for (int i = 1; arguments && i < count; ++i)
        files.push_back(arguments[i]);
    LocalFree(arguments);
    if (files.empty()) {
        Print("usage: sample_host MEDIAFILE...");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    const int result = Run(files);
    CoUninitialize();
    return result;
}
