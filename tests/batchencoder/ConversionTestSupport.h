#pragma once
// What the conversion tests share: jobs of the product's writers with direct, Windows Media
// pass-through and PCM streams, a host that records every callback of a run, a run with a
// time-out, and the read-back of the files a run writes (an AVI through Wine's File Source and
// AVI Splitter, a WAVE file's data chunk).
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "SiblingTestSupport.h"
#include "TempFolder.h"
#include "batchencoder/engine/FennorBatchEncoder.h"
#include "batchencoder/writers/FennorBEWriterFactory.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"

namespace convtest {

using Microsoft::WRL::ComPtr;
using betest::kSecond;

// Video: none, direct, through the Windows Media pass-through, or through the MPEG-4 encoder.
enum class Video { None, Direct, Wmv, Mpeg4 };
enum class Audio { None, Direct, Pcm };

// The generated input of most tests: 2 s of 64x48 RGB24 at 25 fps and 44.1 kHz stereo PCM.
inline mediafiles::AviSpec TwoSeconds()
{
    mediafiles::AviSpec spec;
    spec.frames = 50;
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    return spec;
}

// The PCM bytes of the whole audio stream of a generated AVI.
inline std::vector<uint8_t> SourcePcm(const mediafiles::AviSpec& spec)
{
    return mediafiles::detail::PcmSamples(mediafiles::AviAudioSamplesPerChunk(spec) * spec.frames, spec.channels,
                                          spec.bitsPerSample, 0);
}

inline std::unique_ptr<CFennorBEDestStream> VideoDest(Video kind)
{
    CFennorBECmVideoSettings chooser;
    const char* codec = kind == Video::Mpeg4 ? "CFennorBECmVideoSettingZUVO" : "CFennorBECmVideoSettingWMV";
    EXPECT_EQ(S_OK, chooser.SelectItem(codec, 0, PSMatchMode::ClassName));
    chooser.bDirectStream.value = kind == Video::Direct;
    return betest::MakeDest(0, &chooser);
}

inline std::unique_ptr<CFennorBEDestStream> AudioDest(Audio kind)
{
    CFennorBECmAudioSettings chooser;
    EXPECT_EQ(S_OK, chooser.SelectItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName));
    chooser.bDirectStream.value = kind == Audio::Direct;
    return betest::MakeDest(1, &chooser);
}

// A job of the container's writer on one input, with the streams asked for.
inline std::unique_ptr<CFennorBEJobEntry> ConversionJob(const std::wstring& input, const std::wstring& output,
                                                        long container, Video video, Audio audio, LONGLONG start = -1,
                                                        LONGLONG stop = -1)
{
    auto job = betest::MakeJob(input, start, stop, output);
    auto format = betest::MakeFormat(container);
    EXPECT_EQ(S_OK, job->m_FormatSettings.SetObject(format.get()));
    if (video != Video::None)
        Append(job->m_vVideoStreams, VideoDest(video));
    if (audio != Audio::None)
        Append(job->m_vAudioStreams, AudioDest(audio));
    return job;
}

// A host: every callback of a run, in order, under one lock (they come on the worker thread).
// The stream-select splitter's stand-in (alias 24), which reads a described medium itself.
const CLSID kStreamSelectSplitter = {0x7ceab443, 0x32f2, 0x4415, {0xb7, 0x00, 0x50, 0xc4, 0x43, 0x34, 0x45, 0x09}};

