#pragma once
// Shared pieces of the batch encoder tests: COM on the test thread, the encoder's error lines
// as a sink receives them, jobs built in code, and writer, source and processor parts that
// record what the encoder asks of them (handed to the encoder through its part factory).
#include <windows.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "batchencoder/engine/FennorBatchEncoder.h"
#include "batchencoder/engine/FennorBEPartFactory.h"
#include "dshow/ZUVODSBCLog.h"
#include "settings/FennorBECmFileFormatSettings.h"

namespace betest {

using Microsoft::WRL::ComPtr;

constexpr LONGLONG kSecond = 10000000;

// Every test runs in a single-threaded apartment of the test thread.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        RegisterBatchEncoderClasses();
    }
    void TearDown() override { CoUninitialize(); }
};

// The error lines the engine objects write, as a sink of the process-wide logger receives them.
class ErrorLines : public IZUVODSBCLogSink {
public:
    ErrorLines() { GetGlobalLogger()->AddSink(this); }
    ~ErrorLines() { GetGlobalLogger()->RemoveSink(this); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Lines without a code (info lines) are kept apart from the error lines.
    STDMETHODIMP WriteLine(const wchar_t* line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_infoLines.push_back(line ? line : L"");
        return S_OK;
    }
    STDMETHODIMP WriteErrorLine(HRESULT code, DWORD, const wchar_t*, const wchar_t* line, DWORD) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({code, line ? line : L""});
        return S_OK;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
        m_infoLines.clear();
    }
    // Whether an error line with that code holds the text.
    bool Has(HRESULT code, const std::wstring& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& line : m_lines) {
            if (line.first == code && line.second.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }
    // Every line, for a failure message.
    std::wstring Text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::wstring text;
        for (const auto& line : m_lines)
            text += line.second + L"\n";
        return text;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines.size();
    }
    // Whether an info line holds the text.
    bool HasInfo(const std::wstring& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& line : m_infoLines) {
            if (line.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }
    std::wstring InfoText()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::wstring text;
        for (const auto& line : m_infoLines)
            text += line + L"\n";
        return text;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<HRESULT, std::wstring>> m_lines;
    std::vector<std::wstring> m_infoLines;
};

// File format settings for a container, with the container's rules applied.
inline std::unique_ptr<CFennorBECmFileFormatSettings> MakeFormat(long container = FennorBEContainer::AVI)
{
    auto format = std::make_unique<CFennorBECmFileFormatSettings>();
    EXPECT_EQ(S_OK, format->eContainerFormat.SelectByValue(container));
    return format;
}

// A job with one input file and one segment, an output name and file format settings.
inline std::unique_ptr<CFennorBEJobEntry> MakeJob(const std::wstring& input, LONGLONG start = -1, LONGLONG stop = -1,
                                                  const std::wstring& output = L"C:\\zuvo-out\\clip.avi")
{
    RegisterBatchEncoderClasses();
    auto job = std::make_unique<CFennorBEJobEntry>();
    job->m_sFileName = output;
    auto format = MakeFormat();
    EXPECT_EQ(S_OK, job->m_FormatSettings.SetObject(format.get()));
    auto file = std::make_unique<CFennorBEOneFileSource>();
    file->sFileName = input;
    Append(file->vInpSegments, MakeSegment(start, stop));
    Append(job->m_vSegments, std::move(file));
    return job;
}

inline CFennorBECmFileFormatSettings* FormatOf(CFennorBEJobEntry& job)
{
    return dynamic_cast<CFennorBECmFileFormatSettings*>(job.GetFormatSettings());
}

// A destination stream with a copy of settings (none for null).
inline std::unique_ptr<CFennorBEDestStream> MakeDest(long streamId, const CPSDOM* settings)
{
    auto dest = std::make_unique<CFennorBEDestStream>();
    dest->lStreamID = streamId;
    if (settings) {
        EXPECT_EQ(S_OK, dest->ocStreamSettings.SetObject(settings));
    }
    return dest;
}

// ---- Recording parts

// What the recording parts answer and what they saw. One script serves one test at a time.
struct PartScript {
    // Writer
    HRESULT writerConstruct = S_OK;
    bool writerAllocationFails = false;
    HRESULT setFileFormatSettings = S_OK;
    HRESULT setChapters = S_FALSE;
    HRESULT setMetadata = S_FALSE;
    // Answers of CreateStream in call order; S_OK once they are used up.
    std::vector<HRESULT> createStream;
    HRESULT setOutputFile = S_OK;
    HRESULT validate = S_OK;
    std::wstring currentFileName;  // empty: the name SetOutputFile got
    HRESULT connect = S_OK;
    // Source
    HRESULT sourceConstruct = S_OK;
    bool sourceAllocationFails = false;
    HRESULT open = S_OK;
    HRESULT restart = S_FALSE;
    // Processor
    HRESULT processorConstruct = S_OK;
    bool processorAllocationFails = false;

