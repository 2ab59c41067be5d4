// The filter-mapper pass of the decoder chooser answers as the mapper does, also when the question
// comes again (as each opened medium asks it) and after registrations have changed the answer:
// decoders of this process for an audio subtype of the test's own are registered, one with a
// higher merit later, and unregistered again; a registration comes in while a query runs, and a
// decoder fails to be created once. The registry watch behind the kept answers is armed again
// only where a key changed: each registry notification asked for is one more wait on the key
// until the key changes, as Windows documents it (Wine keeps one per key handle), which a wrapper
// of the executable's import of RegNotifyChangeKeyValue counts.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/ScopedHandle.h"

#include "RendererTestSupport.h"
#include "dshow/ZUVODSBCDecodersManager.h"

using namespace renderertest;

namespace {

// {6D1C77A0-3E4B-4F5A-9C61-0B7A2E9D4F10}
const GUID kTestSubtype = {0x6d1c77a0, 0x3e4b, 0x4f5a, {0x9c, 0x61, 0x0b, 0x7a, 0x2e, 0x9d, 0x4f, 0x10}};
// {6D1C77A0-3E4B-4F5A-9C61-0B7A2E9D4F11}, {6D1C77A0-3E4B-4F5A-9C61-0B7A2E9D4F12}
const CLSID kLowDecoder = {0x6d1c77a0, 0x3e4b, 0x4f5a, {0x9c, 0x61, 0x0b, 0x7a, 0x2e, 0x9d, 0x4f, 0x11}};
const CLSID kHighDecoder = {0x6d1c77a0, 0x3e4b, 0x4f5a, {0x9c, 0x61, 0x0b, 0x7a, 0x2e, 0x9d, 0x4f, 0x12}};

// Makes kit filters of one CLSID for CoCreateInstance in this process. A first step, when given,
// runs on the first creation only; a failure it answers is that creation's answer.
class KitFactory : public IClassFactory {
public:
    explicit KitFactory(const CLSID& clsid, std::function<HRESULT()> first = nullptr)
        : m_clsid(clsid), m_first(std::move(first))
    {
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (m_first) {
            const HRESULT hr = std::exchange(m_first, nullptr)();
            if (FAILED(hr)) {
                if (ppv)
                    *ppv = nullptr;
                return hr;
            }
        }
        ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(
            L"Mapper test decoder",
            {graphtest::Input({kTestSubtype}), graphtest::Output({graphtest::MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)})},
            m_clsid);
        return filter->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    CLSID m_clsid;
    std::function<HRESULT()> m_first;
};

// A class object registered for the test's life.
class RegisteredClass {
public:
    explicit RegisteredClass(const CLSID& clsid, std::function<HRESULT()> first = nullptr)
        : m_factory(clsid, std::move(first))
    {
        EXPECT_EQ(S_OK, CoRegisterClassObject(clsid, &m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie));
    }
    ~RegisteredClass() { CoRevokeClassObject(m_cookie); }

private:
    KitFactory m_factory;
    DWORD m_cookie = 0;
};

// Registers decoders with the filter mapper; what is still registered goes at the end.
class MapperRegistration {
public:
    MapperRegistration()
    {
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                         reinterpret_cast<void**>(m_mapper.GetAddressOf())));
    }
    ~MapperRegistration()
    {
        for (const CLSID& clsid : std::vector<CLSID>(m_registered))
            Unregister(clsid);
    }
    MapperRegistration(const MapperRegistration&) = delete;
    MapperRegistration& operator=(const MapperRegistration&) = delete;
    // A decoder of the test subtype to PCM with the merit.
    HRESULT Register(const CLSID& clsid, DWORD merit)
    {
        static const REGPINTYPES input = {&MEDIATYPE_Audio, &kTestSubtype};
        static const REGPINTYPES output = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
        REGFILTERPINS pins[2] = {};
        pins[0].nMediaTypes = 1;
        pins[0].lpMediaType = &input;
        pins[1].bOutput = TRUE;
        pins[1].nMediaTypes = 1;
        pins[1].lpMediaType = &output;
        REGFILTER2 filter{};
        filter.dwVersion = 1;
        filter.dwMerit = merit;
        filter.cPins = 2;
        filter.rgPins = pins;
        const HRESULT hr = m_mapper->RegisterFilter(clsid, L"Mapper test decoder", nullptr,
                                                    &CLSID_LegacyAmFilterCategory, nullptr, &filter);
        if (SUCCEEDED(hr))
            m_registered.push_back(clsid);
        return hr;
    }
    HRESULT Unregister(const CLSID& clsid)
    {
        for (auto it = m_registered.begin(); it != m_registered.end();)
            it = IsEqualCLSID(*it, clsid) ? m_registered.erase(it) : it + 1;
        return m_mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, clsid);
    }

