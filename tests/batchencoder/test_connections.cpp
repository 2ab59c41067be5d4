// Connections between the stages of a batch-encoder graph: queries, replacement and copies, over
// pins of the filter kit whose reference counts must return to where they started.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <dshow.h>

#include <atomic>
#include <memory>
#include <vector>

#include "baseclasses/Filter.h"
#include "baseclasses/Pin.h"
#include "batchencoder/job/ZUVOConnection.h"

using Microsoft::WRL::ComPtr;

namespace {

// Counts the filters alive now: the constructor adds one and the destructor takes one away. It
// tells a test whether a filter has been destroyed without touching a pin that may have gone with
// it.
std::atomic<int> g_liveFilters{0};

const CLSID kOnePinClsid = {0x7d1e0b6a, 0x51c2, 0x4f2e, {0x9a, 0x11, 0x3c, 0x5b, 0x0e, 0x6d, 0x72, 0x01}};

// A filter of the kit with one output pin; a pin's references are its filter's.
class OnePinFilter : public CBaseFilter {
public:
    // The base class leaves these two decisions to the derived pin. Both overrides simply agree,
    // since the tests never connect the pin or run a graph.
    class OutputPin : public CBaseOutputPin {
    public:
        explicit OutputPin(CBaseFilter* filter) : CBaseOutputPin(L"Out", filter) {}
        HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
        HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
    };

    OnePinFilter() : CBaseFilter(L"OnePin", nullptr, kOnePinClsid), m_out(this) { ++g_liveFilters; }
    ~OnePinFilter() override { --g_liveFilters; }
    int GetPinCount() override { return 1; }
    // The null for an index other than 0 has to agree with the count of 1 given by GetPinCount.
    CBasePin* GetPin(int index) override { return index == 0 ? &m_out : nullptr; }

    OutputPin m_out;
};

// A pin of a filter of its own; the test holds one reference.
struct TestPin {
    // The filter starts without a reference, and the query for IBaseFilter takes the first one
    // into holder. Count() therefore gives 1 until something else takes the pin.
    TestPin()
    {
        auto* filter = new OnePinFilter;
        filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(holder.GetAddressOf()));
        pin = &filter->m_out;
    }
    // The references the pin has now.
    ULONG Count() const
    {
        // Release returns the count that remains, so the pair reads the number and leaves it as it
        // was. The pin must still be alive, because the call goes through the object itself.
        pin->AddRef();
        return pin->Release();
    }

    ComPtr<IBaseFilter> holder;
    // Borrowed: it points into the filter and is valid only while holder or someone else keeps a
    // reference. The filter is on the heap, so the pointer stays right when the vector moves its
    // elements.
    IPin* pin = nullptr;
};

StreamSelector Index(WORD index)
{
    StreamSelector selector;
    selector.SetIndex(index);
    return selector;
}

CTQMediaType TypeOf(const GUID& major, const GUID& subtype)
{
    CTQMediaType type;
    type.SetType(major);
    type.SetSubtype(subtype);
    return type;
}

// Video, audio, audio: the shape of a source with one video and two audio streams.
class Connections : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pins 0 to 2 go into the connection and have two references each. Pin 3 stays outside
        // with one, as the value that queries overwrite and as the replacement in other tests.
        pins.resize(4);
        AddEntry(0, MEDIATYPE_Video, Index(0), MEDIASUBTYPE_YV12);
        AddEntry(1, MEDIATYPE_Audio, Index(0), MEDIASUBTYPE_PCM);
        // This entry is known by an identifier instead of an index. It is still reachable by
        // position: entry 2 of the list is audio stream 1.
        StreamSelector byId;
        byId.SetID(0xC1);
        AddEntry(2, MEDIATYPE_Audio, byId, MEDIASUBTYPE_IEEE_FLOAT);
    }
    void TearDown() override
    {
        // The connection must go before the counting, as its entries hold references: pins 0 to 2
        // would still show 2. With it gone, a count other than 1 means that some call in the test
        // took or gave back one reference too many.
        connection.reset();
        for (const TestPin& p : pins)
            EXPECT_EQ(1u, p.Count());
    }
    void AddEntry(size_t pin, const GUID& major, const StreamSelector& selector, const GUID& subtype)
    {
        // The type and the selector end with their callers, yet the tests query them later, so an
        // entry has to keep copies of its own.
        const CTQMediaType type = TypeOf(major, subtype);
        ASSERT_EQ(S_OK, connection->Add(&pins[pin].pin, &selector, &major, &type));
    }

    std::vector<TestPin> pins;
    std::unique_ptr<CZUVOConnectonImpl> connection = std::make_unique<CZUVOConnectonImpl>();
};

}  // namespace

