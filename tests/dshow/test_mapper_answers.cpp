// The filter-mapper pass of the decoder chooser answers as the mapper does, also when the question
// comes again (as each opened medium asks it) and after registrations have changed the answer:
// decoders of this process for an audio subtype of the test's own are registered, one with a
// higher merit later, and unregistered again.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>

#include <vector>

#include "RendererTestSupport.h"
#include "dshow/ZUVODSBCDecodersManager.h"

using namespace renderertest;

namespace {

// {6D1C77A0-3E4B-4F5A-9C61-0B7A2E9D4F10}
const GUID kTestSubtype = {0x6d1c77a0, 0x3e4b, 0x4f5a, {0x9c, 0x61, 0x0b, 0x7a, 0x2e, 0x9d, 0x4f, 0x10}};
// {6D1C77A0-3E4B-4F5A-9C61-0B7A2E9D4F11}, {6D1C77A0-3E4B-4F5A-9C61-0B7A2E9D4F12}
const CLSID kLowDecoder = {0x6d1c77a0, 0x3e4b, 0x4f5a, {0x9c, 0x61, 0x0b, 0x7a, 0x2e, 0x9d, 0x4f, 0x11}};
const CLSID kHighDecoder = {0x6d1c77a0, 0x3e4b, 0x4f5a, {0x9c, 0x61, 0x0b, 0x7a, 0x2e, 0x9d, 0x4f, 0x12}};

// Makes kit filters of one CLSID for CoCreateInstance in this process.
class KitFactory : public IClassFactory {
public:
    explicit KitFactory(const CLSID& clsid) : m_clsid(clsid) {}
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
        ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(
            L"Mapper test decoder",
            {graphtest::Input({kTestSubtype}), graphtest::Output({graphtest::MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)})},
            m_clsid);
        return filter->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    CLSID m_clsid;
};

// A class object registered for the test's life.
class RegisteredClass {
public:
    explicit RegisteredClass(const CLSID& clsid) : m_factory(clsid)
    {
        EXPECT_EQ(S_OK, CoRegisterClassObject(clsid, &m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie));
    }
    ~RegisteredClass() { CoRevokeClassObject(m_cookie); }

private:
    KitFactory m_factory;
    DWORD m_cookie = 0;
};

class MapperRegistration {
public:
    MapperRegistration()
    {
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                         reinterpret_cast<void**>(m_mapper.GetAddressOf())));
    }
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
        return m_mapper->RegisterFilter(clsid, L"Mapper test decoder", nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                        &filter);
    }
    HRESULT Unregister(const CLSID& clsid)
    {
        return m_mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, clsid);
    }

private:
    ComPtr<IFilterMapper2> m_mapper;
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

}  // namespace