    std::vector<std::string> calls;
    std::wstring outputFile;
    DWORD outputMode = 99;
    int writersAlive = 0;
    int sourcesAlive = 0;
    int sourcesCreated = 0;
    // The thread each writer was destroyed on, and whether the worker's start callback had
    // returned by then.
    std::vector<DWORD> writerDestroyedOn;
    bool startCallbackReturned = true;
    HANDLE writerDestroyed = nullptr;

    void Call(const std::string& call) { calls.push_back(call); }
};

inline PartScript& Script()
{
    static PartScript script;
    return script;
}

class RecordingWriter : public CFennorBEBaseWriter {
public:
    RecordingWriter(CZUVODSBaseObject* parent, HRESULT* result) : CFennorBEBaseWriter(L"RecordingWriter", parent, result)
    {
        ++Script().writersAlive;
        if (result)
            *result = Script().writerConstruct;
    }
    ~RecordingWriter() override
    {
        PartScript& script = Script();
        --script.writersAlive;
        script.writerDestroyedOn.push_back(GetCurrentThreadId());
        script.Call(script.startCallbackReturned ? "~writer" : "~writer during start");
        if (script.writerDestroyed)
            SetEvent(script.writerDestroyed);
    }
    HRESULT CreateStream(CPSDOM* dest) override
    {
        PartScript& script = Script();
        script.Call("CreateStream");
        if (m_nextStream < script.createStream.size())
            return script.createStream[m_nextStream++];
        return S_OK;
    }
    HRESULT SetFileFormatSettings(CPSDOM*) override
    {
        Script().Call("SetFileFormatSettings");
        return Script().setFileFormatSettings;
    }
    HRESULT Connect(IZUVOConnection*, long pass) override
    {
        Script().Call("Connect " + std::to_string(pass));
        return Script().connect;
    }
    HRESULT SetChapters(CFennorBEJobEntry*) override
    {
        Script().Call("SetChapters");
        return Script().setChapters;
    }
    HRESULT SetMetadata(CFennorBEJobEntry*) override
    {
        Script().Call("SetMetadata");
        return Script().setMetadata;
    }
    HRESULT SetOutputFile(const wchar_t* name, DWORD mode) override
    {
        Script().Call("SetOutputFile");
        Script().outputFile = name ? name : L"";
        Script().outputMode = mode;
        return Script().setOutputFile;
    }
    HRESULT GetCurrentFileName(std::wstring* name) override
    {
        Script().Call("GetCurrentFileName");
        *name = Script().currentFileName.empty() ? Script().outputFile : Script().currentFileName;
        return S_OK;
    }
    HRESULT OnJobFinished() override
    {
        Script().Call("OnJobFinished");
        return S_OK;
    }
    HRESULT Validate() override
    {
        Script().Call("Validate");
        return Script().validate;
    }

private:
    size_t m_nextStream = 0;
};

class RecordingSource : public CFennorBEBaseSource {
public:
    RecordingSource(const wchar_t* name, CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result)
        : CFennorBEBaseSource(name, parent, decoders, result), m_nSerial(++Script().sourcesCreated)
    {
        ++Script().sourcesAlive;
        if (result)
            *result = Script().sourceConstruct;
    }
    ~RecordingSource() override { --Script().sourcesAlive; }
    HRESULT Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title, long chapter) override
    {
        Script().Call("Open");
        const HRESULT hr = CFennorBEBaseSource::Open(path, requests, mode, title, chapter);
        return FAILED(hr) ? hr : Script().open;
    }
    HRESULT Restart() override
    {
        Script().Call("Restart");
        return Script().restart;
    }

