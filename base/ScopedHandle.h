#pragma once
// One owner for every kind of Win32 handle: a move-only holder whose traits name the handle
// type, its empty value and how it is closed. Every return path closes what it holds.
//
//     CScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
//     CScopedRegKey key;
//     RegOpenKeyExW(root, name, 0, KEY_READ, key.Put());
//     CScopedBstr text(SysAllocString(L"..."));
//     HMODULE handedOn = module.Detach();   // ownership passes to the caller
#include <windows.h>
#include <oleauto.h>

#include <utility>

template <typename Traits>
class CScopedHandleT {
public:
    using Type = typename Traits::Type;

    CScopedHandleT() noexcept = default;
    explicit CScopedHandleT(Type value) noexcept : m_value(value) {}
    ~CScopedHandleT() { Reset(); }

    CScopedHandleT(CScopedHandleT&& other) noexcept : m_value(other.Detach()) {}
    CScopedHandleT& operator=(CScopedHandleT&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }
    CScopedHandleT(const CScopedHandleT&) = delete;
    CScopedHandleT& operator=(const CScopedHandleT&) = delete;

    Type Get() const noexcept { return m_value; }
    bool IsValid() const noexcept { return Traits::IsValid(m_value); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Closes what is held and takes `value` (the empty value by default).
    void Reset(Type value = Traits::Empty()) noexcept
    {
        Type old = std::exchange(m_value, value);
        if (Traits::IsValid(old))
            Traits::Close(old);
    }

    // Gives up ownership without closing: for protocols that hand the handle to the caller.
    Type Detach() noexcept { return std::exchange(m_value, Traits::Empty()); }

    // For out-parameters of the API: closes what is held and returns the slot to fill.
    Type* Put() noexcept
    {
        Reset();
        return &m_value;
    }

private:
    Type m_value = Traits::Empty();
};

// Kernel objects: events, threads, files. Both null and INVALID_HANDLE_VALUE mean none.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

struct RegKeyTraits {
    using Type = HKEY;
    static Type Empty() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::RegCloseKey(h); }
};

// A module loaded by this code (LoadLibrary and its relatives).
struct LoadedModuleTraits {
    using Type = HMODULE;
    static Type Empty() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::FreeLibrary(h); }
};

struct BstrTraits {
    using Type = BSTR;
    static Type Empty() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::SysFreeString(h); }
};

using CScopedHandle = CScopedHandleT<KernelHandleTraits>;
using CScopedRegKey = CScopedHandleT<RegKeyTraits>;
using CScopedModule = CScopedHandleT<LoadedModuleTraits>;
using CScopedBstr = CScopedHandleT<BstrTraits>;
