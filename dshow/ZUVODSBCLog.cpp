// Formatting goes through the C runtime's Microsoft-style functions (_vsnprintf, _vsnwprintf),
// so %s means a wide string in wide formats, as Windows code expects. This file must not include
// the DirectShow headers, whose strsafe.h retires those names.
#include "dshow/ZUVODSBCLog.h"

#include <cxxabi.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "base/TextHelpers.h"

// quartz.dll; mingw-w64's headers do not declare it.
extern "C" DWORD WINAPI AMGetErrorTextW(HRESULT code, LPWSTR buffer, DWORD maxLength);

namespace {

const unsigned kPrefixScratchBytes = 4096;
// 4096 bytes hold 2048 wide characters; one is kept back for the terminator.
const size_t kPrefixMaxChars = 2047;
const unsigned kFormatStepBytes = 2048;
// 4 MiB less one step: the largest buffer a formatted text is given.
const unsigned kFormatMaxBytes = 4u * 1024u * 1024u - kFormatStepBytes;
const unsigned kErrorScratchBytes = 320;
// 320 bytes hold 160 wide characters, so index 159 is the last one and takes the terminator.
const size_t kErrorCodeMaxChars = 159;
const DWORD kErrorTextChars = 160;
const DWORD kModuleNameChars = 2048;

// The file name of the module that holds this code, without its folder; empty when it cannot
// be had.
std::wstring LookUpModuleName()
{
    HMODULE module = ModuleOfThisCode();
    if (!module)
        return std::wstring();
    auto path = std::make_unique<wchar_t[]>(kModuleNameChars);
    DWORD length = GetModuleFileNameW(module, path.get(), kModuleNameChars);
    if (length == 0)
        return std::wstring();
    // When the path does not fit, GetModuleFileNameW returns the full buffer size, 2048; the clamp
    // to 2047 keeps the terminator's place out of the name.
    length = std::min<DWORD>(length, kModuleNameChars - 1);
    std::wstring name(path.get(), length);
    size_t slash = name.find_last_of(L'\\');
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    if (name.size() > kModuleNameChars - 1)
        name.resize(kModuleNameChars - 1);
    return name;
}

std::wstring ModuleName()
{
    // Initialised once, on the first call from whichever thread comes first. An empty result is
    // cached too, which is why it is tested before use.
    static const std::wstring cached = LookUpModuleName();
    if (!cached.empty())
        return cached;
    // The first lookup failed: look again for every line.
    return LookUpModuleName();
}

// Milliseconds since the first line of the process (0 for that line itself).
int ElapsedSinceFirstLine()
{
    // The time is read before the static is set, so the first call subtracts a value from itself
    // and gives 0. Unsigned subtraction survives the wrap of the millisecond counter: base
    // 0xFFFFFF00 and now 0x00000100 give 0x200, that is 512 ms.
    const DWORD now = timeGetTime();
    static const DWORD base = now;
    return static_cast<int>(now - base);
}

// The buffer size, in steps, that a text of `chars` characters of `charSize` bytes fits into
// with its terminator; the largest buffer when it fits into none.
unsigned FormatBufferBytes(size_t chars, size_t charSize)
{
    // Rounds up to whole steps of 2048 bytes, terminator included. 1023 wide characters need 2048
    // bytes and get one step; 1024 need 2050 and get 4096. The maximum is itself a multiple of the
    // step, so rounding cannot go past it.
    const size_t bytes = (chars + 1) * charSize;
    if (bytes > kFormatMaxBytes)
        return kFormatMaxBytes;
    return static_cast<unsigned>((bytes + kFormatStepBytes - 1) / kFormatStepBytes * kFormatStepBytes);
}

std::wstring NarrowToWide(const char* text, size_t length)
{
    if (length == 0)
        return std::wstring();
    // The first call only measures. With an explicit length no terminator is counted or written,
    // so the string gets exactly the converted characters.
    int chars = MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (chars <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), &wide[0], chars);
    return wide;
}

}  // namespace

HRESULT CZUVODSBCLogMessage::BeginLine()
{
    const int elapsed = ElapsedSinceFirstLine();
    const std::wstring module = ModuleName();
    HRESULT hr = m_scratch.Reserve(kPrefixScratchBytes);
    if (FAILED(hr))
        return hr;
    m_scratch.ZeroFill(true);
    auto* buffer = reinterpret_cast<wchar_t*>(m_scratch.GetData());
    const size_t chars = kPrefixScratchBytes / sizeof(wchar_t);
    // _snwprintf writes no terminator when the text fills the limit, so the last character of the
    // buffer, index 2047, is set to zero explicitly before the buffer is appended.
    _snwprintf(buffer, kPrefixMaxChars, L"%s(tid %x) %8d : ", module.c_str(),
               static_cast<unsigned>(GetCurrentThreadId()), elapsed);
    buffer[std::min(kPrefixMaxChars, chars - 1)] = L'\0';
    m_wsLine += buffer;
    return S_OK;
}

