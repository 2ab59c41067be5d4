#pragma once
// COM on the calling thread for the object's life, in the apartment model asked for (single-
// threaded unless told otherwise). CoUninitialize only balances a CoInitializeEx that succeeded.
#include <windows.h>
#include <objbase.h>

class ComScope {
public:
    explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) : m_hr(CoInitializeEx(nullptr, model)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    bool Ok() const { return SUCCEEDED(m_hr); }

private:
    HRESULT m_hr;
};