// Gives the first input file of the encoder's first queued job a described medium of two seconds
// that the stream-select splitter's stand-in reads: YUY2 video at 64 x 48 and two audio streams
// with stream IDs, 192 (44.1 kHz stereo) and 193 (22.05 kHz mono). The file lives as long as the
// returned object.
inline std::unique_ptr<mediafiles::TempMediaFile> UseInputWithAudioStreamIds(CFennorBatchEncoder& encoder)
{
    standin::MediaDescription media;
    media.seconds = 2.0;
    media.streams = {standin::StreamDescription::Video("YUY2", 64, 48, 25.0),
                     standin::StreamDescription::Audio(44100, 2, 16).WithId(192),
                     standin::StreamDescription::Audio(22050, 1, 16).WithId(193)};
    auto described = std::make_unique<mediafiles::TempMediaFile>(media.Bytes(), L".mpg");
    CFennorBEOneFileSource* file = encoder.GetJobRecord(0)->GetJob()->GetSource(0);
    file->sFileName = described->Path();
    file->m_guidFileSource = GUID_NULL;
    file->m_guidSourceSplitter = kStreamSelectSplitter;
    return described;
}

class Host {
public:
    struct Error {
        HRESULT hr;
        std::string text;
        std::string message;
        std::string output;
    };

    void Attach(CFennorBatchEncoder& encoder, bool wide = false)
    {
        encoder.SetStartCallback(&Host::Started, this);
        encoder.SetDoneCallback(&Host::Done, this);
        if (wide) {
            encoder.SetStatusCallbackW(&Host::StatusW, this);
            encoder.SetErrorCallbackW(&Host::ErrorW, this);
        } else {
            encoder.SetStatusCallbackA(&Host::StatusA, this);
            encoder.SetErrorCallbackA(&Host::ErrorA, this);
        }
    }

    // What the callbacks answer.
    HRESULT startAnswer = S_OK;
    HRESULT errorAnswer = S_OK;
    // The status callback answers abortAnswer from the report of that number on (1 = the first).
    size_t abortAtReport = 0;
    HRESULT abortAnswer = -1;

    std::vector<BEJOBSTATUSA> StatusRecordsA()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_statusA;
    }
    std::vector<BEJOBSTATUSW> StatusRecordsW()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_statusW;
    }
    std::vector<Error> Errors()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_errors;
    }
    std::vector<HRESULT> DoneResults()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_done;
    }
    int StartCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_starts;
    }
    std::string ErrorText()
    {
        std::string text;
        for (const Error& error : Errors())
            text += error.message + " | " + error.text + "\n";
        return text;
    }

private:
    static HRESULT WINAPI Started(HRESULT, BEJOBCONTEXT context)
    {
        Host* host = static_cast<Host*>(context);
        std::lock_guard<std::mutex> lock(host->m_lock);
        ++host->m_starts;
        return host->startAnswer;
    }
    static HRESULT WINAPI Done(HRESULT result, BEJOBCONTEXT context)
    {
        Host* host = static_cast<Host*>(context);
        std::lock_guard<std::mutex> lock(host->m_lock);
        host->m_done.push_back(result);
        return result;
    }
    HRESULT StatusAnswer(size_t reports) const
    {
        return abortAtReport != 0 && reports >= abortAtReport ? abortAnswer : S_OK;
    }
    static HRESULT WINAPI StatusA(BEJOBSTATUSA status, BEJOBCONTEXT context)
    {
        Host* host = static_cast<Host*>(context);
        std::lock_guard<std::mutex> lock(host->m_lock);
        host->m_statusA.push_back(status);
        return host->StatusAnswer(host->m_statusA.size());
    }
    static HRESULT WINAPI StatusW(BEJOBSTATUSW status, BEJOBCONTEXT context)
    {
        Host* host = static_cast<Host*>(context);
        std::lock_guard<std::mutex> lock(host->m_lock);
        host->m_statusW.push_back(status);
        return host->StatusAnswer(host->m_statusW.size());
    }
    static HRESULT WINAPI ErrorA(BEJOBERRORA error, BEJOBCONTEXT context)
    {
        Host* host = static_cast<Host*>(context);
        std::lock_guard<std::mutex> lock(host->m_lock);
        host->m_errors.push_back({error.hrError, error.szErrorText, error.szMessage, error.szOutputFile});
        return host->errorAnswer;
    }
    static HRESULT WINAPI ErrorW(BEJOBERRORW error, BEJOBCONTEXT context)
    {
        Host* host = static_cast<Host*>(context);
        std::lock_guard<std::mutex> lock(host->m_lock);
        host->m_errors.push_back(
            {error.hrError, Narrow(error.wszErrorText), Narrow(error.wszMessage), Narrow(error.wszOutputFile)});
        return host->errorAnswer;
    }
    static std::string Narrow(const wchar_t* text)
    {
        std::string narrow;
        for (; *text; ++text)
            narrow += (*text > 0 && *text < 0x80) ? static_cast<char>(*text) : '?';
        return narrow;
    }

    std::mutex m_lock;
    int m_starts = 0;
    std::vector<BEJOBSTATUSA> m_statusA;
    std::vector<BEJOBSTATUSW> m_statusW;
    std::vector<Error> m_errors;
    std::vector<HRESULT> m_done;
};

