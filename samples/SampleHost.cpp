// A minimal host of the media player: registers the DLL, creates the player by ProgID, gives it a
// window, opens a short generated video and then a short generated sound, plays each to the end
// and prints every event it receives.
#include <windows.h>
#include <objbase.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "MediaFiles.h"
#include "ModuleUnderTest.h"
#include "RecordingSink.h"
#include "ZUVOMediaPlayer2.h"

using Microsoft::WRL::ComPtr;

namespace {

void Pump(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < milliseconds);
}

size_t CountStops(RecordingSink& sink)
{
    size_t stops = 0;
    for (const auto& call : sink.Calls())
        stops += call.name == L"OnStop";
    return stops;
}

int Fail(const char* what, HRESULT hr)
{
    std::printf("%s failed: 0x%08lx\n", what, static_cast<unsigned long>(hr));
    return 1;
}

}  // namespace

int main()
{
    if (Regsvr32(L"/s") != 0)
        return Fail("regsvr32", E_FAIL);
    int result = 0;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        CLSID clsid = GUID_NULL;
        HRESULT hr = CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object", &clsid);
        ComPtr<IZUVOMediaPlayer2> player;
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&player));
        if (FAILED(hr))
            return Fail("creating the player", hr);

        RecordingSink sink;
        sink.onCall = [](const RecordingSink::Call& call) {
            if (call.arguments.size() == 2)
                std::printf("%ls %.2f / %.2f\n", call.name.c_str(), call.arguments[0], call.arguments[1]);
            else
                std::printf("%ls\n", call.name.c_str());
            std::fflush(stdout);
        };
        ComPtr<IConnectionPointContainer> container;
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        player.As(&container);
        if (container)
            container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point);
        if (!point || FAILED(point->Advise(&sink, &cookie)))
            return Fail("advising the event sink", E_FAIL);

        HWND window = CreateWindowExW(0, L"STATIC", L"ZUVO sample host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      360, 300, nullptr, nullptr, nullptr, nullptr);
        mediafiles::AviSpec video;
        video.frames = 38;  // a second and a half of 64 x 48 video at 25 frames per second, with sound
        mediafiles::WaveSpec sound;
        sound.milliseconds = 1500;
        std::vector<std::unique_ptr<mediafiles::TempMediaFile>> media;
        media.push_back(mediafiles::WriteAvi(video));
        media.push_back(mediafiles::WriteWave(sound));
        hr = player->SetPreviewWindow(window, 0, 0, 320, 240);
        for (const auto& medium : media) {
            if (FAILED(hr))
                break;
            hr = player->OpenFile(medium->Path().c_str());
            double duration = 0;
            if (SUCCEEDED(hr))
                hr = player->GetDuration(&duration);
            long width = 0, height = 0, size = 0, aspectX = 0, aspectY = 0;
            if (SUCCEEDED(hr)) {
                if (SUCCEEDED(player->GetCurrentImageInfo(&size, &width, &height, &aspectX, &aspectY, nullptr)))
                    std::printf("opened %ls, %.2f seconds, video %ldx%ld\n", medium->Path().c_str(), duration, width,
                                height);
                else
                    std::printf("opened %ls, %.2f seconds, sound only\n", medium->Path().c_str(), duration);
                std::fflush(stdout);
                hr = player->Play();
            }
            if (FAILED(hr)) {
                result = Fail("playing", hr);
                break;
            }
            // Wait for the end of the medium, handing the window's messages on meanwhile.
            const size_t stopsBefore = CountStops(sink);
            const DWORD start = GetTickCount();
            bool stopped = false;
            while (!stopped && GetTickCount() - start < 30000) {
                Pump(50);
                stopped = CountStops(sink) > stopsBefore;
            }
            if (!stopped) {
                result = Fail("waiting for the end", E_FAIL);
                break;
            }
        }
        if (FAILED(hr) && result == 0)
            result = Fail("opening", hr);
        player->Close();
        point->Unadvise(cookie);
        point.Reset();
        container.Reset();
        player.Reset();
        DestroyWindow(window);
    }
    CoUninitialize();
    Regsvr32(L"/u /s");
    return result;
}
