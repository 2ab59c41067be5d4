#pragma once
// The base of the tests' sinks for the engine objects' log lines: an object the test owns outright
// (static or local), whose IUnknown counts nothing, and whose error lines arrive as plain lines.
#include <windows.h>

#include "dshow/ZUVODSBCLog.h"

class TestLogSink : public IZUVODSBCLogSink {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP WriteErrorLine(HRESULT, DWORD, const wchar_t*, const wchar_t* line, DWORD) override
    {
        return WriteLine(line);
    }
};
