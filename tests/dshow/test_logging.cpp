// Log lines as the engine objects build them: the prefix, informational and error lines, the
// growth of the formatting buffer, and how loggers hand lines to their sinks. The first test of
// this executable must stay first: it checks the first line of the process.
#include <gtest/gtest.h>

#include <windows.h>
#include <vfwmsgs.h>

#include <cwchar>
#include <regex>
#include <string>
#include <vector>

#include "dshow/ZUVODSBCBaseObject.h"
#include "dshow/ZUVODSBCLog.h"

// Returns the number of characters written, or 0 if there is no text for the code.
// DescriptionPart() depends on that zero.
extern "C" DWORD WINAPI AMGetErrorTextW(HRESULT code, LPWSTR buffer, DWORD maxLength);

// An engine class of the tests (outside any namespace, so its tag reads "class LogTestEngine *").
class LogTestEngine : public CZUVODSBaseObject {
public:
    // The final false creates no graph, so these objects can be used without COM on the thread.
    explicit LogTestEngine(CZUVODSBaseObject* parent) : CZUVODSBaseObject(L"LogTestEngine", parent, nullptr, false) {}
    void Info(int value) { LogInfo("LogTestEngine::Info() value[%d].", value); }
    // The tag is derived from the template argument, so it names this class whatever object the
    // call is made on.
    void Error(HRESULT code) { LogError(code, ZUVODSBCLogTypeName<LogTestEngine>(), "LogTestEngine::Error() failed"); }
};

namespace {

// Keeps copies of what a logger hands over. Its reference count is only counted and never deletes
// the object, so the tests can place sinks on the stack.
class RecordingLogSink : public IZUVODSBCLogSink {
public:
    struct ErrorLine {
        HRESULT code;
        std::wstring errorText;
        // Tells a null error text from an empty one, since both are stored as an empty string.
        bool hasErrorText;
        std::wstring line;
    };

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown))
            return E_NOINTERFACE;
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_ref)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_ref)); }
    STDMETHODIMP WriteLine(const wchar_t* line) override
    {
        // The text is copied, so the record does not depend on the caller's buffer after the call.
        lines.push_back(line);
        return S_OK;
    }
    STDMETHODIMP WriteErrorLine(HRESULT code, DWORD reserved1, const wchar_t* errorText, const wchar_t* line,
                                DWORD reserved2) override
    {
        EXPECT_EQ(0u, reserved1);
        EXPECT_EQ(0u, reserved2);
        errors.push_back({code, errorText ? errorText : L"", errorText != nullptr, line ? line : L""});
        return S_OK;
    }
    LONG References() const { return m_ref; }

    std::vector<std::wstring> lines;
    std::vector<ErrorLine> errors;

private:
    // The initial 1 stands for the test itself. A sink registered with one logger therefore shows
    // 2, and 1 again after it is removed.
    volatile LONG m_ref = 1;
};

std::wstring ModuleFileName()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path);
    // If there is no backslash, find_last_of() gives npos, and adding 1 wraps to 0, which keeps
    // the whole string.
    return full.substr(full.find_last_of(L'\\') + 1);
}

std::wstring Prefix(int milliseconds)
{
    wchar_t text[512] = {};
    // The thread id is hexadecimal and the time is padded to eight places, so 0 becomes seven
    // spaces and a zero. In standard wide formats %ls is a wide string, whereas the meaning of a
    // bare %s depends on the runtime.
    std::swprintf(text, 512, L"%ls(tid %x) %8d : ", ModuleFileName().c_str(),
                  static_cast<unsigned>(GetCurrentThreadId()), milliseconds);
    return text;
}

// The prefix of a line, whatever its time, and the milliseconds it shows.
bool SplitPrefix(const std::wstring& line, int* milliseconds, std::wstring* rest)
{
    // The part before the time is fixed for a given process and thread, so it can be rebuilt and
    // compared exactly. A line must therefore be checked on the thread that wrote it.
    const std::wstring head = ModuleFileName() + L"(tid " + [] {
        wchar_t tid[16] = {};
        std::swprintf(tid, 16, L"%x", static_cast<unsigned>(GetCurrentThreadId()));
        return std::wstring(tid);
    }() + L") ";
    // The 11 characters are the eight of the time and the three of " : ". Checking the length
    // first keeps the substr() calls within the string. On failure the outputs stay untouched.
    if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + 11)
        return false;
    const std::wstring time = line.substr(head.size(), 8);
    // A time of nine digits, from 100000000 ms or about 28 hours, would widen the field and be
    // rejected here.
    if (line.compare(head.size() + 8, 3, L" : ") != 0)
        return false;
    // Leading spaces and digits only, so a negative time does not match and stoi() gets a number
    // it can read.
    if (!std::regex_match(time, std::wregex(L" *[0-9]+")))
        return false;
    *milliseconds = std::stoi(time);
    *rest = line.substr(head.size() + 11);
    return true;
}

