// IAMovieSetup of the base filter: a filter without setup record, the module-information filter
// among them, registers nothing; a filter with one is written to the DirectShow filter category
// and removed from it again.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <dshow.h>

#include <string>

#include "ComScope.h"
#include "baseclasses/Filter.h"
#include "com/MCFilterModuleRegistry.h"
#include "com/ZUVOMCLInfo.h"

using Microsoft::WRL::ComPtr;

namespace {

// {6A0E58D2-93C4-4B1F-8E07-2D1F5B3C9A41}
const CLSID kPlainClsid = {0x6a0e58d2, 0x93c4, 0x4b1f, {0x8e, 0x07, 0x2d, 0x1f, 0x5b, 0x3c, 0x9a, 0x41}};
// {6A0E58D2-93C4-4B1F-8E07-2D1F5B3C9A42}
const CLSID kSetupClsid = {0x6a0e58d2, 0x93c4, 0x4b1f, {0x8e, 0x07, 0x2d, 0x1f, 0x5b, 0x3c, 0x9a, 0x42}};

// A filter without pins; with a setup record when one is given.
class SetupFilter : public CBaseFilter {
public:
    // Keeps the pointer to the record, not a copy, so the record must outlive the filter.
    SetupFilter(const CLSID& clsid, const AMOVIESETUP_FILTER* setup)
        : CBaseFilter(L"SetupFilter", nullptr, clsid), m_pSetup(setup)
    {
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    const AMOVIESETUP_FILTER* GetSetupData() override { return m_pSetup; }

private:
    const AMOVIESETUP_FILTER* m_pSetup;
};

// Whether the filter category of the registry holds an instance of the CLSID.
bool Registered(const CLSID& clsid)
{
    // A GUID in braces takes 38 characters and its terminator one more, so 40 is enough.
    wchar_t category[40] = {};
    wchar_t filter[40] = {};
    StringFromGUID2(CLSID_LegacyAmFilterCategory, category, 40);
    StringFromGUID2(clsid, filter, 40);
    const std::wstring key = std::wstring(L"CLSID\\") + category + L"\\Instance\\" + filter;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// The filter's IAMovieSetup, asked of its IBaseFilter.
ComPtr<IAMovieSetup> SetupOf(IUnknown* object)
{
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(S_OK, object->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf())));
    ComPtr<IAMovieSetup> setup;
    // A failed first query leaves filter null, so the second is skipped and a null setup goes back
    // to the callers, which assert on it.
    if (filter) {
        EXPECT_EQ(S_OK, filter->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(setup.GetAddressOf())));
    }
    return setup;
}

TEST(MovieSetup, WithoutSetupRecordNothingIsRegistered)
{
    ComScope com;
    HRESULT hr = S_OK;
    CUnknown* info = CZUVOMCLInfo::Create(nullptr, &hr);
    ASSERT_NE(nullptr, info);
    info->NonDelegatingAddRef();
    ComPtr<IUnknown> infoFilter;
    // Attach takes over the reference added just above without adding another, so infoFilter's
    // release balances it.
    infoFilter.Attach(info->GetInnerUnknown());
    // This constructor adds the reference itself, so the new filter needs no AddRef first. The
    // cast picks one of the filter's several IUnknown bases; without it the conversion would be
    // ambiguous.
    ComPtr<IUnknown> plain(static_cast<IBaseFilter*>(new SetupFilter(kPlainClsid, nullptr)));

    struct Case {
        const char* what;
        IUnknown* object;
        CLSID clsid;
    };
    const Case cases[] = {
        {"module-information filter", infoFilter.Get(), CLSID_CZUVOMCLInfo},
        {"kit filter", plain.Get(), kPlainClsid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IAMovieSetup> setup = SetupOf(c.object);
        ASSERT_TRUE(setup);
        ComPtr<IUnknown> identity;
        ComPtr<IUnknown> expected;
        // Interface pointers of one object may differ; COM promises a stable address just for
        // IUnknown, so both sides are queried for it before they are compared.
        ASSERT_EQ(S_OK, setup.As(&identity));
        ASSERT_EQ(S_OK, c.object->QueryInterface(IID_PPV_ARGS(&expected)));
        EXPECT_EQ(expected.Get(), identity.Get()) << "the same object";
        // S_FALSE is a success code, so a SUCCEEDED check could not tell doing nothing from a real
        // registration, which answers S_OK in the next test.
        EXPECT_EQ(S_FALSE, setup->Register());
        EXPECT_FALSE(Registered(c.clsid));
        EXPECT_EQ(S_FALSE, setup->Unregister());
    }
}

TEST(MovieSetup, TheSetupRecordGoesToTheFilterCategoryAndAway)
{
    ComScope com;
    const REGPINTYPES types[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
    REGFILTERPINS pins[] = {{nullptr, FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, types}};
    pins[0].strName = const_cast<LPWSTR>(L"In");
    // The record points to pins, and pins to types; all three are declared before the filter and
    // so outlive it. MERIT_DO_NOT_USE keeps the filter out of automatic graph building while it is
    // registered.
    const AMOVIESETUP_FILTER record = {&kSetupClsid, L"Setup test filter", MERIT_DO_NOT_USE, 1, pins};
    ComPtr<IUnknown> filter(static_cast<IBaseFilter*>(new SetupFilter(kSetupClsid, &record)));
    ComPtr<IAMovieSetup> setup = SetupOf(filter.Get());
    ASSERT_TRUE(setup);

    ASSERT_EQ(S_OK, setup->Register());
    // An expectation, not an assertion: if the key is not found, the test still goes on to
    // Unregister, which an early return would skip.
    EXPECT_TRUE(Registered(kSetupClsid));
    EXPECT_EQ(S_OK, setup->Unregister());
    EXPECT_FALSE(Registered(kSetupClsid));
}

}  // namespace