private:
    ComPtr<IFilterMapper2> m_mapper;
    std::vector<CLSID> m_registered;
};

// What a chooser of its own (one per opened medium) finds for the test subtype: the decoder's
// CLSID, or GUID_NULL for S_FALSE.
CLSID Answer(TestRoot& root)
{
    HRESULT result = E_FAIL;
    CZUVODSBCDecodersManager chooser(L"Decoders", &root, &result);
    EXPECT_EQ(S_OK, result);
    WAVEFORMATEX wave{};
    wave.wFormatTag = 0x1234;
    wave.nChannels = 1;
    wave.nSamplesPerSec = 8000;
    wave.nBlockAlign = 1;
    CTQMediaType type(graphtest::MakeType(MEDIATYPE_Audio, kTestSubtype, FORMAT_WaveFormatEx, &wave, sizeof(wave)));
    ComPtr<IBaseFilter> decoder;
    const HRESULT hr = chooser.FindDecoderWithMapper(decoder.GetAddressOf(), &type);
    CLSID clsid = GUID_NULL;
    if (hr == S_OK && decoder)
        EXPECT_EQ(S_OK, decoder->GetClassID(&clsid));
    else
        EXPECT_EQ(S_FALSE, hr);
    return clsid;
}

TEST(MapperPass, AnswersAsTheMapperDoesAcrossRegistrations)
{
    ComScope com;
    TestRoot root;
    ASSERT_EQ(S_OK, root.Result());
    RegisteredClass low(kLowDecoder);
    RegisteredClass high(kHighDecoder);
    MapperRegistration registry;

    EXPECT_EQ(GUID_NULL, Answer(root)) << "nothing decodes the subtype yet";
    ASSERT_EQ(S_OK, registry.Register(kLowDecoder, MERIT_NORMAL));
    EXPECT_EQ(kLowDecoder, Answer(root));
    EXPECT_EQ(kLowDecoder, Answer(root)) << "asked again";

    // A decoder of higher merit comes first in the mapper's order, as soon as it is registered.
    ASSERT_EQ(S_OK, registry.Register(kHighDecoder, MERIT_PREFERRED));
    EXPECT_EQ(kHighDecoder, Answer(root));
    EXPECT_EQ(kHighDecoder, Answer(root)) << "asked again";
    ASSERT_EQ(S_OK, registry.Unregister(kHighDecoder));
    EXPECT_EQ(kLowDecoder, Answer(root));
    ASSERT_EQ(S_OK, registry.Unregister(kLowDecoder));
    EXPECT_EQ(GUID_NULL, Answer(root)) << "nothing decodes the subtype any more";
}

// Something that happens while the first of two questions is answered, when the decoder of the
// lower merit (kLow) or of the higher (kHigh) is created for the first time. The mapper's answer
// to the first question is the low decoder; to the second, asked by the next opened medium, it is
// the high one: an answer is kept only where it stays the mapper's.
struct DuringTheQuery {
    const char* name;
    bool highRegisteredBefore;  // else it is registered while the low decoder is created
    bool highFailsOnce;         // creating the high decoder fails the first time
};

class MapperPassDuringTheQuery : public ::testing::TestWithParam<DuringTheQuery> {};

TEST_P(MapperPassDuringTheQuery, KeepsOnlyTheMappersAnswer)
{
    const DuringTheQuery& when = GetParam();
    ComScope com;
    TestRoot root;
    ASSERT_EQ(S_OK, root.Result());
    MapperRegistration registry;
    RegisteredClass high(kHighDecoder, when.highFailsOnce ? std::function<HRESULT()>([] { return E_FAIL; }) : nullptr);
    // The registration comes in after the mapper has answered, before the answer is kept.
    RegisteredClass low(kLowDecoder, when.highRegisteredBefore
                                         ? std::function<HRESULT()>(nullptr)
                                         : [&registry] { return registry.Register(kHighDecoder, MERIT_PREFERRED); });
    if (when.highRegisteredBefore) {
        ASSERT_EQ(S_OK, registry.Register(kHighDecoder, MERIT_PREFERRED));
    }
    ASSERT_EQ(S_OK, registry.Register(kLowDecoder, MERIT_NORMAL));

    EXPECT_EQ(kLowDecoder, Answer(root)) << "the first question";
    EXPECT_EQ(kHighDecoder, Answer(root)) << "the next medium's question";
    EXPECT_EQ(kHighDecoder, Answer(root)) << "asked again";
}