// What an error line shows for a code: its description without the last two characters and ". ".
std::wstring DescriptionPart(HRESULT code, std::wstring* errorText)
{
    wchar_t text[160] = {};
    // Codes without a description share one fixed text, which here includes its ". " in both
    // results.
    if (AMGetErrorTextW(code, text, 160) == 0) {
        *errorText = L"Unknown. ";
        return L"Unknown. ";
    }
    std::wstring description(text);
    // With two characters or fewer nothing is left after trimming. Both results are then empty,
    // without the ". ".
    if (description.size() <= 2) {
        errorText->clear();
        return std::wstring();
    }
    *errorText = description.substr(0, description.size() - 2);
    // For example, "Failed" followed by a line break of two characters gives the error text
    // "Failed" and the line part "Failed. ".
    return *errorText + L". ";
}

std::wstring CodePart(HRESULT code)
{
    wchar_t text[64] = {};
    // The cast shows the negative HRESULT as plain hexadecimal: E_FAIL gives "Error: 0x80004005 -
    // ".
    std::swprintf(text, 64, L"Error: 0x%08x - ", static_cast<unsigned>(code));
    return text;
}

}  // namespace

TEST(LogLines, TheFirstLineOfTheProcessShowsZeroMilliseconds)
{
    CZUVODSBCLogMessage message;
    ASSERT_EQ(S_OK, message.BeginLine());
    // The time is known in advance only for this line, so the whole prefix can be compared
    // exactly. Later tests take it apart with SplitPrefix().
    EXPECT_EQ(Prefix(0), message.GetLine());
}

TEST(LogLines, LaterLinesShowTheMillisecondsSinceTheFirstRightAligned)
{
    // Relies on an earlier test having written the first line. Run alone, this test would produce
    // that line itself and see 0.
    Sleep(60);
    CZUVODSBCLogMessage message;
    ASSERT_EQ(S_OK, message.BeginLine());
    int milliseconds = -1;
    std::wstring rest;
    ASSERT_TRUE(SplitPrefix(message.GetLine(), &milliseconds, &rest)) << message.GetLine();
    // The bound is 10 ms below the sleep, which leaves room for a coarse system timer.
    EXPECT_GE(milliseconds, 50);
    EXPECT_LT(milliseconds, 60000);
    EXPECT_TRUE(rest.empty());
}

TEST(LogLines, InformationalLinesCarryThePrefixAndTheText)
{
    CZUVODSBCLogger logger;
    RecordingLogSink sink;
    ASSERT_EQ(S_OK, logger.AddSink(&sink));
    // %f prints six decimals, so 1.5 appears as 1.500000 in the expected text.
    ZUVODSBCLogInfoLine(&logger, 1, nullptr, "CZUVOEasyPlayer::GetPlaySpeed() Current play back speed is[%f].", 1.5);
    ASSERT_EQ(1u, sink.lines.size());
    int milliseconds = 0;
    std::wstring rest;
    ASSERT_TRUE(SplitPrefix(sink.lines[0], &milliseconds, &rest)) << sink.lines[0];
    EXPECT_EQ(L"CZUVOEasyPlayer::GetPlaySpeed() Current play back speed is[1.500000].", rest);
    EXPECT_TRUE(sink.errors.empty());
}

