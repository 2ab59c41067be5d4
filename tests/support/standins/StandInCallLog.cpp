/*
 * Turns each recorded call into one line of tab-separated text and keeps the lines in a single log
 * for the module. The Arg functions make the argument texts, RecordCall joins them and adds the
 * line to memory and, if one is named, to the shared file. The exported functions at the end let a
 * test copy or empty the text. One lock guards both the text and the instance counter.
 */
#include "tests/support/standins/StandInCallLog.h"

#include <cstdio>
#include <cstring>

#include "baseclasses/CritSec.h"
#include "tests/support/standins/MediaTypeText.h"

namespace standin {

namespace {

struct Log {
    CCritSec lock;
    std::string text;
    long instances = 0;
};

// The log is made on first use, so it is there even for an object that records while the module's
// globals are still being built.
Log& TheLog()
{
    static Log log;
    return log;
}

// Tabs and line ends would split a field.
std::string Field(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// The file that every call is also appended to when the environment names one in
// ZUVO_STANDIN_CALL_LOG (a child process's calls, for the test that started it), each line after
// the module's file name and a tab; empty when none is named.
const std::wstring& SharedLogFile()
{
    // The environment is read once, at the first call; a later change of the variable has no
    // effect in this process.
    static const std::wstring file = [] {
        wchar_t path[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"ZUVO_STANDIN_CALL_LOG", path, MAX_PATH);
        // A length of MAX_PATH or more means the path didn't fit, and is treated like no path.
        return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
    }();
    return file;
}

std::string ModuleFileName()
{
    HMODULE module = nullptr;
    // Looking the module up by an address inside it finds the DLL holding this code instead of the
    // program that loaded it. The reference count is left alone, so there is no handle to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&SharedLogFile), &module);
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    const std::string full(path, length);
    // Without a backslash find_last_of gives npos, and npos + 1 is 0, which keeps the whole text.
    return full.substr(full.find_last_of('\\') + 1);
}

void AppendToSharedLog(const std::string& line)
{
    if (SharedLogFile().empty())
        return;
    const std::string text = ModuleFileName() + "\t" + line;
    // Append access puts each write at the current end of the file, and write sharing lets several
    // modules or processes keep it open together. Failures are ignored here; the line is still in
    // the module's own log.
    HANDLE file = CreateFileW(SharedLogFile().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

std::string Arg(long value) { return std::to_string(value); }
std::string Arg(int value) { return std::to_string(value); }
std::string Arg(unsigned long value) { return std::to_string(value); }
std::string Arg(unsigned int value) { return std::to_string(value); }
std::string Arg(long long value) { return std::to_string(value); }
std::string Arg(bool value) { return value ? "true" : "false"; }

std::string Arg(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

std::string Arg(const wchar_t* text)
{
    if (!text)
        return "null";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminating zero: 1 is an empty text and 0 a failed conversion, and
    // both give an empty field.
    if (bytes <= 1)
        return "";
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(bytes - 1));
    return utf8;
}

std::string Arg(const char* text) { return text ? text : "null"; }
std::string Arg(const AM_MEDIA_TYPE* type) { return MediaTypeText(type); }
// The address itself is left out because it changes from run to run and could not be compared.
std::string Arg(const void* pointer) { return pointer ? "pointer" : "null"; }

std::string ArgBytes(const void* bytes, size_t count)
{
    if (!bytes)
        return "null";
    static const char digits[] = "0123456789abcdef";
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

long NewInstanceNumber()
{
    Log& log = TheLog();
    CAutoLock lock(log.lock);
    return ++log.instances;
}

// A call reads for example as 1, IFennorDiscOpen, 4, SelectTitle, 0 with tabs between. The line is
// built before the lock is taken, but the file is appended under it, so that both logs keep the
// same order within the module.
void RecordCall(long instance, const char* interfaceName, int slot, const char* operation,
                std::initializer_list<std::string> arguments)
{
    std::string line = std::to_string(instance) + "\t" + Field(interfaceName) + "\t" + std::to_string(slot) + "\t" +
                       Field(operation);
    for (const std::string& argument : arguments)
        line += "\t" + Field(argument);
    line += "\n";
    Log& log = TheLog();
    CAutoLock lock(log.lock);
    log.text += line;
    AppendToSharedLog(line);
}

}  // namespace standin

// The log as text with its terminating zero; copies what fits into the buffer (always
// terminated when capacity > 0) and returns the size the whole text needs.
extern "C" long WINAPI StandInGetCallLog(char* buffer, long capacity)
{
    standin::Log& log = standin::TheLog();
    CAutoLock lock(log.lock);
    const long needed = static_cast<long>(log.text.size()) + 1;
    if (buffer && capacity > 0) {
        // One byte is kept for the zero: a text of 10 characters with capacity 5 copies 4 and
        // returns 11, so a caller can ask for the size first with a null buffer.
        const long count = needed < capacity ? needed - 1 : capacity - 1;
        std::memcpy(buffer, log.text.data(), static_cast<size_t>(count));
        buffer[count] = '\0';
    }
    return needed;
}

// Empties the log and numbers the filters made afterwards from 1 again.
extern "C" void WINAPI StandInClearCallLog()
{
    standin::Log& log = standin::TheLog();
    CAutoLock lock(log.lock);
    log.text.clear();
    // Filters still alive keep their old numbers, so a new one may get the number of one of them.
    log.instances = 0;
}
