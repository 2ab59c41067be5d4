// The COM object base and the class factory, with a table entry of the test's own.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <oaidl.h>

#include "TestSinks.h"
#include "com/MCClassFactory.h"
#include "com/MCUnknown.h"

using Microsoft::WRL::ComPtr;

namespace {

// A CMCUnknown with one face (IPersist, for a method to call), counting its destructions.
int g_destroyed = 0;
// Each destruction raises g_destroyed, which lets a test tell an object that was really freed from
// one that leaked; a test that needs an exact number sets the counter to zero first.
class TestObject : public CMCUnknown, public IPersist {
public:
    explicit TestObject(IUnknown* outer) : CMCUnknown("TestObject", outer, false) {}
    ~TestObject() override { ++g_destroyed; }
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // A null ppv skips this branch even for IID_IPersist, so the base class decides the answer
        // for it.
        if (ppv && IsEqualIID(riid, IID_IPersist))
            return GetInterface(static_cast<IPersist*>(this), ppv);
        return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* clsid) override
    {
        *clsid = IID_IPersist;
        return S_OK;
    }
};

// The creator is reached through a bare function pointer and can carry no state, so its call
// counter and its two settings live here; SetUp puts them back before each factory test.
int g_creatorCalls = 0;
HRESULT g_creatorResult = S_OK;
bool g_creatorReturnsObject = true;

// The result code and the object are set independently, so a test can ask for pairs that disagree,
// such as E_FAIL with an object or S_OK without one.
CMCUnknown* TestCreator(IUnknown* outer, HRESULT* result)
{
    ++g_creatorCalls;
    *result = g_creatorResult;
    return g_creatorReturnsObject ? new TestObject(outer) : nullptr;
}

const CLSID kTestClsid = {0x1c0ffee0, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
const CMCObjectEntry kTestEntry = {L"Test object", nullptr, nullptr, &kTestClsid, nullptr, &TestCreator, nullptr};

class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_destroyed = 0;
        g_creatorCalls = 0;
        g_creatorResult = S_OK;
        g_creatorReturnsObject = true;
        // Taken before the factory exists, so the factory itself counts as one above m_live during
        // a test.
        m_live = MCModule::LiveObjectCount();
        // The fixture holds one reference by hand, which TearDown gives back; that Release has to
        // be the last one for the live count to return to m_live.
        factory = new CMCClassFactory(&kTestEntry);
        factory->AddRef();
    }
    void TearDown() override
    {
        factory->Release();
        // Checked after the Release, so a test that leaves an object or a reference to the factory
        // behind fails here.
        EXPECT_EQ(m_live, MCModule::LiveObjectCount());
    }
    CMCClassFactory* factory = nullptr;
    LONG m_live = 0;
};

}  // namespace

TEST_F(FactoryTest, CreatesObjectWithOneReferenceOfTheCaller)
{
    ComPtr<IPersist> persist;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(persist.GetAddressOf())));
    EXPECT_EQ(1, g_creatorCalls);
    EXPECT_EQ(m_live + 2, MCModule::LiveObjectCount()) << "the factory and the object";
    // An AddRef that answers 2 shows that the caller held exactly one reference; the Release below
    // restores it, so that Reset drops the last one.
    EXPECT_EQ(2u, persist->AddRef());
    EXPECT_EQ(1u, persist->Release());
    persist.Reset();
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(FactoryTest, FailureTable)
{
    // A non-null start value makes the later null checks meaningful: out can only be null if the
    // factory wrote it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IUnknown, nullptr));

    CountingUnknown outer;
    // COM lets an aggregated object be created only when IUnknown is asked for, so an outer object
    // together with IID_IPersist must be refused.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(&outer, IID_IPersist, &out));
    EXPECT_EQ(0, g_creatorCalls) << "the creator is not called for a bad aggregation request";
    EXPECT_EQ(nullptr, out);

    // The object does not offer the interface: it is destroyed again.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IDispatch, &out));
    // The counter adds up through this test: one object here, a second in the E_FAIL case below,
    // and none after that because the creator then returns null.
    EXPECT_EQ(1, g_destroyed);

    // The creator returns an object with a failure code: the object is destroyed, the code returned.
    g_creatorResult = E_FAIL;
    EXPECT_EQ(E_FAIL, factory->CreateInstance(nullptr, IID_IUnknown, &out));
    EXPECT_EQ(2, g_destroyed);

    // No object and a failure code.
    g_creatorReturnsObject = false;
    g_creatorResult = E_OUTOFMEMORY;
    EXPECT_EQ(E_OUTOFMEMORY, factory->CreateInstance(nullptr, IID_IUnknown, &out));
    // No object and a success code is no object either.
    g_creatorResult = S_OK;
    // Only failure is required here, not a particular code.
    EXPECT_TRUE(FAILED(factory->CreateInstance(nullptr, IID_IUnknown, &out)));
    EXPECT_EQ(nullptr, out);
}

