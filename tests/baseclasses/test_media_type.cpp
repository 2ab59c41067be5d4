// CMediaType and the free media-type functions: ownership of the format block and format object.
#include <gtest/gtest.h>

#include <dshow.h>

#include <cstring>

#include "TestSinks.h"
#include "baseclasses/MediaType.h"

namespace {

// The returned type owns a copy of the format bytes and, when object is not null, one reference to
// it. The caller keeps its own, so a count of 1 becomes 2.
CMediaType MakeType(const BYTE* format, ULONG length, IUnknown* object)
{
    CMediaType type;
    type.SetType(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_PCM);
    type.SetFormatType(FORMAT_WaveFormatEx);
    EXPECT_EQ(S_OK, type.SetFormat(format, length));
    if (object) {
        // pUnk is a plain pointer and takes no reference by itself; the AddRef below pays for the
        // release the type makes when it is cleared or destroyed.
        type.pUnk = object;
        object->AddRef();
    }
    return type;
}

}  // namespace

TEST(MediaType, EmptyTypeHasFixedSamplesOfOneByte)
{
    CMediaType type;
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, type.majortype));
    EXPECT_TRUE(type.bFixedSizeSamples);
    EXPECT_EQ(1u, type.lSampleSize);
    EXPECT_EQ(nullptr, type.Format());
    EXPECT_FALSE(type.IsValid());
    EXPECT_TRUE(type.IsPartiallySpecified());
}

TEST(MediaType, CopiesOwnTheirFormatAndReferenceTheObject)
{
    const BYTE format[] = {1, 2, 3, 4, 5, 6};
    CountingUnknown object;
    {
        CMediaType original = MakeType(format, sizeof(format), &object);
        EXPECT_EQ(2, object.Count());

        CMediaType copy(original);
        EXPECT_EQ(3, object.Count());
        // Two types sharing one block would both free it, and the write to the original further
        // down would show in the copy.
        ASSERT_NE(original.Format(), copy.Format());
        EXPECT_TRUE(copy == original);

        CMediaType assigned;
        assigned = original;
        EXPECT_EQ(4, object.Count());
        EXPECT_TRUE(assigned == original);

        // A copy survives changes of the original.
        original.Format()[0] = 9;
        // Only the first byte differs now, 9 against 1, so equality has to compare the block's
        // contents and not just its length.
        EXPECT_FALSE(copy == original);
        EXPECT_EQ(1, copy.Format()[0]);

        // Assigning a type to itself keeps it whole.
        assigned = assigned;
        // Source and target are one object here: freeing the old block before copying would
        // destroy what is to be copied. The count must also stay at 4, with no reference gained or
        // lost.
        EXPECT_EQ(S_OK, assigned.Set(assigned));
        ASSERT_NE(nullptr, assigned.Format());
        EXPECT_EQ(0, std::memcmp(assigned.Format(), format, sizeof(format)));
        EXPECT_EQ(4, object.Count());

        assigned.Clear();
        EXPECT_EQ(3, object.Count());
        EXPECT_EQ(nullptr, assigned.Format());
        EXPECT_TRUE(assigned.bFixedSizeSamples);
        EXPECT_EQ(1u, assigned.lSampleSize);
    }
    EXPECT_EQ(1, object.Count());
}

TEST(MediaType, CreateAndDeleteMediaTypeRoundTrip)
{
    const BYTE format[] = {7, 7, 7};
    CountingUnknown object;
    CMediaType type = MakeType(format, sizeof(format), &object);

    AM_MEDIA_TYPE* created = CreateMediaType(&type);
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(3, object.Count());
    EXPECT_NE(type.pbFormat, created->pbFormat);
    EXPECT_TRUE(type == *created);
    DeleteMediaType(created);
    EXPECT_EQ(2, object.Count());

    EXPECT_EQ(nullptr, CreateMediaType(nullptr));
    EXPECT_EQ(E_POINTER, CopyMediaType(nullptr, &type));
    DeleteMediaType(nullptr);
}

TEST(MediaType, PartialMatchTreatsNullFieldsAsWildcards)
{
    const BYTE format[] = {1, 2};
    const BYTE otherFormat[] = {1, 3};
    CMediaType full = MakeType(format, sizeof(format), nullptr);

    struct Case {
        const char* what;
        GUID major, sub, formatType;
        // Null leaves the pattern without a format block; otherwise it must point to at least two
        // bytes, the length passed to SetFormat below.
        const BYTE* block;
        bool matches;
    };
    const Case cases[] = {
        {"everything open", GUID_NULL, GUID_NULL, GUID_NULL, nullptr, true},
        {"major type only", MEDIATYPE_Audio, GUID_NULL, GUID_NULL, nullptr, true},
        {"other major type", MEDIATYPE_Video, GUID_NULL, GUID_NULL, nullptr, false},
        {"other subtype", MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1AudioPayload, GUID_NULL, nullptr, false},
        {"same format", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, format, true},
        {"other format bytes", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, otherFormat, false},
    };
    for (const Case& c : cases) {
        CMediaType pattern;
        pattern.SetType(c.major);
        pattern.SetSubtype(c.sub);
        pattern.SetFormatType(c.formatType);
        if (c.block) {
            ASSERT_EQ(S_OK, pattern.SetFormat(c.block, 2));
        }
        // The wildcards belong to the pattern, the receiver of the call, not to full. The last
        // case differs from full just in its second byte, 3 against 2, so equal format types and
        // lengths are not enough.
        EXPECT_EQ(c.matches, pattern.MatchesPartial(full)) << c.what;
    }
}