TEST(LogLines, ErrorLinesCarryTextCodeDescriptionAndClassTag)
{
    struct Case {
        const char* text;
        const char* typeName;
        HRESULT code;
        std::wstring tail;  // what follows the description
    };
    // The four rows cover each combination of message text and class tag being present or null. A
    // null text drops the MSG[...] part and a null tag drops the C[...] part.
    const Case cases[] = {
        {"CZUVODSBCBaseAudioRenderer::Connect() failed %d", "class CZUVODSBCBaseAudioRenderer *", VFW_E_NOT_CONNECTED,
         L"C[class CZUVODSBCBaseAudioRenderer *]"},
        {nullptr, "class CZUVOEasyPlayer *", E_FAIL, L"C[class CZUVOEasyPlayer *]"},
        {"no class tag", nullptr, E_POINTER, L""},
        {nullptr, nullptr, static_cast<HRESULT>(0x80041234), L""},
    };
    for (const Case& c : cases) {
        CZUVODSBCLogger logger;
        RecordingLogSink sink;
        logger.AddSink(&sink);
        // The 7 is passed in each case but matters only to the row with %d. The others have no
        // placeholder or no format at all.
        ZUVODSBCLogErrorLine(&logger, c.code, c.typeName, nullptr, c.text, 7);
        ASSERT_EQ(1u, sink.errors.size());
        EXPECT_TRUE(sink.lines.empty());
        const RecordingLogSink::ErrorLine& line = sink.errors[0];
        int milliseconds = 0;
        std::wstring rest;
        ASSERT_TRUE(SplitPrefix(line.line, &milliseconds, &rest)) << line.line;
        std::wstring errorText;
        std::wstring expected;
        if (c.text) {
            std::string text = c.text;
            const size_t placeholder = text.find("%d");
            // Does by hand what the formatter should do, so the first row expects
            // "MSG[CZUVODSBCBaseAudioRenderer::Connect() failed 7] ".
            if (placeholder != std::string::npos)
                text.replace(placeholder, 2, "7");
            // Widening character by character is enough because the texts are plain ASCII.
            expected = L"MSG[" + std::wstring(text.begin(), text.end()) + L"] ";
        }
        // DescriptionPart() also fills errorText, which the checks on the separate error text
        // below depend on.
        expected += CodePart(c.code) + DescriptionPart(c.code, &errorText) + c.tail;
        EXPECT_EQ(expected, rest);
        EXPECT_EQ(c.code, line.code);
        EXPECT_EQ(errorText, line.errorText);
        // An empty description must reach the sink as a null pointer, not as an empty string.
        EXPECT_EQ(!errorText.empty(), line.hasErrorText);
    }
}

TEST(LogLines, TheMessageKeepsTheDescriptionOfTheLastCode)
{
    CZUVODSBCLogMessage message;
    EXPECT_EQ(nullptr, message.GetErrorText());
    ASSERT_EQ(S_OK, message.SetErrorCode(E_FAIL));
    std::wstring expectedText;
    const std::wstring part = DescriptionPart(E_FAIL, &expectedText);
    ASSERT_NE(nullptr, message.GetErrorText());
    EXPECT_EQ(expectedText, message.GetErrorText());
    // BeginLine() was not called, so the line has no prefix and consists of the code part alone.
    EXPECT_EQ(CodePart(E_FAIL) + part, message.GetLine());
}

TEST(LogLines, FormatsFollowTheWindowsConventionsAndLongTextsAreAppendedWhole)
{
    CZUVODSBCLogMessage message;
    // %s takes a string of the format's own width and %S one of the other width. Here the format
    // is narrow, so %S reads a wide string; in the wide format below the roles are swapped.
    message.AppendFormat("[%s|%S|%x|%08x]", "narrow", L"wide", 255u, 0xABCu);
    message.AppendFormatW(L"[%s|%S|%d]", L"wide", "narrow", -3);
    EXPECT_EQ(std::wstring(L"[narrow|wide|ff|00000abc][wide|narrow|-3]"), message.GetLine());

    // With its terminator, 2047 characters fill 2048 places exactly and 2048 need one more. The
    // larger lengths require much more room.
    for (size_t length : {2047u, 2048u, 5000u, 100000u}) {
        const std::string narrow(length, 'n');
        const std::wstring wide(length, L'w');
        CZUVODSBCLogMessage longMessage;
        longMessage.AppendFormat("%s", narrow.c_str());
        // Appending to the same message also checks that the narrow text already there survives
        // when the wide one is added.
        longMessage.AppendFormatW(L"%s", wide.c_str());
        EXPECT_EQ(std::wstring(length, L'n') + wide, longMessage.GetLine()) << length;
    }
}

TEST(LogLines, TextsBeyondTheLargestBufferAreCutToIt)
{
    // This is 4194304 - 2048 = 4192256.
    const size_t largest = 4u * 1024u * 1024u - 2048u;
    const std::string narrow(largest + 1000, 'n');
    const std::wstring wide(largest, L'w');
    CZUVODSBCLogMessage message;
    message.AppendFormat("%s", narrow.c_str());
    // One place goes to the terminator, leaving 4192255 of the 4193256 characters passed in.
    EXPECT_EQ(largest - 1, std::wcslen(message.GetLine()));
    CZUVODSBCLogMessage wideMessage;
    wideMessage.AppendFormatW(L"%s", wide.c_str());
    // The limit counts bytes, and a wide character takes two: 4192256 / 2 - 1 = 2096127 characters
    // remain.
    EXPECT_EQ(largest / 2 - 1, std::wcslen(wideMessage.GetLine()));
}

