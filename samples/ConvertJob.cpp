// A host of the batch encoder in conversion mode: queues the jobs of job documents, runs them
// on the encoder's worker thread and prints what the encoder reports.
//
//     ConvertJob JOBFILE... [--modules FOLDER]...
//
// Each --modules folder is added to the search paths where the component loader looks for the
// product family's sibling modules (muxers, encoders, video filters). Every job file that can be
// queued is queued; one that cannot gets a line that says which file is wrong and how ("job
// x.xml not queued: its input file C:\clip.avi is missing (0x80070002: ...)"), and the others
// still convert. Printed during the run: one line per progress report ("job 0 pass 1/1 42.0%
// 1.2 MB", the job counted in the order queued, the size as the writer reports it or else the
// output file's size on disk, left out when neither is known), one per error report with the
// failed step, its code and text and the output file, and the run's result ("done 0x00000000").
// The exit code is 0 only when every job was queued and converted; 1 when a job could not be
// queued, failed or the run was stopped; 2 for a command line it cannot use.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "base/PSDOMXML.h"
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

std::string Format(const char* format, ...)
{
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

std::string Narrow(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

// The system's text of a code, without its line break; empty when the system has none.
std::string SystemText(HRESULT code)
{
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), 0, text, sizeof(text), nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        text[--length] = '\0';
    return std::string(text, length);
}

// The DirectShow text of a code has nothing to say when it is empty or only the code again
// ("Error: 0x80070003", as Wine gives it for every code).
bool SaysNothing(const char* text, HRESULT code)
{
    const unsigned long value = static_cast<unsigned long>(code);
    return !text || !*text || lstrcmpiA(text, Format("Error: 0x%lx", value).c_str()) == 0 ||
           lstrcmpiA(text, Format("Error: 0x%08lx", value).c_str()) == 0;
}

// "0x80070003: Path not found.": the code with the DirectShow text given, or the system's text
// where that says nothing; the code alone when neither has a text.
std::string CodeAndText(HRESULT code, const char* directShowText = nullptr)
{
    const std::string text = SaysNothing(directShowText, code) ? SystemText(code) : std::string(directShowText);
    const std::string number = Format("0x%08lx", static_cast<unsigned long>(code));
    return text.empty() ? number : number + ": " + text;
}

// Where a writer reports no byte count the size of its output file on disk stands in; a size
// neither gives is left out.
std::string SizeColumn(const BEJOBSTATUSA& status)
{
    LONGLONG bytes = status.llJobBytes;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (bytes <= 0 && status.szOutputFile[0] &&
        GetFileAttributesExA(status.szOutputFile, GetFileExInfoStandard, &data))
        bytes = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return bytes > 0 ? Format(" %.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0)) : std::string();
}

HRESULT WINAPI OnStatus(BEJOBSTATUSA status, BEJOBCONTEXT)
{
    const int pass = status.nPass < 0 ? 1 : status.nPass;
    const int passes = status.nPassCount < 1 ? 1 : status.nPassCount;
    PrintLine("job %d pass %d/%d %.1f%%%s", status.nJobIndex, pass, passes, status.nJobPerMille / 10.0,
              SizeColumn(status).c_str());
    return S_OK;
}

HRESULT WINAPI OnError(BEJOBERRORA error, BEJOBCONTEXT context)
{
    static_cast<RunState*>(context)->errors++;
    PrintLine("error: %s (%s) %s", error.szMessage, CodeAndText(error.hrError, error.szErrorText).c_str(),
              error.szOutputFile);
    // A sibling module the loader did not find: say where the loader can be told to look.
    if (error.hrError == REGDB_E_CLASSNOTREG && std::strstr(error.szMessage, "module"))
        PrintLine("hint: install the module, or give the folder that holds it with --modules FOLDER");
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

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// How much of a job file is read at a time to say why it did not load.
constexpr DWORD kReadChunk = 64 * 1024;

// Why a job file that names an existing, readable file did not load as a job document. Only
// the text that says why is read: the file's text up to its first zero byte (a binary file,
// such as a movie given by mistake, ends it within its first bytes), and of that only what
// follows its first "<", where the loader's XML starts. Files the loader refuses for their size
// are not read at all. A text too large to hold or parse says so; no allocation failure leaves.
std::string WhyNotAJobDocument(const std::wstring& path, HRESULT loaded)
{
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.Get(), &size))
        return "the job file cannot be read (" + CodeAndText(HRESULT_FROM_WIN32(GetLastError())) + ")";
    if (size.QuadPart == 0)
        return "the job file is empty";
    if (size.QuadPart > LONG_MAX)
        return "the job file is too large to be a job document";
    try {
        // The text from its first "<" to its first zero byte.
        std::string text;
        bool markup = false;
        std::vector<char> chunk(kReadChunk);
        for (LONGLONG left = size.QuadPart; left > 0;) {
            const DWORD wanted = left < kReadChunk ? static_cast<DWORD>(left) : kReadChunk;
            DWORD read = 0;
            if (!ReadFile(file.Get(), chunk.data(), wanted, &read, nullptr))
                return "the job file cannot be read (" + CodeAndText(HRESULT_FROM_WIN32(GetLastError())) + ")";
            if (read == 0)
                break;
            left -= read;
            const char* begin = chunk.data();
            const char* zero = static_cast<const char*>(std::memchr(begin, '\0', read));
            const char* end = zero ? zero : begin + read;
            if (!markup) {
                const char* open = static_cast<const char*>(std::memchr(begin, '<', static_cast<size_t>(end - begin)));
                markup = open != nullptr;
                begin = open ? open : end;
            }
            text.append(begin, end);
            if (zero)
                break;
        }
        if (!markup)
            return "the job file holds no XML element";
        if (MeasureXmlNesting(text.data(), text.size(), kPSMaxDocumentDepth) > kPSMaxDocumentDepth)
            return Format("the job file's elements nest deeper than %d levels", kPSMaxDocumentDepth);
        TiXmlDocument document;
        document.Parse(text.c_str());
        text.clear();
        text.shrink_to_fit();
        if (document.Error())
            return Format("the job file is not well-formed XML (%s, line %d, column %d)", document.ErrorDesc(),
                          document.ErrorRow(), document.ErrorCol());
        const TiXmlElement* root = document.RootElement();
        if (!root)
            return "the job file holds no XML element";
        if (root->ValueStr() != CFennorBEJobEntry::StaticClassName())
            return "the job file is not a job document: its root element is <" + root->ValueStr() +
                   ">, not <" + CFennorBEJobEntry::StaticClassName() + ">";
    } catch (const std::bad_alloc&) {
        return "the job file's text is too large to read (" + CodeAndText(E_OUTOFMEMORY) + ")";
    } catch (const std::length_error&) {
        return "the job file's text is too large to read (" + CodeAndText(E_OUTOFMEMORY) + ")";
    }
    return "the job document does not load (" + CodeAndText(loaded) + ")";
}

// Loads one job file and queues its job; on failure *why says which file is wrong and how.
HRESULT QueueJob(CFennorBatchEncoder& encoder, const std::wstring& given, std::string* why)
{
    const std::wstring path = FullPath(given);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        *why = "the job file is missing (" + CodeAndText(hr) + ")";
        return hr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *why = "the job file is a folder";
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    }
    CFennorBEJobEntry job;
    HRESULT hr = E_OUTOFMEMORY;
    try {
        hr = LoadJobEntry(&job, path.c_str());
    } catch (const std::bad_alloc&) {
        // A file too large for the loader's copies of its text: what it holds is looked at
        // below without them.
    } catch (const std::length_error&) {
    }
    if (FAILED(hr)) {
        *why = WhyNotAJobDocument(path, hr);
        return hr;
    }

    // The writer creates the output file, not its folder.
    const std::wstring output = job.GetFileName() ? job.GetFileName() : L"";
    const size_t separator = output.find_last_of(L"\\/");
    if (separator != std::wstring::npos && !Exists(output.substr(0, separator + 1))) {
        *why = "its output folder " + Narrow(output.substr(0, separator)) + " does not exist";
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }

    hr = encoder.AddJob(&job);
    if (FAILED(hr)) {
        CFennorBEOneFileSource* input = job.GetSourceCount() == 1 ? job.GetSource(0) : nullptr;
        if (input && !input->sFileName.empty() && !Exists(input->sFileName))
            *why = "its input file " + Narrow(input->sFileName) + " is missing (" + CodeAndText(hr) + ")";
        else
            *why = "the batch encoder refuses the job (" + CodeAndText(hr) + ")";
    }
    return hr;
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
            PrintLine("modules folder %ls: %s", folder.c_str(), CodeAndText(hr).c_str());
            return 2;
        }
    }

    HRESULT hr = E_FAIL;
    auto encoder = std::make_unique<CFennorBatchEncoder>(&hr, 0);
    if (FAILED(hr)) {
        PrintLine("no batch encoder: %s", CodeAndText(hr).c_str());
        return 1;
    }
    // Every job that can be queued is; the run converts those.
    size_t queued = 0;
    for (const std::wstring& file : jobFiles) {
        std::string why;
        if (SUCCEEDED(QueueJob(*encoder, file, &why)))
            ++queued;
        else
            PrintLine("job %ls not queued: %s", file.c_str(), why.c_str());
    }
    if (queued == 0)
        return 1;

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
    const bool converted = state.ended && state.result == S_OK && state.errors == 0;
    return converted && queued == jobFiles.size() ? 0 : 1;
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