    int Serial() const { return m_nSerial; }
    long Title() const { return m_lTitle; }
    long Chapter() const { return m_lChapter; }
    unsigned long RequestCount() const { return m_requests.GetCount(); }
    GUID FileType() const { return m_guidFileType; }
    GUID FileSource() const { return m_guidFileSource; }
    GUID Splitter() const { return m_guidSplitter; }
    GUID Splitter2() const { return m_guidSplitter2; }
    CZUVODSBCDecodersManager* Decoders() const { return m_pDecoders; }

private:
    int m_nSerial;
};

// One source class per input kind, named by the kind.
template <int Kind>
class KindSource : public RecordingSource {
public:
    KindSource(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result)
        : RecordingSource(kNames[Kind], parent, decoders, result)
    {
    }
    static constexpr const wchar_t* kNames[] = {L"media file source", L"DVD source", L"audio CD source"};
};

template <int Kind>
CFennorBEBaseSource* CreateKindSource(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result)
{
    if (Script().sourceAllocationFails)
        return nullptr;
    return CreateSourceObject<KindSource<Kind>>(parent, decoders, result);
}

inline CFennorBEBaseWriter* CreateRecordingWriter(const FennorBEWriterArgs& args, HRESULT* result)
{
    if (Script().writerAllocationFails)
        return nullptr;
    return CreateWriterObject<RecordingWriter>(args, result);
}

inline CFennorBEProcessor* CreateScriptedProcessor(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                                   HRESULT* result)
{
    if (Script().processorAllocationFails)
        return nullptr;
    CFennorBEProcessor* processor = CreateFennorBEProcessor(parent, decoders, result);
    if (result)
        *result = Script().processorConstruct;
    return processor;
}

inline const FennorBEWriterClass* FindRecordingWriter(long)
{
    static const FennorBEWriterClass writer = {"RecordingWriter", &CreateRecordingWriter};
    return &writer;
}

// Every part recorded: a writer for every container and the preview, a source per kind, the
// processor of this build behind the script's creation failures.
inline const FennorBEPartFactory& RecordingParts()
{
    static const FennorBEPartFactory factory = {
        &FindRecordingWriter,
        {"RecordingWriter", &CreateRecordingWriter},
        {"media file source", &CreateKindSource<0>},
        {"DVD source", &CreateKindSource<1>},
        {"audio CD source", &CreateKindSource<2>},
        &CreateScriptedProcessor,
    };
    return factory;
}

// A test that works with recording parts: a fresh script and the encoder's error lines.
class PartsTest : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        Script() = PartScript();
    }
    void TearDown() override
    {
        EXPECT_EQ(0, Script().writersAlive);
        EXPECT_EQ(0, Script().sourcesAlive);
        ComTest::TearDown();
    }

    std::unique_ptr<CFennorBatchEncoder> NewEncoder(int preview = 0,
                                                    const FennorBEPartFactory& factory = RecordingParts())
    {
        HRESULT hr = E_FAIL;
        auto encoder = std::make_unique<CFennorBatchEncoder>(&hr, preview, factory);
        EXPECT_EQ(S_OK, hr);
        return encoder;
    }

    ErrorLines m_errors;
};

}  // namespace betest