INSTANTIATE_TEST_SUITE_P(Cases, MapperPassDuringTheQuery,
                         ::testing::Values(DuringTheQuery{"RegistrationAfterTheMapperAnswered", false, false},
                                           DuringTheQuery{"FirstCandidateFailsOnce", true, true}),
                         [](const ::testing::TestParamInfo<DuringTheQuery>& info) { return info.param.name; });

// Registry notifications as Windows documents them: each call establishes another wait on the key,
// which stays until the key changes. Each call through this executable's import is mirrored on a
// handle of the wrapper's own to the same key; a call while the mirror of the last one on the
// handle is still waiting is one more pending wait.
class NotificationModel {
public:
    using Notify = LSTATUS(WINAPI*)(HKEY, BOOL, DWORD, HANDLE, BOOL);

    NotificationModel()
    {
        m_slot = ImportSlot("RegNotifyChangeKeyValue");
        if (!m_slot)
            return;
        s_real = reinterpret_cast<Notify>(*m_slot);
        s_model = this;
        Write(reinterpret_cast<void*>(&Modelled));
    }
    ~NotificationModel()
    {
        if (m_slot)
            Write(reinterpret_cast<void*>(s_real));
        s_model = nullptr;
    }
    NotificationModel(const NotificationModel&) = delete;
    NotificationModel& operator=(const NotificationModel&) = delete;

    bool Installed() const { return m_slot != nullptr; }
    int Calls() const { return m_calls; }
    int PendingWaitsAdded() const { return m_piledUp; }

private:
    struct Mirror {
        CScopedRegKey key;
        CScopedHandle changed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };

    // The executable's import address slot of the function, by its name.
    static void** ImportSlot(const char* function)
    {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!imports.VirtualAddress)
            return nullptr;
        for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll) {
            if (!dll->OriginalFirstThunk)
                continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    void Write(void* value)
    {
        DWORD old = 0;
        if (VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &old)) {
            *m_slot = value;
            VirtualProtect(m_slot, sizeof(void*), old, &old);
        }
    }

    static LSTATUS WINAPI Modelled(HKEY key, BOOL subtree, DWORD filter, HANDLE event, BOOL async)
    {
        if (s_model && async)
            s_model->Record(key, subtree, filter);
        return s_real(key, subtree, filter, event, async);
    }

    void Record(HKEY key, BOOL subtree, DWORD filter)
    {
        ++m_calls;
        auto found = m_mirrors.find(key);
        if (found != m_mirrors.end() && WaitForSingleObject(found->second.changed.Get(), 0) == WAIT_TIMEOUT)
            ++m_piledUp;
        Mirror& mirror = m_mirrors[key];
        if (!mirror.key && RegOpenKeyExW(key, nullptr, 0, KEY_NOTIFY, mirror.key.Put()) != ERROR_SUCCESS) {
            m_mirrors.erase(key);
            return;
        }
        ResetEvent(mirror.changed.Get());
        if (s_real(mirror.key.Get(), subtree, filter, mirror.changed.Get(), TRUE) != ERROR_SUCCESS)
            m_mirrors.erase(key);
    }

    static inline NotificationModel* s_model = nullptr;
    static inline Notify s_real = nullptr;
    void** m_slot = nullptr;
    std::map<HKEY, Mirror> m_mirrors;
    int m_calls = 0;
    int m_piledUp = 0;
};

TEST(MapperPass, ArmsAgainOnlyTheWatchThatFired)
{
    ComScope com;
    TestRoot root;
    ASSERT_EQ(S_OK, root.Result());
    RegisteredClass low(kLowDecoder);
    MapperRegistration registry;
    NotificationModel model;
    ASSERT_TRUE(model.Installed());

    // Registrations change the classes, not the codecs: each change is seen and answered, and no
    // watch is asked for again while it is still pending.
    EXPECT_EQ(GUID_NULL, Answer(root));
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(S_OK, registry.Register(kLowDecoder, MERIT_NORMAL));
        EXPECT_EQ(kLowDecoder, Answer(root)) << round;
        EXPECT_EQ(kLowDecoder, Answer(root)) << round << ", asked again";
        ASSERT_EQ(S_OK, registry.Unregister(kLowDecoder));
        EXPECT_EQ(GUID_NULL, Answer(root)) << round;
    }
    EXPECT_GT(model.Calls(), 0) << "the watch was armed again after the changes";
    EXPECT_EQ(0, model.PendingWaitsAdded());
}

}  // namespace
