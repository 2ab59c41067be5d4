// Stream selectors and the stream request list.
#include <gtest/gtest.h>

#include <climits>
#include <dshow.h>

#include "batchencoder/job/ZUVOStreamSelector.h"

namespace {

CTQMediaType VideoType(LONG width, LONG height)
{
    CTQMediaType type;
    type.SetType(MEDIATYPE_Video);
    type.SetSubtype(MEDIASUBTYPE_YV12);
    type.SetFormatType(FORMAT_VideoInfo);
    VIDEOINFOHEADER* header = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // Clearing fixes the content of the whole block, so that types built with the same size
    // compare equal.
    ZeroMemory(header, sizeof(*header));
    header->bmiHeader.biWidth = width;
    header->bmiHeader.biHeight = height;
    return type;
}

}  // namespace

// Below 32 the number is an index, with negatives raised to 0. From 32 to 999 it is an identifier
// held down to 255. From 1000 up it is an index again, less 1000 and cut to 16 bits: 66535 gives
// 65535, 66536 wraps to 0, and LONG_MAX gives 64535.
TEST(StreamSelector, SetFromInt)
{
    const struct {
        long value;
        bool byIndex;
        unsigned expected;  // index or identifier
    } cases[] = {
        {LONG_MIN, true, 0}, {-1, true, 0},     {0, true, 0},       {31, true, 31},
        {32, false, 32},     {40, false, 40},   {255, false, 255},  {256, false, 255},
        {300, false, 255},   {999, false, 255}, {1000, true, 0},    {1002, true, 2},
        {1005, true, 5},     {66535, true, 65535}, {66536, true, 0}, {LONG_MAX, true, (LONG_MAX - 1000) & 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        StreamSelector selector;
        selector.SetID(7);  // an earlier value goes
        selector.SetFromInt(c.value);
        EXPECT_TRUE(selector.IsSet());
        EXPECT_EQ(c.byIndex ? c.expected : 0u, selector.GetIndex());
        EXPECT_EQ(c.byIndex ? 0u : c.expected, selector.GetID());
        EXPECT_EQ(0, selector.GetIDEx());
        EXPECT_EQ(c.byIndex, selector.HasNoID());
    }
}

TEST(StreamSelector, ComparisonLeavesTheSetFlagOut)
{
    StreamSelector never;
    StreamSelector indexZero;
    indexZero.SetIndex(0);
    EXPECT_FALSE(never.IsSet());
    EXPECT_TRUE(indexZero.IsSet());
    // A selector that was never set equals one set to index 0, so whoever needs to tell them apart
    // must ask IsSet.
    EXPECT_FALSE(never != indexZero);

    StreamSelector id;
    id.SetID(3);
    StreamSelector index;
    index.SetIndex(3);
    EXPECT_TRUE(id != index);
    id.Clear();
    EXPECT_FALSE(id.IsSet());
    EXPECT_FALSE(id != never);
    EXPECT_EQ(5u, sizeof(StreamSelector));
}

TEST(StreamRequestList, AddQueryAndAssign)
{
    StreamRequestList list;
    // S_FALSE is a success code: SUCCEEDED would be true for a kind that is not in the list, so
    // the result has to be compared with S_OK.
    EXPECT_EQ(S_FALSE, list.HasKind(&MEDIATYPE_Video));
    EXPECT_EQ(nullptr, list.GetAt(0));

    StreamSelector first;
    first.SetIndex(0);
    StreamSelector second;
    second.SetID(0xC0);
    const CTQMediaType wanted = VideoType(320, 240);
    ASSERT_EQ(S_OK, list.Add(&MEDIATYPE_Video, &first, &wanted, 0, 1, 6));
    ASSERT_EQ(S_OK, list.Add(&MEDIATYPE_Audio, &second, nullptr, 0, kStreamRequestNoMode, kStreamRequestNoMode));
    // Refused calls add nothing; the count below stays at two.
    EXPECT_EQ(E_POINTER, list.Add(nullptr, &first, nullptr, 0, 0, 0));
    EXPECT_EQ(E_POINTER, list.Add(&MEDIATYPE_Audio, nullptr, nullptr, 0, 0, 0));
    ASSERT_EQ(2u, list.GetCount());
    EXPECT_EQ(nullptr, list.GetAt(2));
    EXPECT_EQ(S_OK, list.HasKind(&MEDIATYPE_Audio));
    EXPECT_EQ(S_FALSE, list.HasKind(&MEDIATYPE_ZUVOSubpictureStream));
    EXPECT_EQ(S_FALSE, list.HasKind(nullptr));

    const StreamRequest* video = list.GetAt(0);
    EXPECT_EQ(0, video->bNoMediaType);
    EXPECT_EQ(1, video->lResizeMode);
    EXPECT_EQ(6, video->lImageEnhanceMode);
    EXPECT_TRUE(video->mediaType == wanted);
    // Equal content in another buffer: the list holds its own copy of the format block.
    EXPECT_NE(wanted.Format(), video->mediaType.Format());
    const StreamRequest* audio = list.GetAt(1);
    EXPECT_EQ(1, audio->bNoMediaType);
    EXPECT_FALSE(audio->mediaType.IsValid());
    EXPECT_EQ(0xC0, audio->selector.GetID());
    // The no-mode value is the lowest LONG, -2147483648, so a test for 0 does not find it.
    EXPECT_EQ(static_cast<LONG>(0x80000000), audio->lResizeMode);

    // A copy holds copies: the source may change and go afterwards.
    StreamRequestList copy;
    // An entry to begin with: the count of two below shows that Assign replaces the old content
    // and does not append to it, which would give three.
    ASSERT_EQ(S_OK, copy.Add(&MEDIATYPE_Audio, &first, nullptr, 0, 0, 0));
    auto source = std::make_unique<StreamRequestList>();
    ASSERT_EQ(S_OK, source->Assign(list));
    ASSERT_EQ(S_OK, copy.Assign(*source));
    // Assigning a list to itself must not clear the entries before they are read.
    EXPECT_EQ(S_OK, copy.Assign(copy));
    source->Clear();
    EXPECT_EQ(0u, source->GetCount());
    source.reset();
    ASSERT_EQ(2u, copy.GetCount());
    EXPECT_TRUE(copy.GetAt(0)->mediaType == wanted);
    EXPECT_NE(video->mediaType.Format(), copy.GetAt(0)->mediaType.Format());
    EXPECT_EQ(1, copy.GetAt(1)->bNoMediaType);
    EXPECT_FALSE(copy.GetAt(0)->selector != first);
}
