#pragma once
// A visible top-level window of the test's thread, as a host gives the player or the renderers
// for their video windows, and the message pump of that thread.
#include <windows.h>

#include <mutex>
#include <vector>

class HostWindow {
public:
    explicit HostWindow(int width = 320, int height = 240)
    {
        // Threads of one test make their windows at once.
        static std::mutex creation;
        std::lock_guard<std::mutex> one(creation);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZUVOTestHostWindow";
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RegisterClassW(&windowClass);
        m_hWnd = CreateWindowExW(0, windowClass.lpszClassName, L"Test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~HostWindow()
    {
        if (m_hWnd)
            DestroyWindow(m_hWnd);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Handle() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

// Hands the messages of this thread's windows on for a while (one round at least), waking as soon
// as a message comes in.
inline void PumpMessages(DWORD milliseconds = 50)
{
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < milliseconds);
}

// The message-only windows of the calling thread (COM's, the graph's and the player's).
inline std::vector<HWND> ThreadMessageWindows()
{
    std::vector<HWND> windows;
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            windows.push_back(window);
    }
    return windows;
}