TEST(LogLines, EmptyTextsAndNullFormatsLeaveTheLineAsItWas)
{
    CZUVODSBCLogMessage message;
    message.AppendText(L"kept");
    message.AppendFormat("%s", "");
    message.AppendFormat(nullptr);
    message.AppendFormatW(L"%s", L"");
    message.AppendFormatW(nullptr);
    message.AppendText(nullptr);
    EXPECT_EQ(std::wstring(L"kept"), message.GetLine());
    // An error without a format adds only the code part.
    message.AppendError(E_FAIL, nullptr);
    std::wstring errorText;
    // Without a format there is no MSG[...] part, not even an empty one.
    EXPECT_EQ(L"kept" + CodePart(E_FAIL) + DescriptionPart(E_FAIL, &errorText), message.GetLine());
}

TEST(Loggers, HandLinesToEverySinkInOrderAndDropThemWithoutSinks)
{
    // Having no sink is a normal state: both calls must simply return.
    CZUVODSBCLogger silent;
    silent.Log(2, 1, 0, L"dropped", nullptr);
    silent.LogError(E_FAIL, 0, L"text", L"dropped", 0, nullptr);

    // The sinks are declared outside the block because the logger releases them in its destructor
    // and their counts are read after that.
    RecordingLogSink first;
    RecordingLogSink second;
    std::vector<std::wstring> order;
    {
        CZUVODSBCLogger logger;
        EXPECT_EQ(E_POINTER, logger.AddSink(nullptr));
        ASSERT_EQ(S_OK, logger.AddSink(&first));
        ASSERT_EQ(S_OK, logger.AddSink(&second));
        EXPECT_EQ(2, first.References());
        logger.Log(2, 1, 0, L"one", nullptr);
        logger.Log(7, -5, 0, L"two", nullptr);  // every kind and level passes
        logger.Log(2, 1, 0, nullptr, nullptr);  // no line, nothing to hand on
        // Error lines go to WriteErrorLine() alone, so "three" must not show up in lines. The null
        // error text is passed on as null.
        logger.LogError(E_POINTER, 0, nullptr, L"three", 0, nullptr);
        EXPECT_EQ(S_OK, logger.RemoveSink(&second));
        // Removing a sink that is no longer registered is harmless and reported with S_FALSE. The
        // count of 1 below shows that it was released just once.
        EXPECT_EQ(S_FALSE, logger.RemoveSink(&second));
        EXPECT_EQ(1, second.References());
        logger.Log(2, 1, 0, L"four", nullptr);
    }
    // The logger released its references when it went.
    EXPECT_EQ(1, first.References());
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two", L"four"}), first.lines);
    // "four" is missing because the second sink had been removed before that line was logged.
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two"}), second.lines);
    ASSERT_EQ(1u, first.errors.size());
    EXPECT_EQ(E_POINTER, first.errors[0].code);
    EXPECT_FALSE(first.errors[0].hasErrorText);
    EXPECT_EQ(L"three", first.errors[0].line);
}

TEST(Loggers, EngineObjectsLogThroughTheLoggerOfTheirRoot)
{
    CZUVODSBaseObject root(L"root", nullptr, nullptr, false);
    LogTestEngine child(&root);
    LogTestEngine grandchild(&child);
    EXPECT_EQ(GetGlobalLogger(), root.GetLogger());
    // The lookup passes through two levels of parents and ends at the global logger that the root
    // uses.
    EXPECT_EQ(GetGlobalLogger(), grandchild.GetLogger());
    EXPECT_EQ(1, grandchild.GetLogLevel());

    RecordingLogSink sink;
    ASSERT_EQ(S_OK, GetGlobalLogger()->AddSink(&sink));
    grandchild.Info(42);
    grandchild.Error(E_FAIL);
    // The global logger outlives this local sink, so the sink has to be taken out before the test
    // returns. Doing it ahead of the assertions matters, as a failing ASSERT would leave the
    // function at once.
    GetGlobalLogger()->RemoveSink(&sink);

    ASSERT_EQ(1u, sink.lines.size());
    int milliseconds = 0;
    std::wstring rest;
    ASSERT_TRUE(SplitPrefix(sink.lines[0], &milliseconds, &rest));
    EXPECT_EQ(L"LogTestEngine::Info() value[42].", rest);
    ASSERT_EQ(1u, sink.errors.size());
    ASSERT_TRUE(SplitPrefix(sink.errors[0].line, &milliseconds, &rest));
    std::wstring errorText;
    // The format had no arguments, so its text appears unchanged, and the tag names the class
    // given to ZUVODSBCLogTypeName.
    EXPECT_EQ(L"MSG[LogTestEngine::Error() failed] " + CodePart(E_FAIL) + DescriptionPart(E_FAIL, &errorText) +
                  L"C[class LogTestEngine *]",
              rest);
}