HRESULT CZUVODSBCLogMessage::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT hr = AppendFormatV(format, args);
    va_end(args);
    return hr;
}

HRESULT CZUVODSBCLogMessage::AppendFormatV(const char* format, va_list args)
{
    if (!format)
        return S_OK;
    // A va_list can be walked only once, so measuring and formatting each work on a copy, and the
    // caller's list is left unread.
    va_list measure;
    va_copy(measure, args);
    const int needed = _vscprintf(format, measure);
    va_end(measure);
    // The length is negative when the format cannot be processed; the line then stays as it was.
    if (needed < 0)
        return E_INVALIDARG;
    if (needed == 0)
        return S_OK;
    const unsigned bytes = FormatBufferBytes(static_cast<size_t>(needed), sizeof(char));
    HRESULT hr = m_scratch.Reserve(bytes);
    if (FAILED(hr))
        return hr;
    m_scratch.ZeroFill(true);
    auto* buffer = reinterpret_cast<char*>(m_scratch.GetData());
    va_list format_args;
    va_copy(format_args, args);
    _vsnprintf(buffer, bytes - 1, format, format_args);
    va_end(format_args);
    // A text longer than the largest buffer is cut to what was written. The explicit length means
    // the conversion does not depend on a terminator.
    const size_t length = std::min(static_cast<size_t>(needed), static_cast<size_t>(bytes - 1));
    m_wsLine += NarrowToWide(buffer, length);
    return S_OK;
}

HRESULT CZUVODSBCLogMessage::AppendFormatW(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT hr = AppendFormatWV(format, args);
    va_end(args);
    return hr;
}

HRESULT CZUVODSBCLogMessage::AppendFormatWV(const wchar_t* format, va_list args)
{
    if (!format)
        return S_OK;
    va_list measure;
    va_copy(measure, args);
    const int needed = _vscwprintf(format, measure);
    va_end(measure);
    if (needed < 0)
        return E_INVALIDARG;
    if (needed == 0)
        return S_OK;
    const unsigned bytes = FormatBufferBytes(static_cast<size_t>(needed), sizeof(wchar_t));
    HRESULT hr = m_scratch.Reserve(bytes);
    if (FAILED(hr))
        return hr;
    m_scratch.ZeroFill(true);
    auto* buffer = reinterpret_cast<wchar_t*>(m_scratch.GetData());
    // From here on sizes are in characters, not bytes: a text of 5 characters gets 2048 bytes, so
    // chars is 1024 and at most 1023 are written. The append below takes the smaller of the needed
    // and the available length, here 5.
    const size_t chars = bytes / sizeof(wchar_t);
    va_list format_args;
    va_copy(format_args, args);
    _vsnwprintf(buffer, chars - 1, format, format_args);
    va_end(format_args);
    m_wsLine.append(buffer, std::min(static_cast<size_t>(needed), chars - 1));
    return S_OK;
}

void CZUVODSBCLogMessage::AppendText(const wchar_t* text)
{
    if (text)
        m_wsLine += text;
}

HRESULT CZUVODSBCLogMessage::AppendError(HRESULT code, const char* format, ...)
{
    // The code and its description go into the line before the caller's text. If the scratch
    // buffer cannot be had, neither is appended.
    HRESULT hr = SetErrorCode(code);
    if (FAILED(hr) || !format)
        return hr;
    va_list args;
    va_start(args, format);
    hr = AppendFormatV(format, args);
    va_end(args);
    return hr;
}

HRESULT CZUVODSBCLogMessage::SetErrorCode(HRESULT code)
{
    // Cleared before anything can fail, so GetErrorText does not return the description of an
    // earlier code.
    m_wsErrorText.clear();
    HRESULT hr = m_scratch.Reserve(kErrorScratchBytes);
    if (FAILED(hr))
        return hr;
    m_scratch.ZeroFill(true);
    auto* buffer = reinterpret_cast<wchar_t*>(m_scratch.GetData());
    // E_FAIL, for example, gives "Error: 0x80004005 - ".
    _snwprintf(buffer, kErrorCodeMaxChars, L"Error: 0x%08x - ", static_cast<unsigned>(code));
    buffer[kErrorCodeMaxChars] = L'\0';
    m_wsLine += buffer;

    wchar_t description[kErrorTextChars] = {};
    const DWORD length = AMGetErrorTextW(code, description, kErrorTextChars);
    description[kErrorTextChars - 1] = L'\0';
    if (length == 0) {
        m_wsLine += L"Unknown. ";
        m_wsErrorText = L"Unknown. ";
        return S_OK;
    }
    // The description ends in a line break; a text of one or two characters carries nothing.
    const size_t chars = wcslen(description);
    // Cutting two characters removes the carriage return and line feed, so the log line stays a
    // single line: 20 characters leave 18. With one or two characters nothing is added and
    // GetErrorText returns null.
    if (chars > 2) {
        m_wsErrorText.assign(description, chars - 2);
        m_wsLine += m_wsErrorText;
        m_wsLine += L". ";
    }
    return S_OK;
}