inline std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow += (c > 0 && c < 0x80) ? static_cast<char>(c) : '?';
    return narrow;
}

// Starts the encoder's worker and waits until it has ended (it may end without its finished
// event); false when it did not end within the time-out.
inline bool RunToEnd(CFennorBatchEncoder& encoder, DWORD timeoutMs = 30000)
{
    if (encoder.Start() != 1)
        return false;
    const DWORD start = GetTickCount();
    while (encoder.IsRunning()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

// The product's parts, with the writers that find gives for container codes.
inline FennorBEPartFactory PartsWithWriters(const FennorBEWriterClass* (*find)(long))
{
    FennorBEPartFactory factory = DefaultBEPartFactory();
    factory.findContainerWriter = find;
    return factory;
}

// Queues the jobs in order and runs them to the end; false when a job is refused or the run
// does not end within the time-out.
inline bool QueueAndRun(CFennorBatchEncoder& encoder, std::initializer_list<CFennorBEJobEntry*> jobs)
{
    for (CFennorBEJobEntry* job : jobs) {
        if (encoder.AddJob(job) != S_OK)
            return false;
    }
    return RunToEnd(encoder);
}

inline bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::vector<uint8_t> ReadFileBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        bytes.clear();
    CloseHandle(file);
    return bytes;
}

// A WAVE file's format and data chunks; false when it is no RIFF WAVE file.
struct WaveFile {
    std::vector<uint8_t> format;
    std::vector<uint8_t> data;
};
inline bool ParseWave(const std::vector<uint8_t>& bytes, WaveFile* wave)
{
    auto u32 = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, &bytes[at], 4);
        return value;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0 ||
        u32(4) != bytes.size() - 8)
        return false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (at + 8 + size > bytes.size())
            return false;
        std::vector<uint8_t> body(bytes.begin() + at + 8, bytes.begin() + at + 8 + size);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0)
            wave->format = body;
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
            wave->data = body;
        at += 8 + size + (size & 1);
    }
    return !wave->format.empty();
}

// What Wine's File Source and AVI Splitter read from an AVI file: the streams' durations (from
// the splitter's pins) and the video frames and audio bytes that reach a Null Renderer.
struct AviReadBack {
    bool opened = false;
    int videoStreams = 0;
    int audioStreams = 0;
    LONGLONG videoDuration = 0;
    LONGLONG audioDuration = 0;
    long frames = 0;
    long long audioBytes = 0;
    std::vector<BYTE> firstFrame;
    std::string videoType;
    std::string audioType;
};

