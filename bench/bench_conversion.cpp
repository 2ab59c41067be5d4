// Conversion throughput: a 10 s AVI (320x240 RGB24 at 25 frames per second and 44.1 kHz stereo
// PCM) converted to AVI with direct streams through the batch encoder, against the same filters
// (File Source (Async), AVI Splitter, the AVI writer) in a bare graph without a reference clock,
// built, run to its end and released in the same way. The AVI writer is the stand-in of the
// tests' siblings folder. Printed: both times (median of interleaved runs), their ratio (target:
// the encoder at least 0.9x the bare graph's throughput) and the encoder's media seconds per wall
// second, which shows that the run is not held to real time.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "MediaFiles.h"
#include "base/ScopedHandle.h"
#include "base/ZUVOFilterAliases.h"
#include "batchencoder/engine/FennorBatchEncoder.h"
#include "batchencoder/job/RegisterBatchEncoderClasses.h"
#include "com/ZUVOMCLManager.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"

using Microsoft::WRL::ComPtr;

namespace {

// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
const CLSID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
constexpr int kRuns = 5;
constexpr double kMediaSeconds = 10.0;
// The batch encoder keeps at least 90 % of the bare graph's throughput.
constexpr double kThroughputTarget = 0.9;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ComPtr<IPin> Pin(IBaseFilter* filter, PIN_DIRECTION direction, int index)
{
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (!filter || FAILED(filter->EnumPins(&pins)))
        return nullptr;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION own = PINDIR_INPUT;
        pin->QueryDirection(&own);
        if (own == direction && index-- == 0)
            return pin;
    }
    return nullptr;
}

// The bare graph: built, run unclocked to its end, released; the seconds it took, -1 on failure.
double BareGraph(const std::wstring& input, const std::wstring& output)
{
    const double start = BenchNow();
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> reader;
    ComPtr<IBaseFilter> splitter;
    ComPtr<IBaseFilter> writer;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph))) ||
        FAILED(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&reader))) ||
        FAILED(CoCreateInstance(kAviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter))) ||
        FAILED(CZUVOMCLManager::Instance().CreateFilterById(writer.GetAddressOf(),
                                                            ZUVOFilterAliasId(ZUVOFilterAlias::AviMuxer))))
        return -1;
    ComPtr<IFileSourceFilter> source;
    ComPtr<IFileSinkFilter> sink;
    ComPtr<IMediaFilter> clock;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    if (FAILED(reader.As(&source)) || FAILED(source->Load(input.c_str(), nullptr)) || FAILED(writer.As(&sink)) ||
        FAILED(sink->SetFileName(output.c_str(), nullptr)) || FAILED(graph->AddFilter(reader.Get(), L"Reader")) ||
        FAILED(graph->AddFilter(splitter.Get(), L"AVI Splitter")) ||
        FAILED(graph->AddFilter(writer.Get(), L"ZUVO Avi Writer")) ||
        FAILED(graph->ConnectDirect(Pin(reader.Get(), PINDIR_OUTPUT, 0).Get(), Pin(splitter.Get(), PINDIR_INPUT, 0).Get(),
                                    nullptr)) ||
        FAILED(graph->ConnectDirect(Pin(splitter.Get(), PINDIR_OUTPUT, 0).Get(), Pin(writer.Get(), PINDIR_INPUT, 0).Get(),
                                    nullptr)) ||
        FAILED(graph->ConnectDirect(Pin(splitter.Get(), PINDIR_OUTPUT, 1).Get(), Pin(writer.Get(), PINDIR_INPUT, 1).Get(),
                                    nullptr)) ||
        FAILED(graph.As(&clock)) || FAILED(clock->SetSyncSource(nullptr)) || FAILED(graph.As(&control)) ||
        FAILED(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(events.GetAddressOf()))) || FAILED(control->Run()))
        return -1;
    long code = 0;
    const HRESULT waited = events->WaitForCompletion(60000, &code);
    control->Stop();
    writer.Reset();
    splitter.Reset();
    reader.Reset();
    graph.Reset();
    return SUCCEEDED(waited) && code == EC_COMPLETE ? BenchNow() - start : -1;
}

