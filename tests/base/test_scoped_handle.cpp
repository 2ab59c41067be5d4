// The scoped-handle template: ownership moves and is given up exactly as its operations say,
// with a counting kind of handle; then each real kind closes what it holds.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "base/ScopedHandle.h"

namespace {

// A kind of handle whose closes are recorded: 0 is empty, -1 is a second "none" value.
std::vector<int> g_closed;
struct CountedTraits {
    using Type = int;
    static Type Empty() noexcept { return 0; }
    static bool IsValid(Type h) noexcept { return h != 0 && h != -1; }
    static void Close(Type h) noexcept { g_closed.push_back(h); }
};
using CCounted = CScopedHandleT<CountedTraits>;

static_assert(!std::is_copy_constructible_v<CCounted> && !std::is_copy_assignable_v<CCounted>,
              "one owner per handle");
static_assert(std::is_nothrow_move_constructible_v<CCounted> && std::is_nothrow_move_assignable_v<CCounted>,
              "ownership moves");
static_assert(!std::is_convertible_v<int, CCounted>, "a raw handle is taken on purpose only");
static_assert(!std::is_convertible_v<CCounted, int>, "no silent way back to the raw handle");

class ScopedHandle : public ::testing::Test {
protected:
    void SetUp() override { g_closed.clear(); }
};

}  // namespace

TEST_F(ScopedHandle, ClosesWhatItHoldsOnceOnEveryWayOut)
{
    {
        CCounted empty;
        EXPECT_FALSE(empty);
        CCounted none(-1);
        EXPECT_FALSE(none.IsValid());
        CCounted held(7);
        EXPECT_TRUE(held);
        EXPECT_EQ(7, held.Get());
    }
    EXPECT_EQ(std::vector<int>{7}, g_closed) << "empty values are never closed";

    g_closed.clear();
    CCounted a(1);
    CCounted b(std::move(a));
    EXPECT_FALSE(a) << "the moved-from holder is empty";
    EXPECT_EQ(1, b.Get());
    CCounted c(2);
    c = std::move(b);
    EXPECT_EQ(std::vector<int>{2}, g_closed) << "assignment closes what the target held";
    EXPECT_EQ(1, c.Get());
    c = std::move(c);
    EXPECT_EQ(1, c.Get()) << "self-assignment keeps the handle";
    c.Reset(3);
    c.Reset();
    EXPECT_EQ((std::vector<int>{2, 1, 3}), g_closed);
    EXPECT_FALSE(c);
}

TEST_F(ScopedHandle, DetachHandsOnWithoutClosingAndPutRefillsAfterClosing)
{
    CCounted held(5);
    EXPECT_EQ(5, held.Detach());
    EXPECT_FALSE(held);
    EXPECT_EQ(0, held.Detach()) << "nothing left to hand on";

    held.Reset(6);
    int* slot = held.Put();
    EXPECT_EQ(std::vector<int>{6}, g_closed) << "Put closes the old handle before the API fills the slot";
    EXPECT_EQ(0, *slot);
    *slot = 8;
    EXPECT_EQ(8, held.Get());
    held.Reset();
    EXPECT_EQ((std::vector<int>{6, 8}), g_closed);
}

// Each real kind: the object is closed by the holder, not before.
TEST_F(ScopedHandle, EachKindClosesItsObject)
{
    // Kernel objects: both null and INVALID_HANDLE_VALUE are empty.
    EXPECT_FALSE(CScopedHandle(INVALID_HANDLE_VALUE));
    HANDLE raw = nullptr;
    {
        CScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event);
        raw = event.Get();
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(raw, &flags));
        // A second handle to the same event keeps it apart from a handle value the system reuses.
        CScopedHandle copy;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), raw, GetCurrentProcess(), copy.Put(), 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        EXPECT_TRUE(SetEvent(copy.Get()));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(raw, 0));
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(raw, &flags));

    // Registry keys.
    HKEY rawKey = nullptr;
    {
        CScopedRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, key.Put()));
        rawKey = key.Get();
        DWORD subkeys = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(rawKey, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    DWORD subkeys = 0;
    EXPECT_NE(ERROR_SUCCESS, RegQueryInfoKeyW(rawKey, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr));

    // Loaded modules: a library this process has no other use for goes with its holder.
    const wchar_t kLibrary[] = L"avifil32.dll";
    ASSERT_EQ(nullptr, GetModuleHandleW(kLibrary)) << "the test needs a library nobody else loaded";
    {
        CScopedModule module(LoadLibraryW(kLibrary));
        ASSERT_TRUE(module);
        EXPECT_EQ(module.Get(), GetModuleHandleW(kLibrary));
    }
    EXPECT_EQ(nullptr, GetModuleHandleW(kLibrary));

    // BSTRs: filled by an API through Put, handed on through Detach.
    CScopedBstr text;
    ASSERT_EQ(S_OK, VarBstrFromI4(42, 0, 0, text.Put()));
    EXPECT_STREQ(L"42", text.Get());
    ASSERT_EQ(S_OK, VarBstrFromI4(7, 0, 0, text.Put()));
    EXPECT_STREQ(L"7", text.Get());
    BSTR handedOn = text.Detach();
    EXPECT_FALSE(text);
    EXPECT_EQ(1u, SysStringLen(handedOn));
    SysFreeString(handedOn);
}
