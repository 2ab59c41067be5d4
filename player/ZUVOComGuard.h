#pragma once
// No C++ exception leaves a COM method of the player or the media detector: each body runs in a
// function-try-block whose handler turns the exception into the method's result,
//
//     STDMETHODIMP CSomething::Method(...) try { ... } ZUVO_COM_CATCH
//
// std::bad_alloc becomes E_OUTOFMEMORY, anything else E_UNEXPECTED.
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

#define ZUVO_COM_CATCH \
    catch (...)        \
    {                  \
        return ZUVOCurrentExceptionResult(); \
    }