// The job of the batch encoder: the input's streams as they are, into an AVI.
std::unique_ptr<CFennorBEJobEntry> AviJob(const std::wstring& input, const std::wstring& output)
{
    auto job = std::make_unique<CFennorBEJobEntry>();
    job->m_sFileName = output;
    CFennorBECmFileFormatSettings format;
    format.eContainerFormat.SelectByValue(FennorBEContainer::AVI);
    job->m_FormatSettings.SetObject(&format);
    auto file = std::make_unique<CFennorBEOneFileSource>();
    file->sFileName = input;
    file->vInpSegments.AddItem(new CFennorBESourceSegment);
    job->m_vSegments.AddItem(file.release());
    auto video = std::make_unique<CFennorBEDestStream>();
    CFennorBECmVideoSettings videoSettings;
    videoSettings.SelectItem("CFennorBECmVideoSettingWMV", 0, PSMatchMode::ClassName);
    videoSettings.bDirectStream.value = true;
    video->ocStreamSettings.SetObject(&videoSettings);
    job->m_vVideoStreams.AddItem(video.release());
    auto audio = std::make_unique<CFennorBEDestStream>();
    audio->lStreamID = 1;
    CFennorBECmAudioSettings audioSettings;
    audioSettings.SelectItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName);
    audioSettings.bDirectStream.value = true;
    audio->ocStreamSettings.SetObject(&audioSettings);
    job->m_vAudioStreams.AddItem(audio.release());
    return job;
}

struct Done {
    CScopedHandle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HRESULT result = E_FAIL;
};

HRESULT WINAPI OnDone(HRESULT result, BEJOBCONTEXT context)
{
    auto* done = static_cast<Done*>(context);
    done->result = result;
    SetEvent(done->event.Get());
    return result;
}

// One run of the batch encoder over the queued job: from the start to the done callback.
double Encoder(const std::wstring& input, const std::wstring& output)
{
    HRESULT hr = E_FAIL;
    CFennorBatchEncoder encoder(&hr, 0);
    auto job = AviJob(input, output);
    if (FAILED(hr) || FAILED(encoder.AddJob(job.get())))
        return -1;
    Done done;
    encoder.SetDoneCallback(&OnDone, &done);
    const double start = BenchNow();
    if (encoder.Start() != 1 || WaitForSingleObject(done.event.Get(), 60000) != WAIT_OBJECT_0)
        return -1;
    const double seconds = BenchNow() - start;
    encoder.Join();
    return done.result == S_OK ? seconds : -1;
}

}  // namespace

int main()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    RegisterBatchEncoderClasses();
    // The stand-ins of the tests, which bench/run.sh builds: build\tests\batchencoder\siblings.
    wchar_t self[MAX_PATH] = {};
    std::wstring folder(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    folder.erase(folder.find_last_of(L'\\') + 1);
    if (FAILED(CZUVOMCLManager::Instance().AddSearchPath((folder + L"..\\tests\\batchencoder\\siblings").c_str())))
        return 1;

    mediafiles::AviSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.frames = static_cast<int>(kMediaSeconds) * spec.framesPerSecond;
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    auto input = mediafiles::WriteAvi(spec);
    if (!input->Valid())
        return 1;
    const std::wstring bareOutput = input->Path() + L".bare.avi";
    const std::wstring encoderOutput = input->Path() + L".encoder.avi";

    std::printf("AVI to AVI, 10 s of 320x240 RGB24 at 25 fps and 44.1 kHz stereo PCM (%.1f MB), direct streams\n",
                static_cast<double>(mediafiles::BuildAvi(spec).size()) / (1024.0 * 1024.0));
    // Warm-up: the modules, the splitter's GStreamer elements and the file cache.
    if (BareGraph(input->Path(), bareOutput) < 0 || Encoder(input->Path(), encoderOutput) < 0) {
        std::printf("a conversion failed\n");
        return 1;
    }
    std::vector<double> bare;
    std::vector<double> encoder;
    for (int i = 0; i < kRuns; ++i) {
        bare.push_back(BareGraph(input->Path(), bareOutput));
        encoder.push_back(Encoder(input->Path(), encoderOutput));
        if (bare.back() < 0 || encoder.back() < 0) {
            std::printf("a conversion failed\n");
            return 1;
        }
    }
    const double bareSeconds = Median(bare);
    const double encoderSeconds = Median(encoder);
    std::printf("bare graph:    %8.1f ms (median of %d)\n", bareSeconds * 1e3, kRuns);
    std::printf("batch encoder: %8.1f ms (median of %d)\n", encoderSeconds * 1e3, kRuns);
    const double ratio = bareSeconds / encoderSeconds;
    std::printf("throughput of the batch encoder against the bare graph: %.2fx (target: at least %.2fx): %s\n", ratio,
                kThroughputTarget, BenchVerdict(ratio, BenchBound::AtLeast, kThroughputTarget));
    std::printf("batch encoder: %.1f media seconds per wall second\n", kMediaSeconds / encoderSeconds);
    DeleteFileW(bareOutput.c_str());
    DeleteFileW(encoderOutput.c_str());
    CoUninitialize();
    return 0;
}
