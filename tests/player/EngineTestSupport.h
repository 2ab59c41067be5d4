#pragma once
// What the engine tests share: COM for the thread, a host window, a sink that records the
// engine's log lines, and an engine with a generated medium opened in the host window.
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ComScope.h"
#include "HostWindow.h"
#include "MediaFiles.h"
#include "TestLogSink.h"
#include "player/ZUVOEasyPlayer.h"

namespace enginetest {

using Microsoft::WRL::ComPtr;

// Records every line the process-wide logger hands out while it is registered.
class LogRecorder : public TestLogSink {
public:
    LogRecorder() { GetGlobalLogger()->AddSink(this); }
    ~LogRecorder() { GetGlobalLogger()->RemoveSink(this); }

    STDMETHODIMP WriteLine(const wchar_t* line) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.emplace_back(line ? line : L"");
        return S_OK;
    }
    bool Contains(const wchar_t* text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::wstring& line : m_lines) {
            if (line.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }

private:
    std::mutex m_lock;
    std::vector<std::wstring> m_lines;
};

struct EngineDeleter {
    void operator()(CZUVOEasyPlayer* engine) const { delete engine; }
};
using EnginePtr = std::unique_ptr<CZUVOEasyPlayer, EngineDeleter>;

inline EnginePtr MakeEngine()
{
    HRESULT hr = E_FAIL;
    EnginePtr engine(new CZUVOEasyPlayer(&hr));
    EXPECT_EQ(S_OK, hr);
    return engine;
}

// An engine with the medium opened in a window of the given size.
struct OpenedEngine {
    ComScope com;
    HostWindow host;
    EnginePtr engine = MakeEngine();
    std::unique_ptr<mediafiles::TempMediaFile> file;
    HRESULT openResult = E_FAIL;

    OpenedEngine(std::unique_ptr<mediafiles::TempMediaFile> media, long width = 320, long height = 240)
        : file(std::move(media))
    {
        EXPECT_TRUE(file->Valid());
        EXPECT_EQ(S_OK, engine->SetPreviewOptions(host.Handle(), 0, 0, 0, width, height));
        openResult = engine->OpenFile(file->Path().c_str());
    }
    ~OpenedEngine()
    {
        if (engine) {
            engine->Stop();
            engine->Close();
        }
    }
};

}  // namespace enginetest