TEST_F(Connections, Queries)
{
    IZUVOConnection* face = connection.get();
    // With a given major type the index counts the entries of that type alone; with the wildcard
    // it counts through the whole list. Audio index 1 and wildcard index 2 therefore both reach
    // entry 2.
    const struct {
        const char* name;
        GUID major;
        long index;
        HRESULT expected;
        int pin;  // -1: none
        GUID subtype;
    } cases[] = {
        {"the video pin", MEDIATYPE_Video, 0, S_OK, 0, MEDIASUBTYPE_YV12},
        {"the first audio pin", MEDIATYPE_Audio, 0, S_OK, 1, MEDIASUBTYPE_PCM},
        {"the second audio pin", MEDIATYPE_Audio, 1, S_OK, 2, MEDIASUBTYPE_IEEE_FLOAT},
        {"no third audio pin", MEDIATYPE_Audio, 2, E_FAIL, -1, GUID_NULL},
        {"a negative index", MEDIATYPE_Audio, -1, E_FAIL, -1, GUID_NULL},
        {"no subpicture pin", MEDIATYPE_ZUVOSubpictureStream, 0, E_FAIL, -1, GUID_NULL},
        {"any type at its absolute index", MEDIATYPE_ZUVOAnyStream, 2, S_OK, 2, MEDIASUBTYPE_IEEE_FLOAT},
        {"any type beyond the list", MEDIATYPE_ZUVOAnyStream, 3, E_FAIL, -1, GUID_NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's pin goes first, whatever the result.
        IPin* pin = pins[3].pin;
        // GetStream releases what the out-parameter holds before it writes. This extra reference
        // is the one it gives back; without it the call would use up the test's own reference to
        // pin 3.
        pin->AddRef();
        // Starts out filled, so that a failed query can be seen to clear it and a successful one
        // to overwrite it.
        CTQMediaType type = TypeOf(MEDIATYPE_Text, GUID_NULL);
        StreamSelector selector;
        EXPECT_EQ(c.expected, face->GetStream(&pin, &type, &selector, &c.major, c.index));
        if (c.pin < 0) {
            EXPECT_EQ(nullptr, pin);
            EXPECT_FALSE(type.IsValid());
        } else {
            EXPECT_EQ(pins[static_cast<size_t>(c.pin)].pin, pin);
            EXPECT_TRUE(IsEqualGUID(c.subtype, type.subtype));
            EXPECT_TRUE(selector.IsSet());
            EXPECT_EQ(3u, pins[static_cast<size_t>(c.pin)].Count());  // test, entry, caller
            // Gives back the caller's reference. Entry 2 is returned by two of the cases, and the
            // second would count 4 instead of 3 if the first kept its own.
            pin->Release();
        }
        EXPECT_EQ(1u, pins[3].Count());
    }

    // Counts.
    EXPECT_EQ(3, face->GetCount(&MEDIATYPE_ZUVOAnyStream));
    EXPECT_EQ(2, face->GetCount(&MEDIATYPE_Audio));
    EXPECT_EQ(1, face->GetCount(&MEDIATYPE_Video));
    EXPECT_EQ(0, face->GetCount(&MEDIATYPE_ZUVOSubpictureStream));
    EXPECT_EQ(S_OK, face->Reserved(1, 2, 3));

    // By selector: identifiers and index are compared, the set flag is not.
    StreamSelector unsetIndexZero;
    StreamSelector id;
    id.SetID(0xC1);
    // Identifier and index must both agree, within the major type asked for. A default selector
    // has index 0 and so finds entry 1, while 0xC1 finds entry 2 under audio and nothing under
    // video. The wildcard is refused as an argument, not answered as a stream that was not found.
    const struct {
        const char* name;
        StreamSelector selector;
        GUID major;
        HRESULT expected;
        int pin;
    } bySelector[] = {
        {"set flag left out", unsetIndexZero, MEDIATYPE_Audio, S_OK, 1},
        {"by identifier", id, MEDIATYPE_Audio, S_OK, 2},
        {"identifier of another type", id, MEDIATYPE_Video, E_FAIL, -1},
        {"no such index", Index(5), MEDIATYPE_Audio, E_FAIL, -1},
        {"the wildcard", Index(0), MEDIATYPE_ZUVOAnyStream, E_INVALIDARG, -1},
    };
    for (const auto& c : bySelector) {
        SCOPED_TRACE(c.name);
        IPin* pin = pins[3].pin;
        pin->AddRef();
        // The caller's pin is released here too, on success and on failure. The loop does not
        // count it; TearDown does, by expecting pin 3 back at 1.
        EXPECT_EQ(c.expected, face->GetStreamBySelector(&pin, &c.selector, &c.major));
        if (c.pin < 0) {
            EXPECT_EQ(nullptr, pin);
        } else {
            EXPECT_EQ(pins[static_cast<size_t>(c.pin)].pin, pin);
            pin->Release();
        }
    }

    // Everything of one entry by its absolute index; out of range leaves the out-parameters.
    for (long index = 0; index < 3; ++index) {
        ComPtr<IPin> pin;
        StreamSelector selector;
        GUID major = GUID_NULL;
        CTQMediaType type;
        ASSERT_EQ(S_OK, face->GetStreamAt(index, pin.GetAddressOf(), &selector, &major, &type));
        EXPECT_EQ(pins[static_cast<size_t>(index)].pin, pin.Get());
        EXPECT_TRUE(IsEqualGUID(index == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio, major));
        EXPECT_TRUE(type.IsValid());
    }
    for (long index : {3L, -1L}) {
        // No AddRef this time: a refused index leaves the out-parameter alone, so the pointer
        // stays borrowed. If the call released it, TearDown would find the count short.
        IPin* pin = pins[3].pin;
        StreamSelector selector = Index(9);
        GUID major = MEDIATYPE_Text;
        CTQMediaType type = TypeOf(MEDIATYPE_Text, GUID_NULL);
        EXPECT_EQ(E_INVALIDARG, face->GetStreamAt(index, &pin, &selector, &major, &type));
        EXPECT_EQ(pins[3].pin, pin);
        EXPECT_EQ(9, selector.GetIndex());
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Text, major));
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Text, type.majortype));
    }

    CZUVOConnectonImpl empty;
    IPin* none = nullptr;
    CTQMediaType type;
    // A null pin in the out-parameter and a null selector are both accepted; the failure comes
    // from the empty list alone.
    EXPECT_EQ(E_FAIL, empty.GetStream(&none, &type, nullptr, &MEDIATYPE_ZUVOAnyStream, 0));
    EXPECT_EQ(E_FAIL, empty.GetStreamBySelector(&none, &unsetIndexZero, &MEDIATYPE_Audio));
    EXPECT_EQ(0, empty.GetCount(&MEDIATYPE_ZUVOAnyStream));
}

