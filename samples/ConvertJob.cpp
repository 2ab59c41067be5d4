// A host of the batch encoder in conversion mode: queues the jobs of job documents, runs them
// on the encoder's worker thread and prints what the encoder reports.
//
//     ConvertJob JOBFILE... [--modules FOLDER]...
//
// Each --modules folder is added to the search paths where the component loader looks for the
// product family's sibling modules (muxers, encoders, video filters). Printed: one line per
// progress report ("job 0 pass 1/1 42.0% 1.2 MB"), one per error report with the failed step
// and the error's text, and the run's result ("done 0x00000000"). The exit code is 0 only when
// every job was converted; 1 when a job failed, could not be queued or the run was stopped; 2
// for a command line it cannot use.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ScopedHandle.h"
#include "batchencoder/engine/FennorBatchEncoder.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/RegisterBatchEncoderClasses.h"
#include "com/ZUVOMCLManager.h"

namespace {

struct RunState {
    CScopedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HRESULT result = E_FAIL;
    bool ended = false;
    int errors = 0;
};

void PrintLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

HRESULT WINAPI OnStatus(BEJOBSTATUSA status, BEJOBCONTEXT)
{
    const int pass = status.nPass < 0 ? 1 : status.nPass;
    const int passes = status.nPassCount < 1 ? 1 : status.nPassCount;
    PrintLine("job %d pass %d/%d %.1f%% %.1f MB", status.nJobIndex, pass, passes, status.nJobPerMille / 10.0,
              static_cast<double>(status.llJobBytes) / (1024.0 * 1024.0));
    return S_OK;
}

HRESULT WINAPI OnError(BEJOBERRORA error, BEJOBCONTEXT context)
{
    static_cast<RunState*>(context)->errors++;
    PrintLine("error: %s (0x%08lx: %s) %s", error.szMessage, static_cast<unsigned long>(error.hrError),
              error.szErrorText, error.szOutputFile);
    return S_OK;
}

HRESULT WINAPI OnDone(HRESULT result, BEJOBCONTEXT context)
{
    auto* state = static_cast<RunState*>(context);
    state->result = result;
    state->ended = true;
    PrintLine("done 0x%08lx", static_cast<unsigned long>(result));
    SetEvent(state->done.Get());
    return result;
}

std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

int Usage()
{
    PrintLine("usage: ConvertJob JOBFILE... [--modules FOLDER]...");
    return 2;
}

int Convert(const std::vector<std::wstring>& jobFiles, const std::vector<std::wstring>& folders)
{
    RegisterBatchEncoderClasses();
    CZUVOMCLManager& loader = CZUVOMCLManager::Instance();
    for (const std::wstring& folder : folders) {
        const HRESULT hr = loader.AddSearchPath(FullPath(folder).c_str());
        if (FAILED(hr)) {
            PrintLine("modules folder %ls: 0x%08lx", folder.c_str(), static_cast<unsigned long>(hr));
            return 2;
        }
    }

    HRESULT hr = E_FAIL;
    auto encoder = std::make_unique<CFennorBatchEncoder>(&hr, 0);
    if (FAILED(hr)) {
        PrintLine("no batch encoder: 0x%08lx", static_cast<unsigned long>(hr));
        return 1;
    }
    for (const std::wstring& file : jobFiles) {
        const std::wstring path = FullPath(file);
        CFennorBEJobEntry job;
        hr = GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                                                                           : LoadJobEntry(&job, path.c_str());
        if (SUCCEEDED(hr))
            hr = encoder->AddJob(&job);
        if (FAILED(hr)) {
            PrintLine("job %ls not queued: 0x%08lx", file.c_str(), static_cast<unsigned long>(hr));
            return 1;
        }
    }

    RunState state;
    encoder->SetDoneCallback(&OnDone, &state);
    encoder->SetStatusCallbackA(&OnStatus, &state);
    encoder->SetErrorCallbackA(&OnError, &state);
    if (encoder->Start() != 1) {
        PrintLine("the run does not start");
        return 1;
    }
    // The run ends with the done callback, or without it when it cannot start.
    while (WaitForSingleObject(state.done.Get(), 100) == WAIT_TIMEOUT && encoder->IsRunning()) {
    }
    encoder->Join();
    if (!state.ended)
        PrintLine("the run ended without a result");
    return state.ended && state.result == S_OK && state.errors == 0 ? 0 : 1;
}

}  // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return 2;
    std::vector<std::wstring> jobFiles;
    std::vector<std::wstring> folders;
    bool usable = true;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments[i];
        if (argument == L"--modules") {
            if (++i >= count)
                usable = false;
            else
                folders.push_back(arguments[i]);
        } else if (argument.rfind(L"--", 0) == 0) {
            usable = false;
        } else {
            jobFiles.push_back(argument);
        }
    }
    LocalFree(arguments);
    if (!usable || jobFiles.empty())
        return Usage();

    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    const int code = Convert(jobFiles, folders);
    CoUninitialize();
    return code;
}
