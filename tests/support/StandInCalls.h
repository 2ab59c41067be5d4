#pragma once
// The test's side of the stand-ins' call recorder: the calls a stand-in module recorded, read
// through its exports StandInGetCallLog and StandInClearCallLog. The reader loads the module
// file itself (by its full path, so it is the same module the component loader loads from the
// stand-ins' folder) and keeps it loaded while it lives, so that the log outlives the filters,
// the graph and the loader letting the module go.
//
//     StandInCalls processor(L"ZUVOVideoResizer.ax");
//     processor.Clear();
//     ... build, run and tear down the graph ...
//     EXPECT_THAT(processor.Texts("IVideoProcessorControl"), ElementsAre("SetOutputSize(320, 240)"));
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "SiblingModules.h"
#include "base/ScopedHandle.h"

struct StandInCall {
    long instance = 0;  // the module's filter that was called, numbered from 1 since Clear
    std::string interfaceName;
    int slot = 0;
    std::string operation;
    std::vector<std::string> arguments;

    // "Operation(argument, argument)"
    std::string Text() const
    {
        std::string text = operation + "(";
        for (size_t i = 0; i < arguments.size(); ++i)
            text += (i ? ", " : "") + arguments[i];
        return text + ")";
    }
};

class StandInCalls {
public:
    // The module file in the given folder (by default the stand-ins' folder of the test).
    explicit StandInCalls(const std::wstring& moduleFile, const std::wstring& folder = SiblingFolder())
        : m_module(LoadLibraryW((folder + L"\\" + moduleFile).c_str()))
    {
        if (m_module) {
            m_get = reinterpret_cast<GetLog>(GetProcAddress(m_module.Get(), "StandInGetCallLog"));
            m_clear = reinterpret_cast<ClearLog>(GetProcAddress(m_module.Get(), "StandInClearCallLog"));
        }
    }

    bool Loaded() const { return m_get && m_clear; }
    HMODULE Module() const { return m_module.Get(); }

    void Clear() const
    {
        if (m_clear)
            m_clear();
    }

    // Every recorded call, in the order of recording.
    std::vector<StandInCall> Calls() const
    {
        if (!m_get)
            return {};
        std::string text(static_cast<size_t>(m_get(nullptr, 0)), '\0');
        text.resize(static_cast<size_t>(m_get(&text[0], static_cast<long>(text.size()))) - 1);
        return Parse(text);
    }

    // The calls a module file recorded into the shared log file of a child process
    // (ZUVO_STANDIN_CALL_LOG), in the order of recording.
    static std::vector<StandInCall> FromFile(const std::wstring& logFile, const std::string& moduleFile)
    {
        std::string text;
        HANDLE file = CreateFileW(logFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD read = 0;
            while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
                text.append(buffer, read);
            CloseHandle(file);
        }
        std::string kept;
        std::istringstream lines(text);
        const std::string prefix = moduleFile + "\t";
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                kept += line.substr(prefix.size()) + "\n";
        return Parse(kept);
    }

    static std::vector<StandInCall> Parse(const std::string& text)
    {
        std::vector<StandInCall> calls;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
                fields.push_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            fields.push_back(line.substr(start));
            if (fields.size() < 4)
                continue;
            StandInCall call;
            call.instance = std::stol(fields[0]);
            call.interfaceName = fields[1];
            call.slot = std::stoi(fields[2]);
            call.operation = fields[3];
            call.arguments.assign(fields.begin() + 4, fields.end());
            calls.push_back(call);
        }
        return calls;
    }

    // The calls of one interface (all calls for null).
    std::vector<StandInCall> Calls(const char* interfaceName) const
    {
        std::vector<StandInCall> kept;
        for (const StandInCall& call : Calls())
            if (!interfaceName || call.interfaceName == interfaceName)
                kept.push_back(call);
        return kept;
    }

    // Their texts, for comparing with a list of expected calls.
    std::vector<std::string> Texts(const char* interfaceName = nullptr) const
    {
        std::vector<std::string> texts;
        for (const StandInCall& call : Calls(interfaceName))
            texts.push_back(call.Text());
        return texts;
    }

private:
    using GetLog = long(WINAPI*)(char*, long);
    using ClearLog = void(WINAPI*)();

    CScopedModule m_module;
    GetLog m_get = nullptr;
    ClearLog m_clear = nullptr;
};
