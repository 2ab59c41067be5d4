// A window of another process: created as a child of the window whose handle the first
// argument gives in decimal, with the caption of the second argument. It signals the event named by the
// third argument once the window exists and stays until the event named by the fourth is set
// (or ten seconds have passed).
#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 5)
        return 2;
    HWND parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(wcstoull(args[1], nullptr, 10)));
    HWND window = CreateWindowExW(0, L"STATIC", args[2], WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                                  instance, nullptr);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, args[3]);
    HANDLE done = OpenEventW(SYNCHRONIZE, FALSE, args[4]);
    if (!window || !ready || !done)
        return 3;
    // Ahead of its siblings, so that a search by caption meets it first.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetEvent(ready);
    const DWORD end = GetTickCount() + 10000;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        if (MsgWaitForMultipleObjects(1, &done, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
}
