#pragma once
// What the host suites share: the media player created through the registered DLL on the calling
// thread, in a window of that thread, with a sink recording its events; waits that never answer
// messages sent to the thread (the host does not pump during its calls, and between them these
// hosts hand on only the messages posted to them, which is how a single-threaded host's events
// reach it) and that all end after a time-out; threads of a given apartment for a test body; and
// the process's resource counts.
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "ModuleUnderTest.h"
#include "RecordingSink.h"
#include "ZUVOMediaPlayer2.h"

namespace hosttest {

using Microsoft::WRL::ComPtr;

using ::HostWindow;

// One player of the registered DLL with a recording sink advised on its events.
class PlayerSession {
public:
    // Created through the COM runtime from the registration, or through the given class factory.
    explicit PlayerSession(IClassFactory* factory = nullptr)
    {
        m_created = factory ? factory->CreateInstance(nullptr, IID_PPV_ARGS(&m_player))
                            : CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_PPV_ARGS(&m_player));
        if (FAILED(m_created))
            return;
        ComPtr<IConnectionPointContainer> container;
        if (SUCCEEDED(m_player.As(&container)))
            container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &m_point);
        if (m_point)
            m_point->Advise(&m_sink, &m_cookie);
    }
    ~PlayerSession()
    {
        if (m_point)
            m_point->Unadvise(m_cookie);
        m_point.Reset();
        m_player.Reset();
    }
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    bool Valid() const { return m_player && m_cookie != 0; }
    IZUVOMediaPlayer2Windowless* operator->() const { return m_player.Get(); }
    IZUVOMediaPlayer2Windowless* Get() const { return m_player.Get(); }
    RecordingSink& Sink() { return m_sink; }

    HRESULT Open(HWND window, const std::wstring& path, long width = 320, long height = 240)
    {
        HRESULT hr = m_player->SetPreviewWindow(window, 0, 0, width, height);
        return FAILED(hr) ? hr : m_player->OpenFile(path.c_str());
    }

    long State()
    {
        long state = -1;
        EXPECT_EQ(S_OK, m_player->GetState(&state));
        return state;
    }
    double Position()
    {
        double seconds = -1;
        EXPECT_EQ(S_OK, m_player->GetPosition(&seconds));
        return seconds;
    }
    double Duration()
    {
        double seconds = -1;
        EXPECT_EQ(S_OK, m_player->GetDuration(&seconds));
        return seconds;
    }

    size_t CountOf(const wchar_t* name)
    {
        size_t count = 0;
        for (const auto& call : m_sink.Calls())
            count += call.name == name;
        return count;
    }
    // Waits until the event arrived `count` times in all. A single-threaded host hands on the
    // messages posted to its thread meanwhile (its events come that way), never a sent one.
    bool WaitFor(const wchar_t* name, size_t count, DWORD timeoutMs = 15000)
    {
        const DWORD start = GetTickCount();
        while (CountOf(name) < count) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            WaitHandingOnPostedMessages(nullptr, 10);
        }
        return true;
    }

private:
    HRESULT m_created = E_FAIL;
    ComPtr<IZUVOMediaPlayer2Windowless> m_player;
    ComPtr<IConnectionPoint> m_point;
    RecordingSink m_sink;
    DWORD m_cookie = 0;
};

// The events of a played medium in their order: "OnStart" first, "OnProgress" reports with
// rising positions within the duration, then the rewound report (0.0) and "OnStop" last.
inline void ExpectPlayedToTheEnd(const std::vector<RecordingSink::Call>& calls, double duration)
{
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(L"OnStart", calls.front().name);
    ASSERT_EQ(L"OnStop", calls.back().name);
    ASSERT_GE(calls.size(), 4u);
    const RecordingSink::Call& rewound = calls[calls.size() - 2];
    ASSERT_EQ(L"OnProgress", rewound.name);
    ASSERT_EQ(2u, rewound.arguments.size());
    EXPECT_EQ(0.0, rewound.arguments[0]) << "the medium is rewound before OnStop";
    size_t reports = 0;
    double last = -1.0;
    for (size_t i = 1; i + 2 < calls.size(); ++i) {
        if (calls[i].name != L"OnProgress")
            continue;
        ++reports;
        ASSERT_EQ(2u, calls[i].arguments.size());
        EXPECT_GE(calls[i].arguments[0], last) << "positions rise while playing";
        EXPECT_LE(calls[i].arguments[0], duration + 1e-9);
        EXPECT_DOUBLE_EQ(duration, calls[i].arguments[1]);
        last = calls[i].arguments[0];
    }
    // Two seconds of play are reported every 300 ms.
    EXPECT_GE(reports, 3u);
    EXPECT_GE(last, duration - 0.5) << "the last report comes near the end";
}

