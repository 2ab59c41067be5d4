// Connection points: cookies, enumerators, reference counts, and advising while another thread
// walks the sinks.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestSinks.h"
#include "com/MCConnectionPoint.h"

using Microsoft::WRL::ComPtr;

namespace {

const IID kEventsA = {0xaaf76faa, 0xc9ae, 0x45ef, {0xbd, 0xbf, 0x62, 0xce, 0xd8, 0xab, 0x79, 0x04}};
// Added second in the enumerator test yet expected first, so an enumerator that kept insertion
// order would be caught.
const IID kEventsB = {0x00000001, 0xc9ae, 0x45ef, {0xbd, 0xbf, 0x62, 0xce, 0xd8, 0xab, 0x79, 0x05}};

class ConnectionPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the container exists, so that whatever a test leaves alive shows up as a
        // difference in TearDown.
        m_live = MCModule::LiveObjectCount();
        container = new CMCCPContainer(nullptr, nullptr);
        // The fixture owns this one reference through a raw pointer; TearDown gives it back by
        // hand.
        container->NonDelegatingAddRef();
        ASSERT_EQ(S_OK, container->AddConnectionPoint(kEventsA));
        ASSERT_EQ(S_OK, container->AddConnectionPoint(kEventsA));  // kept once
        ASSERT_EQ(S_OK, container->FindConnectionPoint(kEventsA, point.GetAddressOf()));
    }
    void TearDown() override
    {
        // Both references have to be gone before the live objects are counted, or the fixture's
        // own objects would be reported as leaks.
        point.Reset();
        container->NonDelegatingRelease();
        EXPECT_EQ(m_live, MCModule::LiveObjectCount()) << "every point and enumerator is destroyed";
    }
    CMCCPContainer* container = nullptr;
    ComPtr<IConnectionPoint> point;
    LONG m_live = 0;
};

}  // namespace

TEST_F(ConnectionPoints, CookiesAreNeverReused)
{
    CountingUnknown a, b, c;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&a, &cookie));
    EXPECT_EQ(1u, cookie);
    ASSERT_EQ(S_OK, point->Advise(&b, &cookie));
    EXPECT_EQ(2u, cookie);
    // One reference is the test's own and one is the point's; Unadvise takes the second back and
    // leaves 1.
    EXPECT_EQ(2, a.Count());
    EXPECT_EQ(S_OK, point->Unadvise(1));
    EXPECT_EQ(1, a.Count());
    ASSERT_EQ(S_OK, point->Advise(&c, &cookie));
    // Cookie 1 is free by now, yet the count goes on to 3, so a client with a stale cookie cannot
    // remove a sink advised later.
    EXPECT_EQ(3u, cookie);
    // Unknown and repeated cookies are no error and change nothing.
    EXPECT_EQ(S_OK, point->Unadvise(1));
    EXPECT_EQ(S_OK, point->Unadvise(77));
    EXPECT_EQ(2, b.Count());
    EXPECT_EQ(S_OK, point->Unadvise(2));
    EXPECT_EQ(S_OK, point->Unadvise(3));
    EXPECT_EQ(1, b.Count());
    EXPECT_EQ(1, c.Count());
}

TEST_F(ConnectionPoints, NullArgumentsAndUnknownPoints)
{
    // Starts at a value other than 0, so the check below proves that a failing Advise writes the
    // cookie.
    DWORD cookie = 5;
    EXPECT_EQ(E_POINTER, point->Advise(nullptr, &cookie));
    EXPECT_EQ(0u, cookie);
    CountingUnknown a;
    EXPECT_EQ(E_POINTER, point->Advise(&a, nullptr));
    EXPECT_EQ(1, a.Count());
    EXPECT_EQ(E_POINTER, point->GetConnectionInterface(nullptr));
    EXPECT_EQ(E_POINTER, point->EnumConnections(nullptr));
    EXPECT_EQ(E_POINTER, point->GetConnectionPointContainer(nullptr));

    // A junk address that is never followed; it shows that a failed lookup overwrites the caller's
    // pointer with null.
    IConnectionPoint* other = reinterpret_cast<IConnectionPoint*>(1);
    EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(kEventsB, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, container->FindConnectionPoint(kEventsA, nullptr));

    IID iid = GUID_NULL;
    EXPECT_EQ(S_OK, point->GetConnectionInterface(&iid));
    EXPECT_TRUE(IsEqualIID(kEventsA, iid));
    ComPtr<IConnectionPointContainer> back;
    EXPECT_EQ(S_OK, point->GetConnectionPointContainer(back.GetAddressOf()));
    // The cast picks the address of the interface inside the container, which need not equal the
    // address of the object itself.
    EXPECT_EQ(static_cast<IConnectionPointContainer*>(container), back.Get());
}