CZUVODSBCLogger::~CZUVODSBCLogger()
{
    // The references move to a local list declared outside the locked block, so the sinks are
    // released after the lock has been let go.
    SinkList sinks;
    {
        CAutoLock lock(m_lock);
        sinks.swap(m_vSinks);
    }
}

// Returns a copy in which each entry holds its own reference. A sink removed by another thread
// during a dispatch therefore stays alive until that dispatch ends, and may still receive that
// line.
CZUVODSBCLogger::SinkList CZUVODSBCLogger::Sinks()
{
    CAutoLock lock(m_lock);
    return m_vSinks;
}

void CZUVODSBCLogger::WriteToSinks(const wchar_t* line)
{
    if (!line)
        return;
    // The loop runs over the snapshot, which lives until the loop ends, so sinks may add or remove
    // registrations meanwhile without disturbing the iteration.
    for (const auto& sink : Sinks()) {
        if (sink)
            sink->WriteLine(line);
    }
}

void CZUVODSBCLogger::Log(int kind, int level, DWORD reserved, const wchar_t* line, const void* object)
{
    if (!line || !PassesLevelFilter(kind, level))
        return;
    WriteToSinks(line);
}

void CZUVODSBCLogger::LogError(HRESULT code, DWORD reserved1, const wchar_t* errorText, const wchar_t* line,
                               DWORD reserved2, const void* object)
{
    for (const auto& sink : Sinks()) {
        // Both reserved values reach the sink as 0, whatever the caller passed.
        if (sink)
            sink->WriteErrorLine(code, 0, errorText, line, 0);
    }
}

HRESULT CZUVODSBCLogger::AddSink(IZUVODSBCLogSink* sink)
{
    if (!sink)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // Duplicates are not filtered: a sink added twice receives each line twice and has to be
    // removed twice.
    m_vSinks.emplace_back(sink);
    return S_OK;
}

HRESULT CZUVODSBCLogger::RemoveSink(IZUVODSBCLogSink* sink)
{
    if (!sink)
        return E_POINTER;
    Microsoft::WRL::ComPtr<IZUVODSBCLogSink> removed;
    {
        CAutoLock lock(m_lock);
        auto it = std::find_if(m_vSinks.begin(), m_vSinks.end(),
                               [sink](const Microsoft::WRL::ComPtr<IZUVODSBCLogSink>& held) { return held.Get() == sink; });
        if (it == m_vSinks.end())
            return S_FALSE;
        // Moving the pointer out first leaves an empty entry to erase, so erasing it releases
        // nothing while the lock is held.
        removed = std::move(*it);
        m_vSinks.erase(it);
    }
    // The reference goes outside the lock: the sink's destructor may log.
    return S_OK;
}

CZUVODSBCLogger* GetGlobalLogger()
{
    static CZUVODSBCLogger logger;
    return &logger;
}

std::string ZUVODSBCLogTypeName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free, which also
    // accepts null. A class Foo comes out as "class Foo *"; the word "class" is put in front of
    // structs as well.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status != 0 || !demangled) {
        std::free(demangled);
        return std::string();
    }
    std::string name = std::string("class ") + demangled + " *";
    std::free(demangled);
    return name;
}

void ZUVODSBCLogInfoLine(CZUVODSBCLogger* logger, int level, const void* object, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ZUVODSBCLogInfoLineV(logger, level, object, format, args);
    va_end(args);
}

void ZUVODSBCLogInfoLineV(CZUVODSBCLogger* logger, int level, const void* object, const char* format, va_list args)
{
    CZUVODSBCLogMessage message;
    // The results of the building steps are ignored on purpose of completeness: if the prefix or
    // the text cannot be appended, whatever was built still goes to the logger.
    message.BeginLine();
    message.AppendFormatV(format, args);
    if (logger)
        logger->Log(ZUVO_LOG_KIND_INFO, level, 0, message.GetLine(), object);
}

void ZUVODSBCLogErrorLine(CZUVODSBCLogger* logger, HRESULT code, const char* typeName, const void* object,
                          const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ZUVODSBCLogErrorLineV(logger, code, typeName, object, format, args);
    va_end(args);
}

void ZUVODSBCLogErrorLineV(CZUVODSBCLogger* logger, HRESULT code, const char* typeName, const void* object,
                           const char* format, va_list args)
{
    CZUVODSBCLogMessage message;
    message.BeginLine();
    if (format) {
        message.AppendText(L"MSG[");
        message.AppendFormatV(format, args);
        message.AppendText(L"] ");
    }
    if (typeName)
        message.AppendError(code, "C[%s]", typeName);
    else
        message.AppendError(code, nullptr);
    // Both strings belong to the local message and end with this call, so a sink that wants to
    // keep them has to copy them.
    if (logger)
        logger->LogError(code, 0, message.GetErrorText(), message.GetLine(), 0, object);
}