TEST_F(Connections, AddRefusesWhatCouldNotBeQueried)
{
    StreamSelector never;
    const StreamSelector set = Index(1);
    IPin* nullPin = nullptr;
    const struct {
        const char* name;
        IPin** pin;
        const StreamSelector* selector;
        GUID major;
    } cases[] = {
        {"no pin", &nullPin, &set, MEDIATYPE_Video},
        {"a selector never set", &pins[3].pin, &never, MEDIATYPE_Video},
        {"the null major type", &pins[3].pin, &set, GUID_NULL},
        {"the wildcard major type", &pins[3].pin, &set, MEDIATYPE_ZUVOAnyStream},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(E_INVALIDARG, connection->Add(c.pin, c.selector, &c.major, nullptr));
        // A refusal must leave no half-made entry behind, so the count stays at the three of SetUp
        // after each case.
        EXPECT_EQ(3, connection->GetCount(&MEDIATYPE_ZUVOAnyStream));
    }
    EXPECT_EQ(1u, pins[3].Count());
    // A null address is refused just like the address of a null pin in the first case.
    EXPECT_EQ(E_INVALIDARG, connection->Add(nullptr, &set, &MEDIATYPE_Video, nullptr));

    // Without a media type the entry's type is empty.
    ASSERT_EQ(S_OK, connection->Add(&pins[3].pin, &set, &MEDIATYPE_ZUVOSubpictureStream, nullptr));
    ComPtr<IPin> pin;
    CTQMediaType type = TypeOf(MEDIATYPE_Text, GUID_NULL);
    ASSERT_EQ(S_OK, connection->GetStream(pin.GetAddressOf(), &type, nullptr, &MEDIATYPE_ZUVOSubpictureStream, 0));
    EXPECT_FALSE(type.IsValid());
}

