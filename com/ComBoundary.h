#pragma once
// What every COM entry point of the module does at its edge: no C++ exception crosses it, and an
// interface pointer handed in to be refilled is emptied first.
//
//     STDMETHODIMP CThing::DoIt(IFoo** foo)
//     {
//         return GuardCom([&] {
//             ...                      // may throw: std::bad_alloc gives E_OUTOFMEMORY
//             return S_OK;
//         });
//     }
#include <windows.h>

#include <new>

// Runs body and returns its HRESULT. An exception thrown by it stops here: std::bad_alloc gives
// E_OUTOFMEMORY, anything else E_UNEXPECTED.
template <typename Body>
HRESULT GuardCom(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Releases the reference an in/out interface pointer holds and leaves it null.
template <typename Interface>
void ReleaseOut(Interface** out) noexcept
{
    if (out && *out) {
        (*out)->Release();
        *out = nullptr;
    }
}
