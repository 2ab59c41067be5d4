#pragma once
// What registering filters with the DirectShow filter mapper takes, shared by a filter's own
// IAMovieSetup and a filter module's registration of its table.
#include <windows.h>
#include <strmif.h>

// COM for the filter mapper, for the length of a scope: undone on the way out when the scope
// initialised it; a thread already in the multithreaded apartment uses the mapper as it is.
class CFilterMapperApartment {
public:
    CFilterMapperApartment() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~CFilterMapperApartment()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    CFilterMapperApartment(const CFilterMapperApartment&) = delete;
    CFilterMapperApartment& operator=(const CFilterMapperApartment&) = delete;

    // S_OK when the mapper can be used on this thread, else why not.
    HRESULT Result() const { return m_hr == RPC_E_CHANGED_MODE ? S_OK : m_hr; }

private:
    HRESULT m_hr;
};

// Writes a filter to the DirectShow filter category through the mapper, as a version-1 record
// of its merit and pins; the mapper's code is returned.
HRESULT RegisterFilterWithMapper(IFilterMapper2* mapper, const CLSID& clsid, const wchar_t* name, DWORD merit,
                                 UINT pinCount, const REGFILTERPINS* pins);