TEST_F(Connections, ReplaceStream)
{
    const CTQMediaType rgb = TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB32);
    // No entry holds the pin: nothing changes.
    EXPECT_EQ(E_INVALIDARG, connection->ReplaceStream(&pins[3].pin, &pins[0].pin, &rgb));
    // Two is the test's reference and the entry's. The refused call neither took a reference to
    // the replacement nor released one.
    EXPECT_EQ(2u, pins[0].Count());
    EXPECT_EQ(1u, pins[3].Count());

    // The video pin by a pin of its own, with a type: selector and major type stay.
    EXPECT_EQ(S_OK, connection->ReplaceStream(&pins[0].pin, &pins[3].pin, &rgb));
    // The entry's reference has moved: pin 0 falls from 2 to 1 and pin 3 rises from 1 to 2.
    EXPECT_EQ(1u, pins[0].Count());
    EXPECT_EQ(2u, pins[3].Count());
    ComPtr<IPin> pin;
    StreamSelector selector;
    GUID major = GUID_NULL;
    CTQMediaType type;
    ASSERT_EQ(S_OK, connection->GetStreamAt(0, pin.GetAddressOf(), &selector, &major, &type));
    EXPECT_EQ(pins[3].pin, pin.Get());
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, major));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB32, type.subtype));
    EXPECT_EQ(0, selector.GetIndex());
    // GetAddressOf does not release what the ComPtr holds, so the pointer is emptied before it is
    // passed as an out-parameter again.
    pin.Reset();

    // Without a type the entry's type is cleared; a null pin leaves the entry without one.
    IPin* noPin = nullptr;
    EXPECT_EQ(S_OK, connection->ReplaceStream(&pins[1].pin, &noPin, nullptr));
    EXPECT_EQ(1u, pins[1].Count());
    // The entry without a pin keeps its place in the list. Reading it still succeeds and gives
    // null.
    ASSERT_EQ(S_OK, connection->GetStreamAt(1, pin.GetAddressOf(), &selector, &major, &type));
    EXPECT_EQ(nullptr, pin.Get());
    EXPECT_FALSE(type.IsValid());

    CZUVOConnectonImpl empty;
    EXPECT_EQ(E_INVALIDARG, empty.ReplaceStream(&pins[3].pin, &pins[3].pin, nullptr));
}

