#pragma once
// What every COM entry point of the module does at its edge: no C++ exception crosses it, and an
// interface pointer handed in to be refilled is emptied first. A body is guarded either by a
// lambda,
//
//     STDMETHODIMP CThing::DoIt(IFoo** foo)
//     {
//         return GuardCom([&] {
//             ...                      // may throw: std::bad_alloc gives E_OUTOFMEMORY
//             return S_OK;
//         });
//     }
//
// or, for a method whose whole body is the guarded part, by a function-try-block:
//
//     STDMETHODIMP CThing::DoIt(...) try { ... } ZUVO_COM_CATCH
//
// Both turn std::bad_alloc into E_OUTOFMEMORY and anything else into E_UNEXPECTED.
#include <windows.h>

#include <new>

// The result for the exception being handled; called inside a catch block.
inline HRESULT ZUVOCurrentExceptionResult() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

#define ZUVO_COM_CATCH                       \
    catch (...)                              \
    {                                        \
        return ZUVOCurrentExceptionResult(); \
    }

// Runs body and returns its HRESULT. An exception thrown by it stops here.
template <typename Body>
HRESULT GuardCom(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return ZUVOCurrentExceptionResult();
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
