#pragma once
// Runs another program of the Wine prefix (regsvr32, a child test program) and waits for it.
#include <windows.h>

#include <string>

// The program's exit code; -1 when it cannot be started or has not ended within the time-out
// (it is then ended).
inline DWORD RunProgram(const std::wstring& commandLine, DWORD timeoutMs = 60000)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return static_cast<DWORD>(-1);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}