TEST_F(FactoryTest, QueryInterfaceAndLockServer)
{
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_POINTER, factory->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_IPersist, &out));
    EXPECT_EQ(nullptr, out);
    ComPtr<IClassFactory> again;
    EXPECT_EQ(S_OK, factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(again.GetAddressOf())));
    // Compared as IClassFactory pointers, since the query has to answer with the same face of the
    // same object.
    EXPECT_EQ(static_cast<IClassFactory*>(factory), again.Get());

    EXPECT_FALSE(MCModule::IsServerLocked());
    // Locks nest: two locks and one unlock leave one, so the server is still locked until the
    // second unlock.
    factory->LockServer(TRUE);
    factory->LockServer(TRUE);
    factory->LockServer(FALSE);
    EXPECT_TRUE(MCModule::IsServerLocked());
    factory->LockServer(FALSE);
    EXPECT_FALSE(MCModule::IsServerLocked());
}

TEST(MCUnknown, AggregatedFacesAnswerWithTheOuterObject)
{
    // The outer object starts with a count of 1, so the counts below are that one plus what the
    // inner object's faces add.
    CountingUnknown outer;
    const LONG live = MCModule::LiveObjectCount();
    auto* inner = new TestObject(&outer);
    EXPECT_EQ(live + 1, MCModule::LiveObjectCount());
    EXPECT_EQ(&outer, inner->GetOwner());
    // This reference goes to the inner object's own count, not to the outer one; the
    // NonDelegatingRelease at the end matches it.
    inner->NonDelegatingAddRef();

    IPersist* face = nullptr;
    ASSERT_EQ(S_OK, inner->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&face)));
    // The reference taken by the query went to the outer object.
    EXPECT_EQ(2, outer.Count());
    face->AddRef();
    EXPECT_EQ(3, outer.Count());
    face->Release();
    // Two releases answer two references, the one from the query and the one from AddRef, which
    // takes the outer count from 3 back to 1.
    face->Release();
    EXPECT_EQ(1, outer.Count());
    // QueryInterface on the face asks the outer object, which knows IUnknown only.
    void* out = nullptr;
    EXPECT_EQ(E_NOINTERFACE, face->QueryInterface(IID_IPersist, &out));
    IUnknown* unknown = nullptr;
    EXPECT_EQ(S_OK, face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), unknown);
    unknown->Release();

    // Reset just before the last release, so that the counter can only show this object's
    // destruction.
    g_destroyed = 0;
    EXPECT_EQ(0u, inner->NonDelegatingRelease());
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(live, MCModule::LiveObjectCount());
}

TEST(MCUnknown, NonAggregatedObjectAnswersItsOwnIUnknown)
{
    auto* object = new TestObject(nullptr);
    object->NonDelegatingAddRef();
    IPersist* face = nullptr;
    ASSERT_EQ(S_OK, object->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&face)));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    // With no outer object, a query through the face ends at the object's own inner IUnknown.
    EXPECT_EQ(object->GetInnerUnknown(), unknown);
    EXPECT_EQ(E_POINTER, object->NonDelegatingQueryInterface(IID_IUnknown, nullptr));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, object->NonDelegatingQueryInterface(IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    // Three references are held: the first AddRef, face and unknown. Giving back two leaves one,
    // so the final NonDelegatingRelease must answer 0.
    unknown->Release();
    face->Release();
    g_destroyed = 0;
    EXPECT_EQ(0u, object->NonDelegatingRelease());
    EXPECT_EQ(1, g_destroyed);
}

// The base classes' CUnknown and the module's CMCUnknown share one IUnknown body; only the latter
// keeps the module loaded.
TEST(MCUnknown, OnlyTheModulesOwnObjectsAreCounted)
{
    struct PlainObject : CUnknown {
        PlainObject() : CUnknown(L"PlainObject", nullptr) {}
    };
    const LONG live = MCModule::LiveObjectCount();
    ComPtr<IUnknown> plain;
    // QueryNewObject leaves the caller with one reference, which the AddRef and Release pair
    // further down confirms with 2 and 1.
    ASSERT_EQ(S_OK, QueryNewObject(new PlainObject(), IID_IUnknown, reinterpret_cast<void**>(plain.GetAddressOf())));
    EXPECT_EQ(live, MCModule::LiveObjectCount());
    ComPtr<IPersist> counted;
    ASSERT_EQ(S_OK, QueryNewObject(new TestObject(nullptr), IID_IPersist,
                                   reinterpret_cast<void**>(counted.GetAddressOf())));
    EXPECT_EQ(live + 1, MCModule::LiveObjectCount());
    EXPECT_EQ(2u, plain->AddRef());
    EXPECT_EQ(1u, plain->Release());
    // ComPtr's Reset returns what Release returned, so 0 means that the plain object is gone.
    EXPECT_EQ(0u, plain.Reset());
    g_destroyed = 0;
    counted.Reset();
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(live, MCModule::LiveObjectCount());
}

TEST(MCUnknown, NewObjectsThatAreNotHandedOutAreDestroyed)
{
    const LONG live = MCModule::LiveObjectCount();
    g_destroyed = 0;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, QueryNewObject(new TestObject(nullptr), IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    // Both failures must free their object, the unsupported interface above and the null pointer
    // here, hence two destructions.
    EXPECT_EQ(E_POINTER, QueryNewObject(new TestObject(nullptr), IID_IPersist, nullptr));
    EXPECT_EQ(2, g_destroyed);
    // Set to non-null again, because the first failed call has already cleared it.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_OUTOFMEMORY, QueryNewObject(nullptr, IID_IPersist, &out)) << "a failed new (std::nothrow)";
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(live, MCModule::LiveObjectCount());
}
