// The media player of the DLL against a bare DirectShow graph on the same files, in the same run:
// (1) opening to the first cued frame (OpenFile, which returns with the first frame shown) against
// IGraphBuilder::RenderFile and a completed Pause; (2) the cycle a playlist host in a single-threaded
// apartment repeats (create, set the preview window, open, play, stop at once, close, release)
// against a bare graph's RenderFile, Run, Stop and release. The two
// sides take turns within each round, so that a load of the machine meets both alike; each figure
// is the median of the rounds. Targets of the ratio: at most 1.0 for the sound files (WAVE, MP3),
// at most 1.5 for the others.
#include <windows.h>
#include <dshow.h>
#include <objbase.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "GeneratedMedia.h"
#include "MediaFiles.h"
#include "ModuleUnderTest.h"
#include "ZUVOMediaPlayer2.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kRounds = 9;

// Milliseconds of the benchmarks' clock.
double Now()
{
    return BenchNow() * 1000.0;
}

// The median milliseconds of the bare graph's and the player's rounds, the two run by turns
// (which goes first alternates); a side whose step fails counts as -1.
struct Medians {
    double bare = -1;
    double player = -1;
};

Medians Interleaved(const std::function<bool(double&)>& bareStep, const std::function<bool(double&)>& playerStep)
{
    std::vector<double> bare;
    std::vector<double> player;
    bool bareFailed = false;
    bool playerFailed = false;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool bareTurn = (turn == 0) == (round % 2 == 0);
            double elapsed = 0;
            if (bareTurn) {
                if (!bareFailed && bareStep(elapsed))
                    bare.push_back(elapsed);
                else
                    bareFailed = true;
            } else {
                if (!playerFailed && playerStep(elapsed))
                    player.push_back(elapsed);
                else
                    playerFailed = true;
            }
        }
    }
    auto median = [](std::vector<double>& times, bool failed) {
        if (failed || times.empty())
            return -1.0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    return {median(bare, bareFailed), median(player, playerFailed)};
}

// The steps of a measured cycle: the time of each since the previous mark; their medians over the
// rounds.
class Steps {
public:
    explicit Steps(std::vector<const char*> names) : m_names(std::move(names)), m_times(m_names.size()) {}

    void Start()
    {
        m_start = m_last = Now();
        m_step = 0;
    }
    // Ends the current step; returns the time since Start.
    double Mark()
    {
        const double now = Now();
        if (m_step < m_times.size())
            m_times[m_step++].push_back(now - m_last);
        m_last = now;
        return now - m_start;
    }
    void Print(const char* title)
    {
        std::printf("%-24s %-24s", "", title);
        for (size_t step = 0; step < m_names.size(); ++step) {
            std::vector<double>& times = m_times[step];
            std::sort(times.begin(), times.end());
            std::printf(" %s %.1f", m_names[step], times.empty() ? 0.0 : times[times.size() / 2]);
        }
        std::printf(" ms\n");
    }

private:
    std::vector<const char*> m_names;
    std::vector<std::vector<double>> m_times;
    double m_start = 0;
    double m_last = 0;
    size_t m_step = 0;
};

HWND MakeWindow()
{
    return CreateWindowExW(0, L"STATIC", L"bench host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360, 300, nullptr,
                           nullptr, nullptr, nullptr);
}

// A bare graph of the file, rendered by the platform, its video window in the host window.
struct BareGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;

    bool Build(HWND window, const std::wstring& path)
    {
        if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    reinterpret_cast<void**>(graph.GetAddressOf()))) ||
            FAILED(graph->RenderFile(path.c_str(), nullptr)) ||
            FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.GetAddressOf()))))
            return false;
        ComPtr<IVideoWindow> video;
        if (SUCCEEDED(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(video.GetAddressOf())))) {
            video->put_Owner(reinterpret_cast<OAHWND>(window));
            video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
            video->SetWindowPosition(0, 0, 320, 240);
        }
        return true;
    }
    bool Cue()
    {
        OAFilterState state = State_Stopped;
        return SUCCEEDED(control->Pause()) && SUCCEEDED(control->GetState(10000, &state));
    }
    void Release()
    {
        if (control)
            control->Stop();
        ComPtr<IVideoWindow> video;
        if (graph && SUCCEEDED(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(video.GetAddressOf())))) {
            video->put_Visible(OAFALSE);
            video->put_Owner(0);
        }
        control.Reset();
        graph.Reset();
    }
};

class PlayerBench {
public:
    explicit PlayerBench(IClassFactory* factory) : m_factory(factory), m_window(MakeWindow()) {}
    ~PlayerBench() { DestroyWindow(m_window); }