inline AviReadBack ReadAvi(const std::wstring& path)
{
    AviReadBack result;
    // The counters outlive the graph, whose grabbers call them.
    siblingtest::SampleCounter video;
    siblingtest::SampleCounter audio;
    siblingtest::Graph graph;
    ComPtr<IBaseFilter> reader = graph.Add(graphtest::LoadedFileSource(path), L"File Source (Async)");
    ComPtr<IBaseFilter> splitter = graph.Add(siblingtest::CreateByClsid(siblingtest::kAviSplitter), L"AVI Splitter");
    if (!reader || !splitter || FAILED(graph.Connect(reader.Get(), 0, splitter.Get(), 0)))
        return result;
    result.opened = true;
    for (int i = 0; ComPtr<IPin> pin = siblingtest::PinOf(splitter.Get(), PINDIR_OUTPUT, i); ++i) {
        ComPtr<IEnumMediaTypes> types;
        AM_MEDIA_TYPE* first = nullptr;
        if (FAILED(pin->EnumMediaTypes(&types)) || types->Next(1, &first, nullptr) != S_OK)
            continue;
        const bool isVideo = IsEqualGUID(first->majortype, MEDIATYPE_Video) != 0;
        const std::string text = standin::MediaTypeText(first);
        DeleteMediaType(first);
        LONGLONG duration = 0;
        if (ComPtr<IMediaSeeking> seeking = siblingtest::As<IMediaSeeking>(pin.Get()))
            seeking->GetDuration(&duration);
        siblingtest::SampleCounter& counter = isVideo ? video : audio;
        ComPtr<IBaseFilter> grabber = counter.AddGrabber(graph.Builder(), isVideo ? L"Video grabber" : L"Audio grabber");
        ComPtr<IBaseFilter> sink = graph.AddNullRenderer(isVideo ? L"Video sink" : L"Audio sink");
        if (!grabber || !sink || FAILED(graph.Connect(pin.Get(), siblingtest::PinOf(grabber.Get(), PINDIR_INPUT, 0).Get())) ||
            FAILED(graph.Connect(grabber.Get(), 0, sink.Get(), 0)))
            continue;
        if (isVideo) {
            ++result.videoStreams;
            result.videoDuration = duration;
            result.videoType = text;
        } else {
            ++result.audioStreams;
            result.audioDuration = duration;
            result.audioType = text;
        }
    }
    if (graph.RunToEnd() != EC_COMPLETE)
        return result;
    result.frames = video.Samples();
    result.firstFrame = video.First();
    result.audioBytes = audio.Bytes();
    return result;
}

// COM in the test thread's apartment, the batch-encoder classes, the stand-ins' folder on the
// loader's search paths, a folder for the outputs and the generated input.
class ConversionTest : public betest::ComTest {
protected:
    void SetUp() override
    {
        betest::ComTest::SetUp();
        UseSiblings(true);
        m_spec = TwoSeconds();
        m_input = mediafiles::WriteAvi(m_spec);
        ASSERT_TRUE(m_input->Valid());
    }
    void TearDown() override
    {
        // No object of a stand-in module outlives the test.
        for (const wchar_t* module : {L"ZUVOAviWriterMS.ax", L"ZUVOAudioWriter.ax", L"ZUVOFLVMuxer.ax",
                                      L"ZUVOTestRenderer.ax", L"ZUVOVideoResizer.ax", L"ZUVOAudioTransform.ax",
                                      L"ZUVOMPEGDemuxer.ax", L"ZUVOMpeg4Codec.ax", L"ZUVOh264Codec.ax",
                                      L"ZUVOMpegAudioCodec.ax", L"ZUVOAACEncoder.ax"})
            EXPECT_EQ(S_OK, StandInCanUnload(module)) << Narrow(module);
        UseSiblings(false);
        betest::ComTest::TearDown();
    }

    std::unique_ptr<CFennorBatchEncoder> NewEncoder(const FennorBEPartFactory& parts = DefaultBEPartFactory())
    {
        HRESULT hr = E_FAIL;
        auto encoder = std::make_unique<CFennorBatchEncoder>(&hr, 0, parts);
        EXPECT_EQ(S_OK, hr);
        return encoder;
    }
    const std::wstring& Input() const { return m_input->Path(); }
    std::wstring Output(const wchar_t* name) const { return m_outputs.File(name); }

    mediafiles::AviSpec m_spec;
    std::unique_ptr<mediafiles::TempMediaFile> m_input;
    TempFolder m_outputs;
    betest::ErrorLines m_errors;
};

}  // namespace convtest