TEST_F(Connections, ReplacingAPinByItselfKeepsItAlive)
{
    // The connection holds the last reference of a filter's pin.
    int liveBefore = g_liveFilters.load();
    // Holds no reference, so it is valid only while the connection keeps the filter alive.
    IPin* lonely = nullptr;
    {
        // The only other reference ends with this block, after Add has taken one for the entry.
        TestPin own;
        lonely = own.pin;
        const StreamSelector selector = Index(3);
        ASSERT_EQ(S_OK, connection->Add(&lonely, &selector, &MEDIATYPE_Video, nullptr));
    }
    EXPECT_EQ(liveBefore + 1, g_liveFilters.load());
    const CTQMediaType rgb = TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB24);
    // The new reference has to be taken before the old one is released. In the other order the
    // count would go from 1 to 0, and the filter would be destroyed while its pin is being stored
    // again.
    EXPECT_EQ(S_OK, connection->ReplaceStream(&lonely, &lonely, &rgb));
    EXPECT_EQ(liveBefore + 1, g_liveFilters.load());
    ComPtr<IPin> pin;
    CTQMediaType type;
    // Index 1, because entry 0 is already the first video stream and the added one is the second.
    ASSERT_EQ(S_OK, connection->GetStream(pin.GetAddressOf(), &type, nullptr, &MEDIATYPE_Video, 1));
    EXPECT_EQ(lonely, pin.Get());
    PIN_DIRECTION direction = PINDIR_INPUT;
    // A call through the pin itself shows that the object is there, beyond the pointer being
    // equal.
    EXPECT_EQ(S_OK, pin->QueryDirection(&direction));
    EXPECT_EQ(PINDIR_OUTPUT, direction);
    // The query's reference has to go first, or the filter would outlive Clear and the last count
    // would be one too high.
    pin.Reset();
    connection->Clear();
    EXPECT_EQ(liveBefore, g_liveFilters.load());
    EXPECT_EQ(0, connection->GetCount(&MEDIATYPE_ZUVOAnyStream));
}

TEST_F(Connections, CopyFrom)
{
    // A copy holds the same entries with references of its own.
    CZUVOConnectonImpl copy;
    EXPECT_EQ(E_POINTER, copy.CopyFrom(nullptr));
    ASSERT_EQ(S_OK, copy.CopyFrom(connection.get()));
    EXPECT_EQ(3, copy.GetCount(&MEDIATYPE_ZUVOAnyStream));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(3u, pins[i].Count());
    ComPtr<IPin> pin;
    CTQMediaType type;
    StreamSelector selector;
    ASSERT_EQ(S_OK, copy.GetStream(pin.GetAddressOf(), &type, &selector, &MEDIATYPE_Audio, 1));
    EXPECT_EQ(pins[2].pin, pin.Get());
    EXPECT_EQ(0xC1, selector.GetID());
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_IEEE_FLOAT, type.subtype));
    pin.Reset();

    // Copying onto itself changes nothing; copying anew replaces.
    EXPECT_EQ(S_OK, copy.CopyFrom(&copy));
    // Copying onto itself must not begin by emptying the target, since target and source are the
    // same list.
    EXPECT_EQ(3, copy.GetCount(&MEDIATYPE_ZUVOAnyStream));
    ASSERT_EQ(S_OK, copy.CopyFrom(connection.get()));
    EXPECT_EQ(3, copy.GetCount(&MEDIATYPE_ZUVOAnyStream));
    // Still the test, the connection and the copy. The second copy released the references of the
    // first instead of adding to them.
    EXPECT_EQ(3u, pins[0].Count());

    // An empty connection empties the target and is refused.
    CZUVOConnectonImpl empty;
    EXPECT_EQ(E_INVALIDARG, copy.CopyFrom(&empty));
    EXPECT_EQ(0, copy.GetCount(&MEDIATYPE_ZUVOAnyStream));
    EXPECT_EQ(2u, pins[0].Count());

    // An entry without pin ends the copy, keeping what was copied before it.
    IPin* noPin = nullptr;
    ASSERT_EQ(S_OK, connection->ReplaceStream(&pins[1].pin, &noPin, nullptr));
    // Entry 0 is copied, entry 1 has no pin and stops the copy, and entry 2 is not reached. The
    // result is a failure, yet the target now holds one entry, so a caller cannot take a failed
    // copy to be an empty one.
    EXPECT_EQ(E_INVALIDARG, copy.CopyFrom(connection.get()));
    EXPECT_EQ(1, copy.GetCount(&MEDIATYPE_ZUVOAnyStream));
    EXPECT_EQ(1, copy.GetCount(&MEDIATYPE_Video));
    // Cleared before counting, as the partial copy still holds pin 0. After it pins 0 and 2 have
    // two references, from the test and the connection, and pins 1 and 3 have one.
    copy.Clear();
    for (const TestPin& p : pins)
        EXPECT_LE(p.Count(), 2u);
}