    // Bare RenderFile and completed Pause against the player's OpenFile, on one file; target is
    // the bound of the ratio.
    void OpenToFirstFrame(const char* name, const std::wstring& path, double target)
    {
        const Medians medians = Interleaved([&](double& elapsed) {
            BareGraph graph;
            const double start = Now();
            const bool ok = graph.Build(m_window, path) && graph.Cue();
            elapsed = Now() - start;
            graph.Release();
            return ok;
        }, [&](double& elapsed) {
            ComPtr<IZUVOMediaPlayer2> instance;
            if (FAILED(m_factory->CreateInstance(nullptr, IID_IZUVOMediaPlayer2,
                                                 reinterpret_cast<void**>(instance.GetAddressOf()))) ||
                FAILED(instance->SetPreviewWindow(m_window, 0, 0, 320, 240)))
                return false;
            const double start = Now();
            const bool ok = SUCCEEDED(instance->OpenFile(path.c_str()));
            elapsed = Now() - start;
            instance->Close();
            return ok;
        });
        Report(name, "open to the first frame", medians, target);
    }

    // The cycle a playlist host repeats, against a bare graph's build, run, stop and release: each
    // stops as soon as it plays, as a host does that skips through a list. The steps' medians are
    // printed under the ratio.
    void PlaylistCycle(const char* name, const std::wstring& path, double target)
    {
        Steps bareSteps({"build", "run", "stop", "release"});
        Steps playerSteps({"create", "open", "play", "stop", "close", "release"});
        const Medians medians = Interleaved([&](double& elapsed) {
            BareGraph graph;
            bareSteps.Start();
            bool ok = graph.Build(m_window, path);
            bareSteps.Mark();
            ok = ok && SUCCEEDED(graph.control->Run());
            bareSteps.Mark();
            ok = ok && SUCCEEDED(graph.control->Stop());
            bareSteps.Mark();
            graph.Release();
            elapsed = bareSteps.Mark();
            return ok;
        }, [&](double& elapsed) {
            playerSteps.Start();
            ComPtr<IZUVOMediaPlayer2> instance;
            bool ok = SUCCEEDED(m_factory->CreateInstance(nullptr, IID_IZUVOMediaPlayer2,
                                                          reinterpret_cast<void**>(instance.GetAddressOf()))) &&
                      SUCCEEDED(instance->SetPreviewWindow(m_window, 0, 0, 320, 240));
            playerSteps.Mark();
            ok = ok && SUCCEEDED(instance->OpenFile(path.c_str()));
            playerSteps.Mark();
            ok = ok && SUCCEEDED(instance->Play());
            playerSteps.Mark();
            ok = ok && SUCCEEDED(instance->Stop());
            playerSteps.Mark();
            ok = ok && SUCCEEDED(instance->Close());
            playerSteps.Mark();
            instance.Reset();
            elapsed = playerSteps.Mark();
            return ok;
        });
        Report(name, "playlist cycle", medians, target);
        if (medians.bare >= 0 && medians.player >= 0) {
            bareSteps.Print("  bare graph's steps");
            playerSteps.Print("  player's steps");
        }
    }

private:
    static void Report(const char* name, const char* what, const Medians& medians, double target)
    {
        if (medians.bare < 0 || medians.player < 0) {
            std::printf("%-24s %-24s failed\n", name, what);
        } else {
            const double ratio = medians.player / medians.bare;
            std::printf("%-24s %-24s bare graph %7.1f ms  player %7.1f ms  ratio %.2f (target at most %.1f: %s)\n",
                        name, what, medians.bare, medians.player, ratio, target,
                        BenchVerdict(ratio, BenchBound::AtMost, target));
        }
        std::fflush(stdout);
    }

    IClassFactory* m_factory;
    HWND m_window;
};

}  // namespace

int main()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 0;
    {
        LoadedModule module;
        auto getClassObject = module.Export<DllGetClassObjectFn>("DllGetClassObject");
        ComPtr<IClassFactory> factory;
        if (!getClassObject || FAILED(getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory,
                                                     reinterpret_cast<void**>(factory.GetAddressOf())))) {
            std::printf("the DLL's class factory cannot be had\n");
            return 1;
        }

        generatedmedia::MediaSet generated;
        mediafiles::AviSpec spec;
        spec.width = 160;
        spec.height = 120;
        spec.frames = 50;
        auto avi = mediafiles::WriteAvi(spec);
        mediafiles::WaveSpec sound;
        sound.milliseconds = 2000;
        auto wave = mediafiles::WriteWave(sound);
        const std::wstring mp4 = generated.Path(generatedmedia::Kind::H264AacMp4);
        if (mp4.empty())
            std::printf("no MP4: %s\n", generated.Error().c_str());
        const std::wstring mp3 = generated.Path(generatedmedia::Kind::Mp3);
        if (mp3.empty())
            std::printf("no MP3: %s\n", generated.Error().c_str());

        struct File {
            const char* name;
            std::wstring path;
            double target;
        };
        constexpr double kVideoTarget = 1.5;
        constexpr double kSoundTarget = 1.0;
        const File files[] = {
            {"uncompressed AVI", avi->Path(), kVideoTarget},
            {"MP4", mp4, kVideoTarget},
            {"WAVE", wave->Path(), kSoundTarget},
            {"MP3", mp3, kSoundTarget},
        };
        PlayerBench bench(factory.Get());
        for (const File& file : files) {
            if (!file.path.empty())
                bench.OpenToFirstFrame(file.name, file.path, file.target);
        }
        for (const File& file : files) {
            if (!file.path.empty())
                bench.PlaylistCycle(file.name, file.path, file.target);
        }
    }
    CoUninitialize();
    return result;
}