namespace detail {

struct ThreadWork {
    DWORD apartment;
    std::function<void()> body;
};

inline DWORD WINAPI RunThreadWork(void* argument)
{
    std::unique_ptr<ThreadWork> work(static_cast<ThreadWork*>(argument));
    const HRESULT hr = CoInitializeEx(nullptr, work->apartment);
    EXPECT_TRUE(SUCCEEDED(hr));
    work->body();
    if (SUCCEEDED(hr))
        CoUninitialize();
    return 0;
}

}  // namespace detail

// Starts the body on a new thread in the apartment (COINIT_APARTMENTTHREADED or
// COINIT_MULTITHREADED); the thread's handle, for the caller to wait for and close, or null.
inline HANDLE StartThread(DWORD apartment, std::function<void()> body)
{
    auto* work = new detail::ThreadWork{apartment, std::move(body)};
    HANDLE thread = CreateThread(nullptr, 0, &detail::RunThreadWork, work, 0, nullptr);
    if (!thread)
        delete work;
    return thread;
}

// Runs the body on a new thread in the apartment; false when it did not end within the time-out.
inline bool RunOnThread(DWORD apartment, std::function<void()> body, DWORD timeoutMs = 120000)
{
    HANDLE thread = StartThread(apartment, std::move(body));
    if (!thread)
        return false;
    const bool ended = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

// The counts a leak would raise: kernel handles of the process (through the system's handle
// table; GetProcessHandleCount answers 0 under Wine), threads, windows of the process, and GDI and
// USER objects as GetGuiResources reports them (0 under Wine, whose windows are counted instead).
struct ResourceCounts {
    long handles = -1;
    long threads = -1;
    long windows = -1;
    long gdiObjects = -1;
    long userObjects = -1;
};

inline long CountProcessHandles()
{
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    struct Entry {
        ULONG process;
        BYTE type;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ULONG access;
    };
    std::vector<BYTE> buffer(1 << 20);
    ULONG length = 0;
    LONG status = 0;
    while ((status = query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &length)) == static_cast<LONG>(0xC0000004))
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return -1;
    const ULONG entries = *reinterpret_cast<ULONG*>(buffer.data());
    const Entry* entry = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG));
    long mine = 0;
    for (ULONG i = 0; i < entries; ++i)
        mine += entry[i].process == GetCurrentProcessId();
    return mine;
}

inline long CountProcessThreads()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 thread{};
    thread.dwSize = sizeof(thread);
    long count = 0;
    if (Thread32First(snapshot, &thread)) {
        do {
            count += thread.th32OwnerProcessID == GetCurrentProcessId();
        } while (Thread32Next(snapshot, &thread));
    }
    CloseHandle(snapshot);
    return count;
}

inline long CountProcessWindows()
{
    struct Counter {
        static BOOL CALLBACK Child(HWND, LPARAM count)
        {
            ++*reinterpret_cast<long*>(count);
            return TRUE;
        }
        static BOOL CALLBACK Top(HWND window, LPARAM count)
        {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) {
                ++*reinterpret_cast<long*>(count);
                EnumChildWindows(window, &Child, count);
            }
            return TRUE;
        }
    };
    long count = 0;
    EnumWindows(&Counter::Top, reinterpret_cast<LPARAM>(&count));
    // Message-only windows (COM's and the graph's) are not top-level windows.
    HWND messageOnly = nullptr;
    while ((messageOnly = FindWindowExW(HWND_MESSAGE, messageOnly, nullptr, nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(messageOnly, &process);
        count += process == GetCurrentProcessId();
    }
    return count;
}

inline ResourceCounts CountResources()
{
    ResourceCounts counts;
    counts.handles = CountProcessHandles();
    counts.threads = CountProcessThreads();
    counts.windows = CountProcessWindows();
    counts.gdiObjects = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    counts.userObjects = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
    return counts;
}

}  // namespace hosttest
