// The UTF-16 / UTF-8 conversion buffer and the aligned, wiped byte buffer.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/AlignedByteBuffer.h"
#include "base/TextHelpers.h"

TEST(Utf8Conversion, ConvertsBothWaysAndReusesItsBuffer)
{
    // G r u-umlaut sharp-s e, euro sign, G clef (a surrogate pair).
    const wchar_t wide[] = L"Gr\u00fc\u00dfe \u20ac\U0001D11E";
    // The literal is split after \x9f because a hex escape takes every hex digit that follows, and
    // the "e" would be read as part of it.
    const char utf8[] = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\xf0\x9d\x84\x9e";

    CUtf8Conversion conversion;
    EXPECT_EQ(nullptr, conversion.WideToUtf8(nullptr));
    EXPECT_EQ(nullptr, conversion.Utf8ToWide(nullptr));

    const char* narrow = conversion.WideToUtf8(wide);
    ASSERT_NE(nullptr, narrow);
    EXPECT_STREQ(utf8, narrow);
    const size_t capacity = conversion.GetCapacity();
    // The expected size is four bytes per UTF-16 unit plus four. The text has nine units, the clef
    // counting as two, so the capacity is 40 although the UTF-8 text takes only 15 bytes.
    EXPECT_EQ(4 * std::wcslen(wide) + 4, capacity);

    // A shorter text fits: the same buffer, wiped, so no bytes of the longer text remain.
    const char* again = conversion.WideToUtf8(L"ab");
    // The pointer returned earlier now reads "ab": a result holds only until the next conversion
    // on the same object.
    EXPECT_EQ(narrow, again);
    EXPECT_STREQ("ab", again);
    EXPECT_EQ(capacity, conversion.GetCapacity());
    // Index 2 is the terminator of "ab", so index 3 is the first byte that shows the wipe; it held
    // 0xbc, the second byte of the u-umlaut.
    EXPECT_EQ('\0', again[3]);

    CUtf8Conversion back;
    const wchar_t* roundTrip = back.Utf8ToWide(utf8);
    ASSERT_NE(nullptr, roundTrip);
    EXPECT_STREQ(wide, roundTrip);
    // Empty text gives an empty string, while a null input gives null.
    EXPECT_STREQ(L"", back.Utf8ToWide(""));
    EXPECT_STREQ("", conversion.WideToUtf8(L""));
}

TEST(AlignedByteBuffer, AllocateLengthAndAssign)
{
    CAlignedByteBuffer buffer;
    EXPECT_EQ(nullptr, buffer.GetData());

    ASSERT_EQ(S_OK, buffer.Allocate(100));
    ASSERT_NE(nullptr, buffer.GetData());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetData()) % 16);
    EXPECT_EQ(100u, buffer.GetCapacity());
    // Allocating sets the capacity only; the used length stays 0 until SetDataLength or Assign
    // sets it.
    EXPECT_EQ(0u, buffer.GetDataLength());
    for (unsigned i = 0; i < 100; ++i)
        ASSERT_EQ(0, buffer.GetData()[i]);

    EXPECT_EQ(S_OK, buffer.SetDataLength(100));
    EXPECT_EQ(100u, buffer.GetDataLength());
    // One byte beyond the capacity is refused, and the refusal also drops the length from 100 to 0
    // instead of keeping the old value.
    EXPECT_EQ(E_INVALIDARG, buffer.SetDataLength(101));
    EXPECT_EQ(0u, buffer.GetDataLength());

    // Allocating zero bytes succeeds and releases the block.
    EXPECT_EQ(S_OK, buffer.Allocate(0));
    EXPECT_EQ(nullptr, buffer.GetData());
    EXPECT_EQ(0u, buffer.GetCapacity());

    const char text[] = "key material";
    EXPECT_EQ(E_POINTER, buffer.Assign(nullptr, 4));
    // sizeof counts the terminator, so 13 bytes are stored.
    ASSERT_EQ(S_OK, buffer.Assign(text, sizeof(text)));
    EXPECT_EQ(sizeof(text), buffer.GetDataLength());
    EXPECT_EQ(0, std::memcmp(text, buffer.GetData(), sizeof(text)));

    // Bytes taken from the own block survive the replacement of that block.
    ASSERT_EQ(S_OK, buffer.Assign(buffer.GetData() + 4, 8));
    // Offset 4 skips "key ", which leaves the 8 letters of "material".
    EXPECT_EQ(0, std::memcmp("material", buffer.GetData(), 8));

    // An empty assignment reports an error yet still releases the old block, so a caller can't
    // count on the former content after this failure.
    EXPECT_EQ(E_INVALIDARG, buffer.Assign(text, 0));
    EXPECT_EQ(nullptr, buffer.GetData());
    EXPECT_EQ(0u, buffer.GetDataLength());

    CAlignedByteBuffer sized(32);
    EXPECT_EQ(32u, sized.GetCapacity());
}

TEST(AlignedByteBuffer, CopiesAreIndependentAndSelfAssignmentKeepsTheBlock)
{
    CAlignedByteBuffer original;
    ASSERT_EQ(S_OK, original.Allocate(24));
    std::memcpy(original.GetData(), "0123456789abcdefghijklmn", 24);
    // Writing through GetData leaves the length alone, so it is set here. Choosing 10 of 24 bytes
    // makes the comparisons below show that a copy carries the whole block, not just the used
    // part.
    ASSERT_EQ(S_OK, original.SetDataLength(10));

    CAlignedByteBuffer copy(original);
    CAlignedByteBuffer assigned;
    assigned = original;
    for (const CAlignedByteBuffer* buffer : {&copy, &assigned}) {
        ASSERT_NE(nullptr, buffer->GetData());
        EXPECT_NE(original.GetData(), buffer->GetData());
        EXPECT_EQ(24u, buffer->GetCapacity());
        EXPECT_EQ(10u, buffer->GetDataLength());
        EXPECT_EQ(0, std::memcmp("0123456789abcdefghijklmn", buffer->GetData(), 24));
    }

    CAlignedByteBuffer& alias = original;
    // An assignment that released the target's block before reading the source would lose the
    // bytes here.
    original = alias;
    ASSERT_NE(nullptr, original.GetData());
    EXPECT_EQ(24u, original.GetCapacity());
    EXPECT_EQ(10u, original.GetDataLength());
    EXPECT_EQ(0, std::memcmp("0123456789abcdefghijklmn", original.GetData(), 24));

    CAlignedByteBuffer empty;
    // The target still owns its 24-byte copy at this point; assigning an empty buffer must drop it
    // along with capacity and length.
    assigned = empty;
    EXPECT_EQ(nullptr, assigned.GetData());
    EXPECT_EQ(0u, assigned.GetCapacity());
    EXPECT_EQ(0u, assigned.GetDataLength());
}
