#pragma once
// Runs another program of the Wine prefix (regsvr32, a child test program) and waits for it.
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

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

// The same, with what the program writes to its standard output and error kept in *output.
inline DWORD RunProgramWithOutput(const std::wstring& commandLine, std::string* output, DWORD timeoutMs = 60000)
{
    output->clear();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return static_cast<DWORD>(-1);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return static_cast<DWORD>(-1);
    }
    // The output is read as it comes, so that a full pipe never holds the program up.
    const DWORD start = GetTickCount();
    DWORD code = static_cast<DWORD>(-1);
    for (;;) {
        DWORD available = 0;
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD read = 0;
            if (!ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) || read == 0)
                break;
            output->append(buffer, read);
        }
        if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
            break;
        }
        if (GetTickCount() - start > timeoutMs) {
            TerminateProcess(process.hProcess, code);
            break;
        }
    }
    char buffer[4096];
    DWORD read = 0;
    DWORD available = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        output->append(buffer, read);
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The same, with the output in lines (line ends and empty lines dropped), without the diagnostics
// Wine's ALSA and GStreamer layers write to the same stream, which are not the program's.
inline DWORD RunProgramForLines(const std::wstring& commandLine, std::vector<std::string>* lines,
                                DWORD timeoutMs = 60000)
{
    std::string output;
    const DWORD code = RunProgramWithOutput(commandLine, &output, timeoutMs);
    lines->clear();
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.find("GStreamer") == std::string::npos && line.find("ALSA") == std::string::npos)
            lines->push_back(line);
    }
    return code;
}
