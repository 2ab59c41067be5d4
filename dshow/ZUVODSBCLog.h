#pragma once
// Logging of the engine objects. A line is built in a CZUVODSBCLogMessage: the prefix
// "<module>(tid <hex>) <ms, 8 wide> : ", then the message; an error line adds "MSG[text] ",
// "Error: 0x<code> - <DirectShow description>. " and "C[class X *]". The finished line goes to
// the object's CZUVODSBCLogger, which hands it to every sink registered with it; a logger without
// sinks drops the line.
#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <cstdarg>
#include <string>
#include <typeinfo>
#include <vector>

#include "baseclasses/CritSec.h"
#include "dshow/ZUVODSBCUtils.h"

// Receives the finished lines of a logger.
struct IZUVODSBCLogSink : public IUnknown {
    // One informational line.
    virtual HRESULT STDMETHODCALLTYPE WriteLine(const wchar_t* line) = 0;
    // One error line with its code and the DirectShow description of the code (null when none).
    virtual HRESULT STDMETHODCALLTYPE WriteErrorLine(HRESULT code, DWORD reserved1, const wchar_t* errorText,
                                                     const wchar_t* line, DWORD reserved2) = 0;
};

// The kind of line that the informational pattern hands to CZUVODSBCLogger::Log.
enum : int { ZUVO_LOG_KIND_INFO = 2 };

// A log line under construction; lives on the stack of the thread that builds it.
class CZUVODSBCLogMessage {
public:
    CZUVODSBCLogMessage() = default;
    CZUVODSBCLogMessage(const CZUVODSBCLogMessage&) = delete;
    CZUVODSBCLogMessage& operator=(const CZUVODSBCLogMessage&) = delete;

    // Appends the prefix: module file name, thread id, milliseconds since the first line of the
    // process. The failure code of the scratch buffer leaves the line unchanged.
    HRESULT BeginLine();
    // printf-style text (Microsoft conventions: %s is a narrow string, %S a wide one), converted
    // with the thread's ANSI code page. A null format or an empty text appends nothing.
    HRESULT AppendFormat(const char* format, ...);
    HRESULT AppendFormatV(const char* format, va_list args);
    // The same for wide text (%s is a wide string here), appended unchanged.
    HRESULT AppendFormatW(const wchar_t* format, ...);
    HRESULT AppendFormatWV(const wchar_t* format, va_list args);
    // Fixed text, appended as it is.
    void AppendText(const wchar_t* text);
    // SetErrorCode, then the formatted text when the format is not null.
    HRESULT AppendError(HRESULT code, const char* format, ...);
    // Appends "Error: 0x%08x - " and the DirectShow description of the code ("Unknown. " when
    // there is none) and keeps the description as the error text.
    HRESULT SetErrorCode(HRESULT code);
    // The description of the last code set, or null.
    const wchar_t* GetErrorText() const { return m_wsErrorText.empty() ? nullptr : m_wsErrorText.c_str(); }

    const wchar_t* GetLine() const { return m_wsLine.c_str(); }

private:
    std::wstring m_wsLine;
    CZUVODSBCSimpleBuffer m_scratch;
    std::wstring m_wsErrorText;
};

// Dispatches finished lines to its sinks, each held with a reference. Lines are handed on without
// a lock held, so a sink may log itself.
class CZUVODSBCLogger {
public:
    CZUVODSBCLogger() = default;
    ~CZUVODSBCLogger();
    CZUVODSBCLogger(const CZUVODSBCLogger&) = delete;
    CZUVODSBCLogger& operator=(const CZUVODSBCLogger&) = delete;

    // Hands a non-null line that passes the level filter to every sink's WriteLine.
    void Log(int kind, int level, DWORD reserved, const wchar_t* line, const void* object);
    // Hands an error line to every sink's WriteErrorLine; no level filter applies.
    void LogError(HRESULT code, DWORD reserved1, const wchar_t* errorText, const wchar_t* line, DWORD reserved2,
                  const void* object);
    // Every kind and level passes.
    bool PassesLevelFilter(int kind, int level) const { return true; }

    // Registers a sink (one reference held until it is removed or the logger goes); E_POINTER
    // for null.
    HRESULT AddSink(IZUVODSBCLogSink* sink);
    // Drops one registration of the sink; S_FALSE when it is not registered.
    HRESULT RemoveSink(IZUVODSBCLogSink* sink);

private:
    using SinkList = std::vector<Microsoft::WRL::ComPtr<IZUVODSBCLogSink>>;
    SinkList Sinks();
    void WriteToSinks(const wchar_t* line);

    CCritSec m_lock;
    SinkList m_vSinks;
};

// The process-wide logger, built on first use; the logger of every root engine object.
CZUVODSBCLogger* GetGlobalLogger();

// "class <name> *": the name under which an error line tags the class that reports it; empty
// when the name cannot be had.
std::string ZUVODSBCLogTypeName(const std::type_info& type);
template <class T>
const char* ZUVODSBCLogTypeName()
{
    static const std::string name = ZUVODSBCLogTypeName(typeid(T));
    return name.empty() ? nullptr : name.c_str();
}

// The two line patterns of the engine objects. Informational: prefix and text, handed to
// logger->Log(2, level, 0, line, object). Error: prefix, "MSG[text] " when a format is given,
// the code with its description and "C[typeName]" when a type name is given, handed to
// logger->LogError. A null logger drops the built line.
void ZUVODSBCLogInfoLine(CZUVODSBCLogger* logger, int level, const void* object, const char* format, ...);
void ZUVODSBCLogInfoLineV(CZUVODSBCLogger* logger, int level, const void* object, const char* format, va_list args);
void ZUVODSBCLogErrorLine(CZUVODSBCLogger* logger, HRESULT code, const char* typeName, const void* object,
                          const char* format, ...);
void ZUVODSBCLogErrorLineV(CZUVODSBCLogger* logger, HRESULT code, const char* typeName, const void* object,
                           const char* format, va_list args);