TEST_F(ConnectionPoints, EnumeratorWalksTheLiveMapInCookieOrder)
{
    CountingUnknown sinks[3];
    DWORD cookie = 0;
    for (auto& sink : sinks)
        ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));

    ComPtr<IEnumConnections> walker;
    ASSERT_EQ(S_OK, point->EnumConnections(walker.GetAddressOf()));
    CONNECTDATA data[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, walker->Next(2, data, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ(1u, data[0].dwCookie);
    EXPECT_EQ(2u, data[1].dwCookie);
    EXPECT_EQ(&sinks[0], data[0].pUnk);
    // The three references are the test's own, the point's and the one that Next added for the
    // caller.
    EXPECT_EQ(3, sinks[0].Count()) << "handed-out sinks carry a reference of the caller";
    data[0].pUnk->Release();
    data[1].pUnk->Release();

    // Cloned after cookie 2, so the clone and the original both have only cookie 3 ahead of them.
    ComPtr<IEnumConnections> clone;
    ASSERT_EQ(S_OK, walker->Clone(clone.GetAddressOf()));
    // Two are asked for and one is left: the result is S_FALSE with a count of 1, and only data[0]
    // holds a reference to release.
    EXPECT_EQ(S_FALSE, walker->Next(2, data, &fetched));
    EXPECT_EQ(1u, fetched);
    EXPECT_EQ(3u, data[0].dwCookie);
    data[0].pUnk->Release();

    // The clone kept its own cursor; an entry removed meanwhile is passed over.
    EXPECT_EQ(S_OK, point->Unadvise(3));
    EXPECT_EQ(S_FALSE, clone->Next(1, data, &fetched));
    EXPECT_EQ(0u, fetched);

    EXPECT_EQ(S_OK, walker->Reset());
    EXPECT_EQ(S_OK, walker->Skip(1));
    // The null count is allowed because a single item is asked for. After Reset, Skip(1) passes
    // cookie 1, so cookie 2 comes next.
    ASSERT_EQ(S_OK, walker->Next(1, data, nullptr));
    EXPECT_EQ(2u, data[0].dwCookie);
    data[0].pUnk->Release();
    EXPECT_EQ(S_OK, walker->Reset());
    // Only cookies 1 and 2 are left, so skipping five runs off the end.
    EXPECT_EQ(S_FALSE, walker->Skip(5));
    // Asking for nothing succeeds even with the cursor at the end.
    EXPECT_EQ(S_OK, walker->Next(0, data, &fetched));
    EXPECT_EQ(0u, fetched);

    // The sinks live on the stack and the point lives until TearDown, so its references have to go
    // before this function returns.
    point->Unadvise(1);
    point->Unadvise(2);
    for (auto& sink : sinks)
        EXPECT_EQ(1, sink.Count());
}

TEST_F(ConnectionPoints, PointEnumeratorInIidByteOrder)
{
    ASSERT_EQ(S_OK, container->AddConnectionPoint(kEventsB));
    ComPtr<IEnumConnectionPoints> walker;
    ASSERT_EQ(S_OK, container->EnumConnectionPoints(walker.GetAddressOf()));
    IConnectionPoint* points[3] = {};
    ULONG fetched = 0;
    // Three slots for two points give S_FALSE. The count of 2 also shows that adding kEventsA
    // twice in SetUp left a single point.
    EXPECT_EQ(S_FALSE, walker->Next(3, points, &fetched));
    ASSERT_EQ(2u, fetched);
    IID first = GUID_NULL, second = GUID_NULL;
    points[0]->GetConnectionInterface(&first);
    points[1]->GetConnectionInterface(&second);
    // Byte order of the IIDs in memory: kEventsB's first byte is 0x01, kEventsA's 0xaa.
    EXPECT_TRUE(IsEqualIID(kEventsB, first));
    EXPECT_TRUE(IsEqualIID(kEventsA, second));
    points[0]->Release();
    points[1]->Release();
}

TEST_F(ConnectionPoints, PointOutlivingItsContainerReleasesItsSinks)
{
    CountingUnknown sink;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
    // The container goes first; the client still holds the point.
    container->NonDelegatingRelease();
    // A new container takes the member's place, with one reference as in SetUp, so that TearDown
    // has something to release.
    container = new CMCCPContainer(nullptr, nullptr);
    container->NonDelegatingAddRef();
    ComPtr<IConnectionPointContainer> none;
    EXPECT_TRUE(FAILED(point->GetConnectionPointContainer(none.GetAddressOf())));
    EXPECT_EQ(nullptr, none.Get());
    // The end of the container leaves the point and its sinks alone, because the test still holds
    // a reference to the point.
    EXPECT_EQ(2, sink.Count());
    point.Reset();
    EXPECT_EQ(1, sink.Count()) << "the point released the sink it was never unadvised from";
}

TEST_F(ConnectionPoints, AdviseAndUnadviseWhileAnotherThreadFires)
{
    CMCConnectionPoint* raw = container->GetPoint(kEventsA);
    ASSERT_NE(nullptr, raw);
    // Stays advised through the whole churn, so a walk finds a sink even when no churn sink is
    // advised and fired keeps growing.
    CountingUnknown steady;
    DWORD steadyCookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&steady, &steadyCookie));

    std::atomic<bool> stop{false};
    std::atomic<long> fired{0};
    std::thread firer([&] {
        while (!stop.load()) {
            // The firer works on a referenced copy of the sinks.
            for (auto& sink : raw->GetSinks()) {
                // Gives the queried reference back on each pass; otherwise the counts checked at
                // the end could not return to 1.
                ComPtr<IUnknown> same;
                if (SUCCEEDED(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(same.GetAddressOf()))))
                    ++fired;
            }
        }
    });
    // Sized once and never grown, so the sink addresses given to Advise stay valid.
    std::vector<CountingUnknown> churn(8);
    // Churn until the firer has walked the sinks many times while they changed.
    for (int round = 0; round < 3000 || fired.load() < 2000; ++round) {
        DWORD cookie = 0;
        CountingUnknown& sink = churn[round % churn.size()];
        ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
        ASSERT_EQ(S_OK, point->Unadvise(cookie));
    }
    stop = true;
    // The firer's last copy of the sinks may still hold references, so the counts are exact only
    // after the join.
    firer.join();
    EXPECT_GT(fired.load(), 0);
    for (auto& sink : churn)
        EXPECT_EQ(1, sink.Count());
    EXPECT_EQ(S_OK, point->Unadvise(steadyCookie));
    EXPECT_EQ(1, steady.Count());
}
